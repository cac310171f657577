#pragma once

#include "core/colour.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace tesmora {

// One file-dialog filter entry: what the user reads and the patterns it matches.
struct FileFilter {
    QString description;
    QString patterns; // "*.bmp;*.ico"
};

// A choice the export chooser offers beside its file types: what it is
// called and its options, of which the first is chosen at first.
struct ExportChoice {
    QString label;
    QStringList options;
};

// A file chosen to save to, with the filter the user had chosen, by its
// position in the list the dialog was given, and for Export the option of
// its choice, by its position too.
struct ChosenFile {
    QString path;
    qsizetype filter = 0;
    qsizetype option = 0;
};

// The answer to the question asked before the window closes.
enum class YesNoCancel { Yes, No, Cancel };

// The answer to the question about work a run left behind.
enum class RecoveryAnswer { Restore, Discard, Later };

// Every modal question, message and chooser the editor shows goes through
// this interface, so the handlers can be driven by tests without a display.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Information box with "OK" and "ｷｬﾝｾﾙ"; true only for "OK".
    virtual bool askOkCancel(const QString& caption, const QString& text) = 0;
    // Information box with "はい(&Y)", "いいえ(&N)" and "ｷｬﾝｾﾙ", はい being the
    // default; Escape and closing the box answer ｷｬﾝｾﾙ.
    virtual YesNoCancel askYesNoCancel(const QString& caption, const QString& text) = 0;
    // The simple message box: caption, text and one "OK".
    virtual void showMessage(const QString& caption, const QString& text) = 0;
    // The error box shown when a command fails.
    virtual void showError(const QString& caption, const QString& text) = 0;
    // The colour chooser opened on initial; nothing when cancelled.
    virtual std::optional<Colour> chooseColour(Colour initial) = 0;
    // File choosers; nothing when cancelled. The save chooser asks no
    // overwrite question of its own: the editor asks about the final name.
    // It offers suggestedName as the file name, or the name last chosen.
    virtual std::optional<QString> chooseOpenFile(const QList<FileFilter>& filters) = 0;
    virtual std::optional<QString> chooseSaveFile(const QList<FileFilter>& filters, const QString& suggestedName) = 0;
    std::optional<QString> chooseSaveFile(const QList<FileFilter>& filters) { return chooseSaveFile(filters, {}); }
    // The save chooser of Export, which also tells the filter chosen and
    // offers the choice beside the filters.
    virtual std::optional<ChosenFile> chooseExportFile(
        const QList<FileFilter>& filters, const ExportChoice& choice) = 0;
    // Information box about unsaved work found at start, showing its
    // picture, with "復元(&R)" (the default), "破棄(&D)" and "後で(&L)";
    // Escape and closing the box answer 後で.
    virtual RecoveryAnswer askRecovery(const QString& caption, const QString& text, const QImage& picture) = 0;

    // The same dialogs for another of the editor's windows (ﾊﾟﾚｯﾄ), over
    // which they come rather than over the main window. They may be kept
    // as long as window lives.
    virtual std::unique_ptr<Dialogs> over(QWidget& window) = 0;
};

} // namespace tesmora
