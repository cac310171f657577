#pragma once

#include "core/qt/dialogs.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tesmora::testing {

// Answers the editor's questions from queues a test fills beforehand, and
// records everything that was shown, so a test can check caption and text,
// and over which window it came.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Question, YesNoCancelQuestion, Message, Error, Colour, OpenFile, SaveFile, ExportFile, Recovery };
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        Colour initialColour = clBlack;
        QList<FileFilter> filters;
        QImage picture = {};
        QString suggestedName = {};
        // The window given to over(); none for the window the dialogs
        // were made for.
        const QWidget* over = nullptr;
        ExportChoice choice = {};
    };

    std::deque<bool> answers; // OK = true
    std::deque<YesNoCancel> closeAnswers; // for the three-button question
    std::deque<std::optional<Colour>> colours; // nullopt = cancelled
    std::deque<std::optional<QString>> openFiles; // nullopt = cancelled
    std::deque<std::optional<QString>> saveFiles; // nullopt = cancelled
    std::deque<std::optional<ChosenFile>> exportFiles; // nullopt = cancelled
    std::deque<RecoveryAnswer> recoveryAnswers;
    QList<Shown> shown;
    // Runs while a dialog is open, so a test can look at the window then.
    std::function<void()> whileOpen;

    bool askOkCancel(const QString& caption, const QString& text) override
    {
        record({Kind::Question, caption, text, clBlack, {}});
        return take(answers, "question", false);
    }
    YesNoCancel askYesNoCancel(const QString& caption, const QString& text) override
    {
        record({Kind::YesNoCancelQuestion, caption, text, clBlack, {}});
        return take(closeAnswers, "yes/no/cancel question", YesNoCancel::Cancel);
    }
    void showMessage(const QString& caption, const QString& text) override
    {
        record({Kind::Message, caption, text, clBlack, {}});
    }
    void showError(const QString& caption, const QString& text) override
    {
        record({Kind::Error, caption, text, clBlack, {}});
    }
    std::optional<Colour> chooseColour(Colour initial) override
    {
        record({Kind::Colour, {}, {}, initial, {}});
        return take(colours, "colour", std::optional<Colour>{});
    }
    std::optional<QString> chooseOpenFile(const QList<FileFilter>& filters) override
    {
        record({Kind::OpenFile, {}, {}, clBlack, filters});
        return take(openFiles, "open file", std::optional<QString>{});
    }
    using Dialogs::chooseSaveFile;
    std::optional<QString> chooseSaveFile(const QList<FileFilter>& filters, const QString& suggestedName) override
    {
        record({Kind::SaveFile, {}, {}, clBlack, filters, {}, suggestedName});
        return take(saveFiles, "save file", std::optional<QString>{});
    }
    std::optional<ChosenFile> chooseExportFile(const QList<FileFilter>& filters, const ExportChoice& choice) override
    {
        record({Kind::ExportFile, {}, {}, clBlack, filters, {}, {}, nullptr, choice});
        return take(exportFiles, "export file", std::optional<ChosenFile>{});
    }

    RecoveryAnswer askRecovery(const QString& caption, const QString& text, const QImage& picture) override
    {
        record({Kind::Recovery, caption, text, clBlack, {}, picture});
        return take(recoveryAnswers, "recovery question", RecoveryAnswer::Later);
    }

    // The same queues and records; what is shown through them is recorded
    // as shown over window.
    std::unique_ptr<Dialogs> over(QWidget& window) override;

    QList<Kind> kinds() const
    {
        QList<Kind> k;
        for (const Shown& s : shown)
            k << s.kind;
        return k;
    }

private:
    friend class ScriptedDialogsOver;

    void record(Shown s)
    {
        s.over = m_over;
        shown << std::move(s);
        if (whileOpen)
            whileOpen();
    }
    // A dialog the test gave no answer for fails the test and is answered
    // the way that changes nothing: an exception cannot travel through the
    // Qt event dispatch that called the handler.
    template <typename T> static T take(std::deque<T>& queue, const char* what, const T& nothingChanges)
    {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what << " dialog";
            return nothingChanges;
        }
        const T answer = queue.front();
        queue.pop_front();
        return answer;
    }

    const QWidget* m_over = nullptr;
};

// ScriptedDialogs as seen from another window: every call goes to them,
// marked as shown over that window.
class ScriptedDialogsOver final : public Dialogs {
public:
    ScriptedDialogsOver(ScriptedDialogs& dialogs, QWidget& window) : m_dialogs(dialogs), m_window(window) { }

    bool askOkCancel(const QString& caption, const QString& text) override
    {
        return shownOver([&] { return m_dialogs.askOkCancel(caption, text); });
    }
    YesNoCancel askYesNoCancel(const QString& caption, const QString& text) override
    {
        return shownOver([&] { return m_dialogs.askYesNoCancel(caption, text); });
    }
    void showMessage(const QString& caption, const QString& text) override
    {
        shownOver([&] { m_dialogs.showMessage(caption, text); });
    }
    void showError(const QString& caption, const QString& text) override
    {
        shownOver([&] { m_dialogs.showError(caption, text); });
    }
    std::optional<Colour> chooseColour(Colour initial) override
    {
        return shownOver([&] { return m_dialogs.chooseColour(initial); });
    }
    std::optional<QString> chooseOpenFile(const QList<FileFilter>& filters) override
    {
        return shownOver([&] { return m_dialogs.chooseOpenFile(filters); });
    }
    using Dialogs::chooseSaveFile;
    std::optional<QString> chooseSaveFile(const QList<FileFilter>& filters, const QString& suggestedName) override
    {
        return shownOver([&] { return m_dialogs.chooseSaveFile(filters, suggestedName); });
    }
    std::optional<ChosenFile> chooseExportFile(const QList<FileFilter>& filters, const ExportChoice& choice) override
    {
        return shownOver([&] { return m_dialogs.chooseExportFile(filters, choice); });
    }
    RecoveryAnswer askRecovery(const QString& caption, const QString& text, const QImage& picture) override
    {
        return shownOver([&] { return m_dialogs.askRecovery(caption, text, picture); });
    }
    std::unique_ptr<Dialogs> over(QWidget& window) override { return m_dialogs.over(window); }

private:
    template <typename Show> std::invoke_result_t<Show&> shownOver(Show show)
    {
        const QWidget* before = std::exchange(m_dialogs.m_over, &m_window);
        struct Restore {
            ScriptedDialogs& dialogs;
            const QWidget* before;
            ~Restore() { dialogs.m_over = before; }
        } restore{m_dialogs, before};
        return show();
    }

    ScriptedDialogs& m_dialogs;
    QWidget& m_window;
};

inline std::unique_ptr<Dialogs> ScriptedDialogs::over(QWidget& window)
{
    return std::make_unique<ScriptedDialogsOver>(*this, window);
}

} // namespace tesmora::testing
