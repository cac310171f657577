#include "app/start/abandoned_work.h"

#include "app/window/tform1.h"
#include "core/qt/qt_colour.h"
#include "info/info.h"
#include "recovery/journal_reader.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tesmora {

namespace {

const QString kQuestion = QStringLiteral("前回 保存されずに終わったイメージがあります。復元しますか？");
const QString kInfoCaption = QStringLiteral("情報");
const QString kUnreadable = QStringLiteral("復元用の記録 %1 を読み込めません.");

QImage pictureOf(const recovery::Image& image)
{
    // As the editor shows it: olive is a colour on screen.
    return qImageOf<toQRgb>(image, kImageSize, kImageSize, QImage::Format_RGB32);
}

QString questionFor(const recovery::JournalSummary& journal)
{
    const QString name = journal.last.fileName.empty()
        ? info::unnamedImage()
        : QFile::decodeName(QByteArray::fromStdString(journal.last.fileName));
    const QString when =
        QDateTime::fromMSecsSinceEpoch(journal.last.timeMs).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return kQuestion + QLatin1Char('\n') + info::fileNameCaption(name) + QLatin1Char('\n') + when;
}

TForm1* windowBeside(TForm1& form)
{
    auto* window = new TForm1;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->move(form.pos() + QPoint(32, 32));
    return window;
}

int g_signalPipe[2] = {-1, -1};

extern "C" void onEndingSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    // Nothing else is safe in a signal handler; the window finishes the work.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
}

} // namespace

void offerAbandonedWork(const recovery::JournalFolder& folder, TForm1& form, bool formHoldsAFile, Dialogs& dialogs)
{
    // A run killed while it restored a journal left its copy unfinished;
    // the journal it copied is still there, and offered below.
    recovery::removeUnfinishedCopies(folder);
    // A journal damaged before its first whole step holds nothing the
    // editor can bring back, but it may hold work the user wants to look
    // for. It is said once, with where it is now: set aside under a name no
    // scan reads, it is neither offered nor reported again, and stays until
    // the user removes it. Rather that than a record of journals already
    // reported, which would be one more file to keep right. Several are
    // said in one box, a line each.
    QStringList unreadable;
    for (const std::string& name : recovery::setAsideUnreadable(folder))
        unreadable << kUnreadable.arg(QFile::decodeName(QByteArray::fromStdString(folder.path() + '/' + name)));
    if (!unreadable.isEmpty())
        dialogs.showError(info::appTitle(), unreadable.join(QLatin1Char('\n')));
    bool formTaken = formHoldsAFile;
    for (const recovery::JournalSummary& journal : recovery::findAbandoned(folder)) {
        if (!journal.last.modified) {
            recovery::discardJournal(folder, journal.name);
            continue;
        }
        const std::optional<recovery::Image> last = recovery::lastImage(folder, journal.name);
        if (!last)
            continue;
        switch (dialogs.askRecovery(kInfoCaption, questionFor(journal), pictureOf(*last))) {
        case RecoveryAnswer::Restore: {
            const std::optional<recovery::History> history = recovery::loadJournal(folder, journal.name);
            if (!history || history->empty())
                break;
            TForm1* window = formTaken ? windowBeside(form) : &form;
            if (window != &form)
                window->startJournal(&folder);
            // Its steps go to the window's journal, which takes the old
            // journal's place once they are all there.
            window->restoreFrom(*history);
            if (window != &form)
                window->show();
            formTaken = true;
            break;
        }
        case RecoveryAnswer::Discard: recovery::discardJournal(folder, journal.name); break;
        case RecoveryAnswer::Later: break;
        }
    }
}

void endWindowsOnSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        unsigned char number = 0;
        if (::read(g_signalPipe[0], &number, 1) != 1)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<TForm1*>(widget))
                window->endForSignal();
        }
        // Ends as the signal would have ended it, for whoever waits on us.
        std::signal(number, SIG_DFL);
        std::raise(number);
    });
    struct sigaction action{};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

} // namespace tesmora
