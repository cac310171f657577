#pragma once

#include "app/dialogs.h"

#include <deque>
#include <stdexcept>

namespace tesmora::testing {

// Answers the editor's questions from queues a test fills beforehand, and
// records everything that was shown, so a test can check caption and text.
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Question, Message, Error, Colour, OpenFile, SaveFile };
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        Colour initialColour = clBlack;
        QList<FileFilter> filters;
    };

    std::deque<bool> answers; // OK = true
    std::deque<std::optional<Colour>> colours; // nullopt = cancelled
    std::deque<std::optional<QString>> openFiles; // nullopt = cancelled
    std::deque<std::optional<QString>> saveFiles; // nullopt = cancelled
    QList<Shown> shown;
    // Runs while a dialog is open, so a test can look at the window then.
    std::function<void()> whileOpen;

    bool askOkCancel(const QString& caption, const QString& text) override
    {
        record({Kind::Question, caption, text, clBlack, {}});
        return take(answers, "question");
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
        return take(colours, "colour");
    }
    std::optional<QString> chooseOpenFile(const QList<FileFilter>& filters) override
    {
        record({Kind::OpenFile, {}, {}, clBlack, filters});
        return take(openFiles, "open file");
    }
    std::optional<QString> chooseSaveFile(const QList<FileFilter>& filters) override
    {
        record({Kind::SaveFile, {}, {}, clBlack, filters});
        return take(saveFiles, "save file");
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
    template <typename T> static T take(std::deque<T>& queue, const char* what)
    {
        if (queue.empty())
            throw std::logic_error(std::string("unexpected ") + what + " dialog");
        T v = std::move(queue.front());
        queue.pop_front();
        return v;
    }
};

} // namespace tesmora::testing
