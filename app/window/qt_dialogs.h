#pragma once

#include "core/qt/dialogs.h"

#include <memory>

class QWidget;
class QColorDialog;
class QComboBox;
class QFileDialog;

namespace tesmora {

// The real dialogs. Each is built the first time it is needed, so none of
// them costs anything at start-up, and kept, so it reopens where it was.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent);
    ~QtDialogs() override;

    bool askOkCancel(const QString& caption, const QString& text) override;
    YesNoCancel askYesNoCancel(const QString& caption, const QString& text) override;
    void showMessage(const QString& caption, const QString& text) override;
    void showError(const QString& caption, const QString& text) override;
    std::optional<Colour> chooseColour(Colour initial) override;
    std::optional<QString> chooseOpenFile(const QList<FileFilter>& filters) override;
    using Dialogs::chooseSaveFile;
    std::optional<QString> chooseSaveFile(const QList<FileFilter>& filters, const QString& suggestedName) override;
    std::optional<ChosenFile> chooseExportFile(const QList<FileFilter>& filters, const ExportChoice& choice) override;
    RecoveryAnswer askRecovery(const QString& caption, const QString& text, const QImage& picture) override;
    // Dialogs of their own, so a file chooser opened over window keeps its
    // filters and its folder apart from the main window's.
    std::unique_ptr<Dialogs> over(QWidget& window) override;

private:
    enum class FileDialogKind { Open, Save };
    // The file dialog, made the first time it is asked for.
    QFileDialog& fileDialog(
        std::unique_ptr<QFileDialog>& dialog, FileDialogKind kind, const QList<FileFilter>& filters);
    std::optional<ChosenFile> runFileDialog(QFileDialog& dialog);

    QWidget* m_parent;
    std::unique_ptr<QColorDialog> m_colour;
    std::unique_ptr<QFileDialog> m_open;
    std::unique_ptr<QFileDialog> m_save;
    std::unique_ptr<QFileDialog> m_export;
    // The export choice's options, in the export dialog.
    QComboBox* m_exportOptions = nullptr;
};

} // namespace tesmora
