#include "document/document_commands.h"

#include "core/application.h"
#include "core/image_size.h"
#include "disk/atomic_file.h"
#include "disk/file_source.h"
#include "formats/bmp.h"
#include "formats/qt/clipboard_picture.h"
#include "formats/qt/embedded_decoders.h"
#include "formats/qt/picture_file.h"

#include <QFile>

#include <memory>
#include <sys/stat.h>

namespace tesmora {

namespace {

const QString kInfoCaption = QStringLiteral("情報");
const QString kInvalidBitmap = QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");
const QString kCannotOpen = QStringLiteral("ﾌｧｲﾙ %1 は開けません");
const QString kCannotCreate = QStringLiteral("ﾌｧｲﾙ %1 を作成できません");
const QString kOverwrite = QStringLiteral("このﾌｧｲﾙはすでに存在します。現在のﾌｧｲﾙを上書きしますか？");
const QString kCannotPaste = QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞのｲﾒｰｼﾞは貼り付けられません");
const QString kSaveQuestion = QStringLiteral("を保存しますか？");

bool isExistingFile(const std::string& path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A file name as the user reads it; bytes that are not UTF-8 show as
// replacement characters.
QString toQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string toNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

std::string withBmpExtension(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + ".bmp";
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

const QList<FileFilter>& DocumentCommands::openFilters()
{
    // Open reads PNG and cursors by their content too; without their own
    // types the dialog would hide such files unless their names were typed.
    static const QList<FileFilter> list = filters() +
        QList<FileFilter>{
            {QStringLiteral("PNG (*.png)"), QStringLiteral("*.png")},
            {QStringLiteral("ｶｰｿﾙ (*.cur)"), QStringLiteral("*.cur")},
        };
    return list;
}

void DocumentCommands::showError(const QString& message)
{
    m_dialogs.showError(QLatin1String(kApplicationName), errorText(message));
}

QString DocumentCommands::saveQuestion() const { return toQString(m_document.file_name()) + kSaveQuestion; }

bool DocumentCommands::savePrompt()
{
    if (!m_document.modified())
        return true;
    // ｷｬﾝｾﾙ means "do not save" and the command goes on. After OK the user
    // has asked to keep the drawing, so unless it really was saved the
    // command stops rather than blank or replace it.
    if (!m_dialogs.askOkCancel(kInfoCaption, saveQuestion()))
        return true;
    return save() == SaveResult::Saved;
}

void DocumentCommands::newDocument(Colour transparent, Colour brush)
{
    if (!savePrompt())
        return;
    m_document.reset(transparent, brush);
}

void DocumentCommands::open()
{
    if (!savePrompt())
        return;
    const std::optional<QString> chosen = m_dialogs.chooseOpenFile(openFilters());
    if (chosen)
        openFile(toNative(*chosen));
}

void DocumentCommands::openFile(const std::string& path)
{
    // The file is read before the document takes its name, so a file that
    // cannot be read leaves the document exactly as it was.
    const std::unique_ptr<FileSource> file = FileSource::open(path);
    if (!file) {
        showError(kCannotOpen.arg(toQString(path)));
        return;
    }
    const std::optional<std::vector<Colour>> pixels = picture::readFitted(*file, kImageSize, kImageSize);
    if (!pixels) {
        showError(kInvalidBitmap);
        return;
    }

    m_document.setFileName(path);
    // An opened file starts afresh: Undo goes back no further than it.
    m_document.replace(*pixels, StepKind::Open);
}

bool mayReplace(Dialogs& dialogs, const std::string& path)
{
    return !isExistingFile(path) || dialogs.askOkCancel(kInfoCaption, kOverwrite);
}

QString cannotCreateText(const std::string& path) { return errorText(kCannotCreate.arg(toQString(path))); }

bool DocumentCommands::confirmOverwrite(const std::string& target) { return mayReplace(m_dialogs, target); }

bool DocumentCommands::writeImage(const std::string& path) { return writeFile(path, bmp::encode(m_document.image())); }

bool DocumentCommands::writeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // Written beside the old file and renamed over it: a failed or cut-off
    // write never damages what was there.
    if (!writeFileAtomically(path, bytes)) {
        showError(kCannotCreate.arg(toQString(path)));
        return false;
    }
    return true;
}

namespace {

// A type Export offers: its entry in the chooser and what it writes.
struct ExportType {
    FileFilter filter;
    picture::Format format;
    const char* extension;
};

// In the order the chooser lists them; the first is the one preselected.
const std::vector<ExportType>& exportTypes()
{
    static const std::vector<ExportType> types{
        {{QStringLiteral("PNG (*.png)"), QStringLiteral("*.png")}, picture::Format::Png, ".png"},
        {{QStringLiteral("ｱｲｺﾝ (*.ico)"), QStringLiteral("*.ico")}, picture::Format::Ico, ".ico"},
    };
    return types;
}

} // namespace

const QList<FileFilter>& DocumentCommands::exportFilters()
{
    static const QList<FileFilter> list = [] {
        QList<FileFilter> filters;
        for (const ExportType& type : exportTypes())
            filters.append(type.filter);
        return filters;
    }();
    return list;
}

const ExportChoice& DocumentCommands::exportSizes()
{
    static const ExportChoice sizes = [] {
        ExportChoice choice{QStringLiteral("PNG の大きさ(&Z):"), {}};
        for (const int scale : picture::kPngScales) {
            const int side = kImageSize * scale;
            const QString times = scale == 1 ? QStringLiteral("等倍") : QStringLiteral("%1倍").arg(scale);
            choice.options << QStringLiteral("%1 × %1 (%2)").arg(side).arg(times);
        }
        return choice;
    }();
    return sizes;
}

void DocumentCommands::exportImage()
{
    const std::optional<ChosenFile> chosen = m_dialogs.chooseExportFile(exportFilters(), exportSizes());
    if (!chosen)
        return;
    std::string target = toNative(chosen->path);
    std::optional<picture::Format> format = picture::formatForName(target);
    if (format != picture::Format::Png && format != picture::Format::Ico) {
        // A name without the extension of a format Export writes gets the
        // chosen filter's. The dialog tells the filter by its place in the
        // list it was given, which is the place of its type here.
        const std::vector<ExportType>& types = exportTypes();
        const bool known = chosen->filter >= 0 && static_cast<std::size_t>(chosen->filter) < types.size();
        const ExportType& type = types[known ? static_cast<std::size_t>(chosen->filter) : 0];
        format = type.format;
        target += type.extension;
    }
    if (!confirmOverwrite(target))
        return;
    const bool knownSize = chosen->option >= 0 && static_cast<std::size_t>(chosen->option) < picture::kPngScales.size();
    const int scale = knownSize ? picture::kPngScales[static_cast<std::size_t>(chosen->option)] : 1;
    writeFile(target, picture::encode(m_document.image(), *format, scale));
}

void DocumentCommands::openGiven(const std::string& path)
{
    if (!savePrompt())
        return;
    openFile(path);
}

void DocumentCommands::paste(const QMimeData& clipboard)
{
    if (!picture::holdsPicture(clipboard))
        return;
    // At its own size, never stretched, unless it is larger than the image.
    const std::optional<picture::ClipboardPiece> piece = picture::pieceFromClipboard(clipboard, kImageSize, kImageSize);
    if (!piece) {
        showError(kCannotPaste);
        return;
    }
    Surface pasted(piece->width, piece->height, clOlive);
    pasted.assignPixels(piece->pixels);
    // Where this editor copied it from, if it still fits there; else the
    // top-left corner.
    Point at{0, 0};
    if (const std::optional<Point> place = piece->place; place && place->x >= 0 && place->y >= 0 &&
        place->x + piece->width <= kImageSize && place->y + piece->height <= kImageSize)
        at = *place;
    // It floats, selected, until it is put down.
    m_document.pasteFloating(pasted, at);
}

std::optional<QString> convertFile(const std::string& inPath, const std::string& outPath, int pngScale)
{
    const std::optional<picture::Format> format = picture::formatForName(outPath);
    if (!format)
        return cannotCreateText(outPath);
    const std::unique_ptr<FileSource> file = FileSource::open(inPath);
    if (!file)
        return errorText(kCannotOpen.arg(toQString(inPath)));
    const std::optional<std::vector<Colour>> pixels = picture::readFitted(*file, kImageSize, kImageSize);
    if (!pixels)
        return errorText(kInvalidBitmap);
    return writePictureFile(*pixels, outPath, *format, pngScale);
}

std::optional<QString> writePictureFile(
    std::span<const Colour> pixels, const std::string& path, picture::Format format, int pngScale)
{
    Surface image(kImageSize, kImageSize);
    if (!image.assignPixels(pixels) || !writeFileAtomically(path, picture::encode(image, format, pngScale)))
        return cannotCreateText(path);
    return std::nullopt;
}

SaveResult DocumentCommands::save()
{
    const std::string current = m_document.file_name();
    if (!isExistingFile(current))
        return saveAs();

    const std::string target = withBmpExtension(current);
    // Saving a picture opened under another extension writes the ".bmp"
    // name; that may be someone else's file, so ask before replacing it.
    if (target != current && !confirmOverwrite(target))
        return SaveResult::Cancelled;
    // The captions follow the name at once, as in Save As, so a failed
    // write leaves them showing the name the next Save will use.
    m_document.setFileName(target);
    if (!writeImage(target))
        return SaveResult::Failed;
    m_document.markSaved();
    return SaveResult::Saved;
}

SaveResult DocumentCommands::saveAs()
{
    const std::optional<QString> chosen = m_dialogs.chooseSaveFile(filters());
    if (!chosen)
        return SaveResult::Cancelled;
    const std::string target = withBmpExtension(toNative(*chosen));
    if (!confirmOverwrite(target))
        return SaveResult::Cancelled;
    m_document.setFileName(target);
    if (!writeImage(target))
        return SaveResult::Failed;
    m_document.markSaved();
    return SaveResult::Saved;
}

bool DocumentCommands::confirmClose()
{
    if (!m_document.modified())
        return true;
    switch (m_dialogs.askYesNoCancel(kInfoCaption, saveQuestion())) {
    case YesNoCancel::Yes: return save() == SaveResult::Saved;
    case YesNoCancel::No: return true;
    case YesNoCancel::Cancel: return false;
    }
    return false;
}

} // namespace tesmora
