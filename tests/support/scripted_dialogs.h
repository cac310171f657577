#pragma once

#include "core/qt/dialogs.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace tesmora::testing {

// Answers the editor's questions from queues a test fills beforehand, and
// records everything that was shown, so a test can check caption and text.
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
    std::optional<QString> chooseSaveFile(const QList<FileFilter>& filters) override
    {
        record({Kind::SaveFile, {}, {}, clBlack, filters});
        return take(saveFiles, "save file", std::optional<QString>{});
    }
    std::optional<ChosenFile> chooseExportFile(const QList<FileFilter>& filters, const ExportChoice& choice) override
    {
        record({Kind::ExportFile, {}, {}, clBlack, filters, {}, choice});
        return take(exportFiles, "export file", std::optional<ChosenFile>{});
    }

    RecoveryAnswer askRecovery(const QString& caption, const QString& text, const QImage& picture) override
    {
        record({Kind::Recovery, caption, text, clBlack, {}, picture});
        return take(recoveryAnswers, "recovery question", RecoveryAnswer::Later);
    }

    QList<Kind> kinds() const
    {
        QList<Kind> k;
        for (const Shown& s : shown)
            k << s.kind;
        return k;
    }

private:
    void record(Shown s)
    {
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
};

} // namespace tesmora::testing
