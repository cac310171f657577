/*
 * Puts the editor's questions, messages, colour choice and file choice on screen as modal Qt
 * dialogs over one parent widget. Message boxes are built afresh for each call, while the colour
 * dialog and the two file dialogs are made on first use and kept for later calls. Cancelling a
 * colour or file choice comes back as an empty optional, so callers can tell it from a real
 * answer.
 */
#include "app/qt_dialogs.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QCompleter>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tesmora {

namespace {

// A description "Icon" with patterns "*.ico;*.bmp" becomes "Icon (*.ico *.bmp)".
QString filterString(const FileFilter& f)
{
    // Qt separates patterns with spaces; the descriptions stay as the user reads them.
    QString patterns = f.patterns;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return f.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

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
    // With buttons of our own, the result of exec() does not name the one pressed, so the pointers
    // are compared; closing the box by Escape counts as cancelling.
    return box.clickedButton() == ok;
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
    // Set on every call, since the kept dialog would otherwise open on the colour last chosen in
    // it.
    m_colour->setCurrentColor(QColor(redOf(initial), greenOf(initial), blueOf(initial)));
    if (m_colour->exec() != QDialog::Accepted)
        return std::nullopt;
    const QColor c = m_colour->selectedColor();
    return rgb(
        static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue()));
}

std::optional<QString> QtDialogs::runFileDialog(
    std::unique_ptr<QFileDialog>& dialog, bool save, const QList<FileFilter>& filters)
{
    // Filters and mode are applied only when the dialog is made: later calls with the same pointer
    // ignore the filters passed. Opening and saving therefore each need a dialog of their own.
    if (!dialog) {
        dialog = std::make_unique<QFileDialog>(m_parent);
        QStringList names;
        for (const FileFilter& f : filters)
            names << filterString(f);
        dialog->setNameFilters(names);
        // value(0) gives an empty string for an empty filter list, where indexing would be out of
        // range.
        dialog->selectNameFilter(names.value(0));
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The editor asks its own question about the name it will really write.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    }
    const int result = dialog->exec();
    // Return pressed while the file-name completion list is open accepts the
    // dialog but leaves the list on screen, over the editor, where it would
    // swallow the next click.
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
        completer->popup()->hide();
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::optional<QString> QtDialogs::chooseOpenFile(const QList<FileFilter>& filters)
{
    return runFileDialog(m_open, false, filters);
}

std::optional<QString> QtDialogs::chooseSaveFile(const QList<FileFilter>& filters)
{
    return runFileDialog(m_save, true, filters);
}

} // namespace tesmora
