#include "app/window/qt_dialogs.h"

#include "core/qt/qt_colour.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace tesmora {

namespace {

// The filter as Qt parses it: the patterns in the last parentheses,
// separated by spaces.
QString qtFilter(const FileFilter& f)
{
    QString patterns = f.patterns;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return f.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// Keeps a file dialog's completion list from showing once the dialog has
// gone: the list fills from a folder read in the background, and on a busy
// machine the names can arrive after the dialog closed, when the list would
// open over the editor and swallow the next click.
class CompletionStaysWithItsDialog final : public QObject {
public:
    explicit CompletionStaysWithItsDialog(QFileDialog& dialog) : QObject(&dialog), m_dialog(dialog) { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_dialog.isVisible())
            QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::hide, Qt::QueuedConnection);
        return false;
    }

private:
    QFileDialog& m_dialog;
};

} // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) { }
QtDialogs::~QtDialogs() = default;

bool QtDialogs::askOkCancel(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton, m_parent);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("ｷｬﾝｾﾙ"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok;
}

YesNoCancel QtDialogs::askYesNoCancel(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("ｷｬﾝｾﾙ"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape and the title bar's close button both count as ｷｬﾝｾﾙ, so no way
    // of dismissing the box throws the drawing away.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return YesNoCancel::Yes;
    if (box.clickedButton() == no)
        return YesNoCancel::No;
    return YesNoCancel::Cancel;
}

RecoveryAnswer QtDialogs::askRecovery(const QString& caption, const QString& text, const QImage& picture)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton, m_parent);
    // The picture at actual size beside it four times larger, where the
    // box's icon stands: what would come back, before the user chooses.
    constexpr int kGap = 8;
    constexpr int kLarger = 4;
    QImage shown(
        picture.width() * (1 + kLarger) + kGap, picture.height() * kLarger, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    {
        QPainter painter(&shown);
        painter.drawImage(QPoint(0, 0), picture);
        painter.drawImage(
            QRect(picture.width() + kGap, 0, picture.width() * kLarger, picture.height() * kLarger), picture);
    }
    box.setIconPixmap(QPixmap::fromImage(shown));
    // The question reads as one line; the box grows to it rather than
    // breaking it in the middle of a word.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setWordWrap(false);
    QPushButton* restore = box.addButton(QStringLiteral("復元(&R)"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("破棄(&D)"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("後で(&L)"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    // Escape and the title bar's close button keep the work for next time.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == restore)
        return RecoveryAnswer::Restore;
    if (box.clickedButton() == discard)
        return RecoveryAnswer::Discard;
    return RecoveryAnswer::Later;
}

void QtDialogs::showMessage(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, m_parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void QtDialogs::showError(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton, m_parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

std::optional<Colour> QtDialogs::chooseColour(Colour initial)
{
    if (!m_colour) {
        m_colour = std::make_unique<QColorDialog>(m_parent);
    }
    m_colour->setCurrentColor(toQColor(initial));
    if (m_colour->exec() != QDialog::Accepted)
        return std::nullopt;
    return fromQColor(m_colour->selectedColor());
}

QFileDialog& QtDialogs::fileDialog(
    std::unique_ptr<QFileDialog>& dialog, FileDialogKind kind, const QList<FileFilter>& filters)
{
    if (!dialog) {
        dialog = std::make_unique<QFileDialog>(m_parent);
        // Qt's own dialog, so the filters read exactly as described: a
        // desktop's native dialog would show them as Qt spells them.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        QStringList names;
        for (const FileFilter& f : filters)
            names << qtFilter(f);
        dialog->setNameFilters(names);
        dialog->selectNameFilter(names.value(0));
        // Qt shows each filter followed by its patterns, which the
        // descriptions already name; the user reads the descriptions alone.
        // The dialog applies a filter by its position, not its text.
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < filters.size() && i < types->count(); ++i)
                types->setItemText(i, filters[i].description);
        }
        const bool saving = kind == FileDialogKind::Save;
        dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The editor asks its own question about the name it will really write.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
        auto* staysWithDialog = new CompletionStaysWithItsDialog(*dialog);
        for (QCompleter* completer : dialog->findChildren<QCompleter*>())
            completer->popup()->installEventFilter(staysWithDialog);
    }
    return *dialog;
}

std::optional<ChosenFile> QtDialogs::runFileDialog(QFileDialog& dialog)
{
    const int result = dialog.exec();
    // Return pressed while the file-name completion list is open accepts the
    // dialog but leaves the list on screen, over the editor, where it would
    // swallow the next click.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        completer->popup()->hide();
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    // The descriptions the user reads stand in the type list, so the filter
    // is known by its place there.
    const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    return ChosenFile{chosen.first(), types ? std::max(0, types->currentIndex()) : 0};
}

std::optional<QString> QtDialogs::chooseOpenFile(const QList<FileFilter>& filters)
{
    const auto chosen = runFileDialog(fileDialog(m_open, FileDialogKind::Open, filters));
    return chosen ? std::optional<QString>(chosen->path) : std::nullopt;
}

std::optional<QString> QtDialogs::chooseSaveFile(const QList<FileFilter>& filters, const QString& suggestedName)
{
    QFileDialog& dialog = fileDialog(m_save, FileDialogKind::Save, filters);
    if (!suggestedName.isEmpty())
        dialog.selectFile(suggestedName);
    const auto chosen = runFileDialog(dialog);
    return chosen ? std::optional<QString>(chosen->path) : std::nullopt;
}

std::optional<ChosenFile> QtDialogs::chooseExportFile(const QList<FileFilter>& filters, const ExportChoice& choice)
{
    QFileDialog& dialog = fileDialog(m_export, FileDialogKind::Save, filters);
    if (!m_exportOptions) {
        // A row of its own under the file types, labelled as they are; Qt's
        // own dialog lays itself out on a grid.
        m_exportOptions = new QComboBox(&dialog);
        m_exportOptions->setObjectName(QStringLiteral("exportChoice"));
        m_exportOptions->addItems(choice.options);
        auto* label = new QLabel(choice.label, &dialog);
        label->setBuddy(m_exportOptions);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            grid->addWidget(m_exportOptions, row, 1);
        }
    }
    std::optional<ChosenFile> chosen = runFileDialog(dialog);
    if (chosen)
        chosen->option = std::max(0, m_exportOptions->currentIndex());
    return chosen;
}

std::unique_ptr<Dialogs> QtDialogs::over(QWidget& window) { return std::make_unique<QtDialogs>(&window); }

} // namespace tesmora
