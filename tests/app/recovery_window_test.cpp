// What the window keeps of each step, and how work left by a run that died
// comes back.
#include "../recovery/recovery_test_support.h"
#include "app/history/history_window.h"
#include "app/start/abandoned_work.h"
#include "app/start/start_up.h"
#include "recovery/file_identity.h"
#include "recovery/journal_reader.h"
#include "recovery/journal_writer.h"
#include "tests/support/form_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace tesmora {
namespace {

using recovery::StepKind;
using testing::FormDriver;
using testing::ScriptedDialogs;

// Index 0 of a History is its newest step, so reading the indices upwards gives the steps
// backwards in time. The expected lists in these tests are therefore written newest first, with
// New or Open at the end.
std::vector<StepKind> kindsNewestFirst(const recovery::History& history)
{
    std::vector<StepKind> kinds;
    for (std::size_t i = 0; i < history.size(); ++i)
        kinds.push_back(history.info(i).kind);
    return kinds;
}

// A press and a release on the same image pixel, with no move between them, make one whole
// gesture. With the tool a new window starts with, that is a one-dot pen stroke.
void click(FormDriver& d, int x, int y)
{
    d.press(FormDriver::pixel(x, y));
    d.release(FormDriver::pixel(x, y));
}

// The length compared is that of the image alone. The surface must hold at least as many pixels,
// because this form of std::equal does not check where the second range ends.
bool sameImage(const Surface& surface, const recovery::Image& image)
{
    return std::equal(image.begin(), image.end(), surface.pixels().begin());
}

TEST(Steps, EachCompletedStepIsKeptOnceAndNothingElse)
{
    FormDriver d;
    const recovery::History& history = d.form->history();
    // A new window's history is not empty: the blank image is itself a New step. The sizes
    // expected in the tests below count it.
    ASSERT_EQ(kindsNewestFirst(history), std::vector{StepKind::New});

    click(d, 3, 4); // a pen stroke
    d.selectTool(d.form->rects);
    d.press(FormDriver::pixel(1, 1));
    d.moveTo(FormDriver::pixel(6, 6)); // previews are no steps
    d.moveTo(FormDriver::pixel(8, 8));
    d.release(FormDriver::pixel(8, 8));
    d.selectTool(d.form->spoite);
    click(d, 3, 4); // a pick changes no pixel
    d.selectTool(d.form->flood);
    click(d, 20, 20);
    d.form->Undo1Click();
    d.form->Undo1Click(); // the same as once
    d.form->Redo1Click();
    d.form->Redo1Click(); // nothing left to redo

    // Eleven actions leave five steps on top of New. The two moves, the pick, the second Undo and
    // the second Redo add nothing, and neither does choosing a tool.
    EXPECT_EQ(kindsNewestFirst(history),
        (std::vector{
            StepKind::Redo, StepKind::Undo, StepKind::Fill, StepKind::Stroke, StepKind::Stroke, StepKind::New}));
    // Both strokes have the same kind, so only the recorded tool tells them apart. Counting back
    // from Redo at 0, Undo is 1, Fill 2, the rectangle 3 and the pen dot 4.
    EXPECT_EQ(history.info(3).tool, Tool::rects);
    EXPECT_EQ(history.info(4).tool, Tool::dot);
    EXPECT_TRUE(history.info(0).modified);
    // After the Redo, the newest image in the history must be the one on screen, not the one Undo
    // had shown.
    EXPECT_TRUE(sameImage(d.image(), history.newestImage()));

    // New starts the history of a new image.
    d.dialogs.answers.push_back(false); // do not save
    // The image is modified, so New asks about saving while the call runs. The scripted answer has
    // to be queued before it.
    d.form->New1Click();
    // The reference taken at the top still serves here: New restarts the window's history in
    // place, and the earlier steps are gone from it.
    EXPECT_EQ(kindsNewestFirst(history), std::vector{StepKind::New});
}

// After Save, a pen dot on a pixel of its own colour changes no pixel but
// makes the image modified again: a step, or a journal whose last step is
// the Save would be taken for saved work and removed.
TEST(Steps, AStrokeAfterSaveThatChangesNoPixelIsAStep)
{
    // Declared before the driver so that it is destroyed after it: the folder with the saved file
    // outlives the window that uses it.
    QTemporaryDir dir;
    FormDriver d;
    click(d, 3, 3);
    d.dialogs.saveFiles.push_back(dir.filePath(QStringLiteral("dot.bmp")));
    d.form->SaveAs1Click();
    // Save is a step of its own although it changes no pixel. It records the image as unmodified,
    // which the next stroke has to reverse.
    ASSERT_EQ(kindsNewestFirst(d.form->history()), (std::vector{StepKind::Save, StepKind::Stroke, StepKind::New}));
    ASSERT_FALSE(d.form->history().info(0).modified);

    click(d, 3, 3); // black on black
    EXPECT_TRUE(d.form->document().modified());
    // New, Stroke and Save made three, so this stroke is the fourth. The click after it finds the
    // image already modified and its pixel already black, and the count stays at four.
    ASSERT_EQ(d.form->history().size(), 4u);
    EXPECT_EQ(d.form->history().info(0).kind, StepKind::Stroke);
    EXPECT_TRUE(d.form->history().info(0).modified);
    click(d, 3, 3); // and once more is the same: no step
    EXPECT_EQ(d.form->history().size(), 4u);
}

TEST(Steps, ARestoredStepComesBackAsANewStepThatUndoTakesBack)
{
    FormDriver d;
    click(d, 1, 1);
    click(d, 2, 2);
    // The history is now the second stroke, the first stroke and New, so index 1 is the image with
    // only (1, 1) drawn. It is copied now because the restore puts a new step in front and moves
    // every index up by one.
    const recovery::Image afterFirst = d.form->history().image(1);
    d.form->dotClick(); // checkpoint with both pixels

    // Index 1 still means the first stroke: choosing the pen set the checkpoint but added no step.
    d.form->restoreStep(1);
    EXPECT_TRUE(sameImage(d.image(), afterFirst));
    EXPECT_EQ(d.form->history().info(0).kind, StepKind::Restore);
    EXPECT_EQ(d.form->history().size(), 4u) << "nothing is removed from the history";
    EXPECT_TRUE(d.form->document().modified());

    d.form->Undo1Click();
    // Pixel (2, 2) is the one the restore took away, so finding it black again shows that Undo
    // reversed the restore and not the stroke before it.
    EXPECT_EQ(d.image().GetPixel(2, 2), clBlack) << "Undo goes back to just before the restore";
}

TEST(Steps, TheHistoryWindowFollowsTheDrawingAndBringsAStepBack)
{
    FormDriver d;
    d.form->History1Click();
    // The history window is a child object of the form, so it can be found by its type. The
    // pointer is null if the command did not create it, hence the ASSERT before it is used.
    auto* window = d.form->findChild<HistoryWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("履歴"));
    auto* list = window->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 1);

    click(d, 4, 4);
    EXPECT_EQ(list->model()->rowCount(), 2);
    // Row 0 is the newest step, and a stroke is listed under the name of its tool, not under a
    // general word for strokes.
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("ペン"));

    // Emitting the signal stands in for the user's choice in the window. With one stroke drawn the
    // rows are the stroke at 0 and New at 1, so 1 asks for the blank image.
    emit window->restoreRequested(1); // the blank image it started with
    EXPECT_EQ(d.image().GetPixel(4, 4), clOlive);
    // New, the stroke and now the restore: going back adds a row at the top and removes none.
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(d.form->history().info(0).kind, StepKind::Restore);
}

// Shared ground for the journal tests. googletest builds a new fixture for each test, so each
// starts with a journal folder of its own, and the runs played inside one test meet only through
// that folder.
class Journal : public ::testing::Test {
protected:
    recovery::testing::TempFolder temp;
    // Opened from temp, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    recovery::JournalFolder folder = recovery::testing::openFolder(temp);

    // Lists every entry whatever its name, in no particular order. A test that wants one certain
    // journal must first assert that there is just one.
    std::vector<std::filesystem::path> journalFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(temp.journals()))
            files.push_back(entry.path());
        return files;
    }

    // A run that draws and dies: its window goes without closing.
    recovery::Image runThatDies(const std::string& fileName = {})
    {
        FormDriver d;
        EXPECT_TRUE(d.form->startJournal(&folder));
        if (!fileName.empty())
            d.form->openAtStart(fileName);
        // Two strokes on top of the steps already there. Without a file name the journal then
        // holds three steps: New and the two strokes.
        click(d, 5, 6);
        click(d, 7, 8);
        // The history goes with the window at the end of this function, so the image is copied out
        // first for the caller to compare with what comes back.
        recovery::Image last = d.form->history().newestImage();
        // hide() sends no close event, so none of what closing does takes place: no question about
        // saving, and the journal stays in the folder.
        d.form->hide();
        return last;
    }
};

TEST_F(Journal, TheWorkOfARunThatDiedComesBackWithItsHistory)
{
    const recovery::Image drawn = runThatDies();
    const std::vector<recovery::JournalSummary> left = recovery::findAbandoned(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].steps, 3u);

    FormDriver d;
    // The new run has its own journal before the offer is made, so the restored work has somewhere
    // to go on and the old journal can be given up.
    d.form->startJournal(&folder);
    d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Restore);
    // With false, meaning no file was named at start, the restored work goes into this window. The
    // test with a file on the command line passes true and gets a second window instead.
    offerAbandonedWork(folder, *d.form, false, d.dialogs);

    ASSERT_EQ(d.dialogs.kinds(), QList{ScriptedDialogs::Kind::Recovery});
    const ScriptedDialogs::Shown& asked = d.dialogs.shown.front();
    EXPECT_EQ(asked.caption, QStringLiteral("情報"));
    // Only the beginning is compared, so what follows the file name line is left open. Work that
    // was never saved appears there as (名前なし).
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("前回 保存されずに終わったイメージがあります。復元しますか？\n"
                                                     "ﾌｧｲﾙﾈｰﾑ：(名前なし)\n")))
        << asked.text.toStdString();
    EXPECT_EQ(asked.picture.size(), QSize(32, 32));
    EXPECT_TRUE(sameImage(d.image(), drawn));
    // Restored work is still unsaved work, so it has to count as modified, or closing the window
    // would drop it without a question.
    EXPECT_TRUE(d.form->document().modified());
    // The steps return under their own kinds. This is unlike restoreStep, which leaves one Restore
    // step on top.
    EXPECT_EQ(kindsNewestFirst(d.form->history()), (std::vector{StepKind::Stroke, StepKind::Stroke, StepKind::New}));
    d.form->Undo1Click();
    EXPECT_TRUE(sameImage(d.image(), drawn)) << "the checkpoint holds the restored image";
    // The old journal is this run's now: nothing is left to offer.
    EXPECT_TRUE(recovery::findAbandoned(folder).empty());
}

// Open, 左右反転 and a kill: the list and the journal left by the run that
// restored it count what the history shows, the Open and the flip, and no
// step of the blank image each window starts with.
TEST_F(Journal, ARestoredImageIsCountedAsItsHistoryShowsItBeforeAndAfter)
{
    const std::string file = (temp.path() / "flip.bmp").string();
    {
        // This window only makes the file. It starts no journal, so it adds nothing to the
        // abandoned runs counted below.
        FormDriver d;
        click(d, 1, 1); // a flip must move a pixel to be a step
        d.dialogs.saveFiles.push_back(QString::fromStdString(file));
        d.form->SaveAs1Click();
    }
    {
        FormDriver d;
        ASSERT_TRUE(d.form->startJournal(&folder));
        d.form->openAtStart(file);
        d.form->FlipH1->trigger();
        d.form->hide(); // killed
    }
    const std::vector<StepKind> restored{StepKind::FlipLeftRight, StepKind::Open};
    std::vector<recovery::JournalSummary> left = recovery::findAbandoned(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].steps, 3u) << "the blank image's New, then Open and the flip";
    // steps counts all the journal holds, while imageSteps counts only those of the image it ended
    // with. Here Open began a new image after the blank one, which gives 3 and 2.
    EXPECT_EQ(left[0].imageSteps, restored.size());
    recovery::Image flipped{};
    {
        FormDriver d;
        ASSERT_TRUE(d.form->startJournal(&folder));
        d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Restore);
        offerAbandonedWork(folder, *d.form, false, d.dialogs);
        EXPECT_EQ(kindsNewestFirst(d.form->history()), restored);
        flipped = d.form->history().newestImage();
        d.form->hide(); // killed too
    }
    left = recovery::findAbandoned(folder);
    // Still one, but another one: the first run's journal was given up when its work was restored,
    // and this is the one left by the run that restored it.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].steps, restored.size()) << "the journal holds the restored steps and nothing before them";
    EXPECT_EQ(left[0].imageSteps, restored.size());
    const std::optional<recovery::History> again = recovery::loadJournal(folder, left[0].name);
    // The load can fail and return an empty optional, so the test has to stop here before the
    // value is read.
    ASSERT_TRUE(again);
    EXPECT_EQ(kindsNewestFirst(*again), restored);
    EXPECT_EQ(again->newestImage(), flipped);
}

TEST_F(Journal, LaterKeepsTheWorkAndDiscardRemovesIt)
{
    runThatDies();
    {
        // No journal is started in these two windows, so the dead run's journal is the only one
        // the counts can be about.
        FormDriver d;
        d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Later);
        offerAbandonedWork(folder, *d.form, false, d.dialogs);
        EXPECT_EQ(d.form->history().size(), 1u) << "nothing restored";
    }
    // Later leaves the journal where it was, so the next start can ask again. Discard, further
    // down, is what brings the count to zero.
    ASSERT_EQ(recovery::findAbandoned(folder).size(), 1u);
    FormDriver d;
    d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Discard);
    offerAbandonedWork(folder, *d.form, false, d.dialogs);
    EXPECT_TRUE(recovery::findAbandoned(folder).empty());
}

TEST_F(Journal, SavedWorkIsNotOfferedAndAClosedWindowLeavesNoJournal)
{
    const std::string file = (temp.path() / "saved.bmp").string();
    {
        FormDriver d;
        d.form->startJournal(&folder);
        click(d, 1, 1);
        d.dialogs.saveFiles.push_back(QString::fromStdString(file));
        d.form->SaveAs1Click();
        // The last step in this journal is the Save, recorded as unmodified. That marks the
        // journal as holding nothing to recover, even though the window did not close properly.
        d.form->hide(); // dies with everything saved
    }
    FormDriver d;
    d.form->startJournal(&folder);
    offerAbandonedWork(folder, *d.form, false, d.dialogs);
    EXPECT_TRUE(d.dialogs.shown.isEmpty()) << "nothing to ask about";
    EXPECT_TRUE(recovery::findAbandoned(folder).empty());

    click(d, 2, 2);
    d.dialogs.closeAnswers.push_back(YesNoCancel::No);
    EXPECT_TRUE(d.form->close());
    d.form.reset();
    // An empty folder covers both runs: the saved run's journal was cleared away at the start, and
    // this window's went although its last stroke was thrown away with No.
    EXPECT_TRUE(std::filesystem::is_empty(temp.journals())) << "the window closed: its journal went";
}

TEST_F(Journal, TheFileNameComesBackOnlyWhileTheFileIsAsTheRunLeftIt)
{
    // Written by the editor itself, so it opens.
    const std::string file = (temp.path() / "a.bmp").string();
    {
        FormDriver d;
        d.dialogs.saveFiles.push_back(QString::fromStdString(file));
        d.form->SaveAs1Click();
    }
    // The unchanged round must come first, because the bytes appended in the other round stay in
    // the file.
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile ? "changed meanwhile" : "unchanged");
        runThatDies(file);
        // The change has to come after the run has died. The journal records the file as that run
        // knew it, and the restore compares this with the file as it is now.
        if (changedMeanwhile) {
            // Another program saved the file since.
            std::ofstream(file, std::ios::app) << "more";
        }
        FormDriver d;
        d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Restore);
        offerAbandonedWork(folder, *d.form, false, d.dialogs);
        // On a mismatch the image still comes back, but without a name, so a plain Save cannot
        // write over what the other program stored.
        EXPECT_EQ(d.form->document().file_name(), changedMeanwhile ? std::string() : file);
        EXPECT_EQ(d.form->windowTitle(),
            QStringLiteral("Tesmora ：") + (changedMeanwhile ? QString() : QString::fromStdString(file)));
        d.form->hide();
        // Its work goes on in this run's journal; leave none for the next round.
        for (const recovery::JournalSummary& j : recovery::findAbandoned(folder))
            recovery::discardJournal(folder, j.name);
    }
}

TEST_F(Journal, AFileRewrittenWithItsOldTimePutBackIsNotSavedOver)
{
    const std::string file = (temp.path() / "pic.bmp").string();
    {
        FormDriver d;
        d.dialogs.saveFiles.push_back(QString::fromStdString(file));
        d.form->SaveAs1Click();
    }
    runThatDies(file);
    // Other pixels, the same size, the old modification time: only the
    // bytes tell.
    std::string other = recovery::testing::readFile(file);
    // XOR with a value other than zero always changes the byte, whatever it was: 0xFF becomes 0xAA
    // and 0x00 becomes 0x55. The length stays the same, so the size gives nothing away.
    other.back() = static_cast<char>(other.back() ^ 0x55);
    recovery::testing::rewriteInPlaceKeepingTime(file, other);

    FormDriver d;
    d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Restore);
    offerAbandonedWork(folder, *d.form, false, d.dialogs);
    EXPECT_EQ(d.form->document().file_name(), std::string());
    // An empty answer is a cancelled file dialog. Save has no name to use, asks for one, and then
    // ends without writing anything.
    d.dialogs.saveFiles.push_back(std::nullopt);
    d.form->Save1Click();
    EXPECT_EQ(d.dialogs.kinds().back(), ScriptedDialogs::Kind::SaveFile) << "Save asks where";
    EXPECT_EQ(recovery::testing::readFile(file), other) << "the other pixels are still there";
    d.form->hide();
}

TEST_F(Journal, AJournalWithoutDigestsStillRestoresWithItsFileName)
{
    const std::string file = (temp.path() / "old.bmp").string();
    {
        FormDriver d;
        d.dialogs.saveFiles.push_back(QString::fromStdString(file));
        d.form->SaveAs1Click();
    }
    // As a run of an older build wrote it: the identity without a digest,
    // each record byte for byte as before.
    std::optional<recovery::FileIdentity> identity = recovery::currentIdentity(file);
    ASSERT_TRUE(identity);
    // Only the digest is dropped. The rest of the identity was read from the file just now and
    // still matches, so the name can be kept on the strength of that alone.
    identity->contentDigest.reset();
    {
        // The journal is written directly through the writer and not by a window, because a window
        // would record the identity with its digest.
        std::unique_ptr<recovery::JournalWriter> writer = recovery::JournalWriter::create(folder);
        ASSERT_TRUE(writer);
        recovery::Step step;
        step.image.fill(clOlive);
        step.info = {recovery::StepKind::Open, std::nullopt, 1'765'000'000'000, file, identity, false};
        writer->append(step);
        // The image is 32 pixels wide, so index 33 = 1 * 32 + 1 is pixel (1, 1), the one checked
        // after the restore.
        step.image[33] = clBlack;
        // The final true makes this unsaved work. If the last step were unmodified, the journal
        // would count as saved and would not be offered.
        step.info = {recovery::StepKind::Stroke, Tool::dot, 1'765'000'001'000, file, identity, true};
        writer->append(step);
        writer->close();
    }

    FormDriver d;
    d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Restore);
    offerAbandonedWork(folder, *d.form, false, d.dialogs);
    EXPECT_EQ(d.form->document().file_name(), file);
    EXPECT_EQ(d.image().GetPixel(1, 1), clBlack);
    d.form->hide();
}

TEST_F(Journal, AJournalDamagedBeforeItsFirstImageIsToldOnceAndKept)
{
    runThatDies();
    const std::vector<std::filesystem::path> left = journalFiles();
    ASSERT_EQ(left.size(), 1u);
    std::string bytes = recovery::testing::readFile(left[0]);
    // Flipping one bit keeps the file's length, so the damage shows only in the content. With the
    // first whole image unreadable, the later steps have nothing to build on.
    bytes[40] = static_cast<char>(bytes[40] ^ 0x01); // in the first step, the whole image
    recovery::testing::writeFile(left[0], bytes);
    // The suffix is added after the whole name, so x.tsj becomes x.tsj.damaged. Under that name
    // the next start no longer takes it for a journal to report.
    const std::filesystem::path aside = left[0].string() + ".damaged";

    // Both rounds work on the same folder: the first start reports the damage and puts the file
    // aside, and the second has to stay silent.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first start" : "the next start");
        FormDriver d;
        d.form->startJournal(&folder);
        offerAbandonedWork(folder, *d.form, false, d.dialogs);
        if (first) {
            ASSERT_EQ(d.dialogs.kinds(), QList{ScriptedDialogs::Kind::Error});
            EXPECT_EQ(d.dialogs.shown.front().caption, QStringLiteral("Tesmora"));
            EXPECT_EQ(d.dialogs.shown.front().text,
                QStringLiteral("復元用の記録 %1 を読み込めません.").arg(QString::fromStdString(aside.string())));
        } else {
            EXPECT_TRUE(d.dialogs.shown.isEmpty());
        }
        // Checked in both rounds, so neither start may repair, shorten or remove the file that was
        // put aside.
        EXPECT_EQ(recovery::testing::readFile(aside), bytes) << "still there for the user";
        d.form->hide();
        for (const recovery::JournalSummary& j : recovery::findAbandoned(folder))
            recovery::discardJournal(folder, j.name);
    }
}

TEST_F(Journal, SeveralRunsAreOfferedNewestFirstAndAFileOnTheCommandLineKeepsItsWindow)
{
    runThatDies();
    const recovery::Image newest = runThatDies();
    FormDriver d;
    d.form->startJournal(&folder);
    const std::string file = (temp.path() / "given.bmp").string();
    d.dialogs.saveFiles.push_back(QString::fromStdString(file));
    d.form->SaveAs1Click();
    // The answers are used in the order of the questions. The newest run is offered first and gets
    // Restore, and the older one gets Later.
    d.dialogs.recoveryAnswers = {RecoveryAnswer::Restore, RecoveryAnswer::Later};
    offerAbandonedWork(folder, *d.form, true, d.dialogs);

    EXPECT_EQ(d.form->document().file_name(), file) << "the file named at start stays in its window";
    QList<TForm1*> others;
    // This lists every top-level widget of the program, so it is narrowed to visible main windows
    // other than the driver's own. The cast gives null for other types.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TForm1*>(w); form && form != d.form.get() && form->isVisible())
            others << form;
    ASSERT_EQ(others.size(), 1) << "the restored work opens in a window of its own";
    EXPECT_TRUE(sameImage(others.front()->surfaces().Image1, newest));
    EXPECT_EQ(recovery::findAbandoned(folder).size(), 1u) << "the older run, kept for later";
    others.front()->endForSignal();
    // The driver does not own this second window, so the test deletes it. Otherwise it would stay
    // among the top-level widgets for the tests that follow.
    delete others.front();
}

TEST_F(Journal, TwoWindowsAtOnceNeverTakeEachOthersWorkForAbandoned)
{
    FormDriver first;
    FormDriver second;
    ASSERT_TRUE(first.form->startJournal(&folder));
    ASSERT_TRUE(second.form->startJournal(&folder));
    click(first, 1, 1);
    click(second, 2, 2);
    // A third start while both live: nothing to offer.
    FormDriver third;
    third.form->startJournal(&folder);
    offerAbandonedWork(folder, *third.form, false, third.dialogs);
    EXPECT_TRUE(third.dialogs.shown.isEmpty());
    EXPECT_TRUE(recovery::findAbandoned(folder).empty());

    // The first dies; only its work is offered, and the second goes on.
    const recovery::Image firstWork = first.form->history().newestImage();
    // Destroying the window without close() plays the crash. From here on its journal counts as
    // abandoned, while the second window's is still in use.
    first.form.reset();
    const std::vector<recovery::JournalSummary> left = recovery::findAbandoned(folder);
    ASSERT_EQ(left.size(), 1u);
    // An optional equals a plain image only if it holds one, so this also fails if the journal
    // could not be read.
    EXPECT_EQ(recovery::lastImage(folder, left[0].name), firstWork);
    click(second, 3, 3);
    EXPECT_EQ(recovery::findAbandoned(folder).size(), 1u);
}

TEST_F(Journal, WhatIsNoJournalOfOursIsPassedOverAndLeftAlone)
{
    const std::filesystem::path dir = temp.journals();
    const auto plant = [&](const char* name, const std::string& bytes) {
        recovery::testing::writeFile(dir / name, bytes);
        // Sets the mode to exactly 0600 whatever the umask made of it, the same as the FIFO gets
        // below.
        std::filesystem::permissions(
            dir / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    plant("run-1-1-0000000000000001.tsj", "");
    plant("run-1-2-0000000000000002.tsj", "TSMJRNL");
    plant("run-1-3-0000000000000003.tsj", std::string(4096, '\x5a'));
    // Opening a FIFO for reading normally waits until someone opens it for writing. A search that
    // simply opened every name would hang here.
    ASSERT_EQ(::mkfifo((dir / "run-1-4-0000000000000004.tsj").c_str(), 0600), 0);
    // The link leads out of the journal folder, so following it would read a file that has nothing
    // to do with the editor.
    std::filesystem::create_symlink("/etc/passwd", dir / "run-1-5-0000000000000005.tsj");
    std::filesystem::create_directory(dir / "run-1-6-0000000000000006.tsj");

    FormDriver d;
    EXPECT_TRUE(d.form->startJournal(&folder));
    offerAbandonedWork(folder, *d.form, false, d.dialogs);
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
    click(d, 1, 1);
    EXPECT_EQ(d.form->history().size(), 2u) << "the editor works on";
    // Counting goes by directory entries and opens none of them, so the FIFO cannot block it. The
    // total of 7 shows that nothing planted was removed.
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++left;
    EXPECT_EQ(left, 7u) << "the six planted, and this run's journal";
}

// A file named on the command line that cannot be opened is reported over
// the shown window; only the recovery question comes before the window.
TEST_F(Journal, AtStartTheRecoveryQuestionComesFirstAndAFileErrorOverTheWindow)
{
    const std::string broken = (temp.path() / "broken.bmp").string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // any window tries to open the file.
    std::ofstream(broken) << "not a picture";
    // The two lists run in parallel: entry i of windowShownWhenAsked tells whether the window was
    // visible while dialog i of asked was open.
    struct Case {
        const char* what;
        bool abandonedRun;
        QList<ScriptedDialogs::Kind> asked;
        QList<bool> windowShownWhenAsked;
    };
    const Case cases[] = {
        {"a broken file alone", false, {ScriptedDialogs::Kind::Error}, {true}},
        {"a run that died, then a broken file", true, {ScriptedDialogs::Kind::Recovery, ScriptedDialogs::Kind::Error},
            {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.abandonedRun)
            runThatDies();
        FormDriver d;
        d.form->hide(); // as the program starts: nothing shown yet
        QList<bool> shownWhenAsked;
        // Called while a dialog is open, so it catches the window's state at that moment. After
        // startUp returns, the window is visible in both cases and the order could no longer be
        // seen.
        d.dialogs.whileOpen = [&] { shownWhenAsked.push_back(d.form->isVisible()); };
        // Queued for both cases, though only the one with a dead run asks the question and uses
        // it.
        d.dialogs.recoveryAnswers.push_back(RecoveryAnswer::Discard);
        startUp(*d.form, &folder, broken, d.dialogs);
        EXPECT_EQ(d.dialogs.kinds(), c.asked);
        EXPECT_EQ(shownWhenAsked, c.windowShownWhenAsked);
        EXPECT_TRUE(d.form->isVisible());
        d.form->hide();
    }
}

TEST(JournalFolderMissing, TheUserIsToldOnceAndTheEditorGoesOn)
{
    FormDriver d;
    // No folder means no journal, and the caller learns it from the false returned. The window
    // itself stays usable, as the stroke after it shows.
    EXPECT_FALSE(d.form->startJournal(nullptr));
    click(d, 1, 1);
    // Exactly one dialog after both the failed start and a completed step, so drawing on does not
    // bring the message up again.
    ASSERT_EQ(d.dialogs.kinds(), QList{ScriptedDialogs::Kind::Error});
    EXPECT_EQ(d.dialogs.shown.front().caption, QStringLiteral("Tesmora"));
    EXPECT_EQ(d.dialogs.shown.front().text, QStringLiteral("復元用の記録を書き込めません."));
    // New and the stroke: the history in memory does not depend on a journal being written.
    EXPECT_EQ(d.form->history().size(), 2u) << "the history still keeps every step";
}

} // namespace
} // namespace tesmora
