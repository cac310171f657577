#include "document/document_commands.h"

#include "document/atomic_file.h"
#include "document/bmp.h"
#include "document/embedded_decoders.h"
#include "document/file_source.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>

namespace tesmora {

namespace {

const QString kAppTitle = QStringLiteral("Tesmora");
const QString kInfoCaption = QStringLiteral("情報");
const QString kInvalidBitmap = QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");
const QString kCannotOpen = QStringLiteral("ﾌｧｲﾙ %1 は開けません");
const QString kCannotCreate = QStringLiteral("ﾌｧｲﾙ %1 を作成できません");
const QString kOverwrite = QStringLiteral("このﾌｧｲﾙはすでに存在します。現在のﾌｧｲﾙを上書きしますか？");
const QString kSaveQuestion = QStringLiteral("を保存しますか？");

bool isExistingFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString toQString(const std::string& s) { return QString::fromStdString(s); }

} // namespace

QString withBmpExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = (dot > slash) ? path.left(dot) : path;
    return stem + QStringLiteral(".bmp");
}

QString errorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

const QList<FileFilter>& DocumentCommands::filters()
{
    static const QList<FileFilter> list{
        {QStringLiteral("すべてのﾌｧｲﾙ (*.bmp;*.ico;*.emf;*.wmf)"), QStringLiteral("*.bmp;*.ico;*.emf;*.wmf")},
        {QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"), QStringLiteral("*.bmp")},
        {QStringLiteral("ｱｲｺﾝ (*.ico)"), QStringLiteral("*.ico")},
        {QStringLiteral("ｴﾝﾊﾝｽ ﾒﾀﾌｧｲﾙ (*.emf)"), QStringLiteral("*.emf")},
        {QStringLiteral("ﾒﾀﾌｧｲﾙ (*.wmf)"), QStringLiteral("*.wmf")},
    };
    return list;
}

void DocumentCommands::showError(const QString& message) { m_dialogs.showError(kAppTitle, errorText(message)); }

bool DocumentCommands::savePrompt()
{
    if (!m_state.modified)
        return true;
    if (!m_dialogs.askOkCancel(kInfoCaption, toQString(m_state.file_name) + kSaveQuestion))
        return true;
    // A cancelled Save As lets the command go on; a failed write stops it, so
    // nothing is thrown away that the user asked to keep.
    return save() != SaveResult::Failed;
}

void DocumentCommands::newDocument()
{
    if (!savePrompt())
        return;
    m_host.documentReset();
}

void DocumentCommands::open()
{
    if (!savePrompt())
        return;
    const std::optional<QString> chosen = m_dialogs.chooseOpenFile(filters());
    if (chosen)
        openFile(*chosen);
}

void DocumentCommands::openFile(const QString& path)
{
    // The file is read before the document takes its name, so a file that
    // cannot be read leaves the document exactly as it was.
    const std::unique_ptr<FileSource> file = FileSource::open(QFile::encodeName(path).toStdString());
    if (!file) {
        showError(kCannotOpen.arg(path));
        return;
    }
    const std::optional<std::vector<Colour>> pixels =
        bmp::decodeFitted(*file, Surfaces::kImageSize, Surfaces::kImageSize, decodeEmbedded);
    if (!pixels) {
        showError(kInvalidBitmap);
        return;
    }

    m_state.file_name = path.toStdString();
    m_host.applyTitle();
    std::memcpy(m_s.Image1.pixels().data(), pixels->data(), pixels->size() * sizeof(Colour));
    m_state.modified = false;
    m_s.copy_bmp("copy");
    m_s.copy_bmp("buckup");
}

bool DocumentCommands::confirmOverwrite(const QString& target)
{
    if (!isExistingFile(target))
        return true;
    return m_dialogs.askOkCancel(kInfoCaption, kOverwrite);
}

bool DocumentCommands::writeImage(const QString& path)
{
    // Written beside the old file and renamed over it: a failed or cut-off
    // write never damages what was there.
    if (!writeFileAtomically(QFile::encodeName(path).toStdString(), bmp::encode(m_s.Image1))) {
        showError(kCannotCreate.arg(path));
        return false;
    }
    return true;
}

SaveResult DocumentCommands::save()
{
    const QString current = toQString(m_state.file_name);
    if (!isExistingFile(current))
        return saveAs();

    const QString target = withBmpExtension(current);
    // Saving a picture opened under another extension writes the ".bmp"
    // name; that may be someone else's file, so ask before replacing it.
    if (target != current && !confirmOverwrite(target))
        return SaveResult::Cancelled;
    m_state.file_name = target.toStdString();
    if (!writeImage(target))
        return SaveResult::Failed;
    m_host.applyTitle();
    m_state.modified = false;
    return SaveResult::Saved;
}

SaveResult DocumentCommands::saveAs()
{
    const std::optional<QString> chosen = m_dialogs.chooseSaveFile(filters());
    if (!chosen)
        return SaveResult::Cancelled;
    const QString target = withBmpExtension(*chosen);
    if (!confirmOverwrite(target))
        return SaveResult::Cancelled;
    m_state.file_name = target.toStdString();
    m_host.applyTitle();
    if (!writeImage(target))
        return SaveResult::Failed;
    m_state.modified = false;
    return SaveResult::Saved;
}

bool DocumentCommands::confirmClose()
{
    if (!m_state.modified)
        return true;
    if (!m_dialogs.askOkCancel(kInfoCaption, toQString(m_state.file_name) + kSaveQuestion))
        return true;
    return save() == SaveResult::Saved;
}

} // namespace tesmora
