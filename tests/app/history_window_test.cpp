// The history window: every step listed newest first with its name, time
// and pictures, the list catching up step by step as the image is drawn, a
// step chosen by mouse or keyboard, and pictures drawn only for rows shown.

#include "app/history/history_window.h"
#include "core/tool.h"
#include "recovery/history.h"
#include "tests/support/qt_printers.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace tesmora {
namespace {

using recovery::History;
using recovery::Step;
using recovery::StepInfo;
using recovery::StepKind;

// Unix milliseconds of a wall-clock time today, in local time, so the list
// must show it back as that time whatever the zone.
std::int64_t localTime(int hour, int minute, int second, int daysAgo = 0)
{
    // A negative daysAgo lands on a day still to come: -1 becomes addDays(1), tomorrow. The
    // default 0 is today.
    return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

// Step n's image differs from step n - 1's in one pixel.
Step step(int n, StepKind kind = StepKind::Stroke, std::optional<Tool> tool = Tool::dot)
{
    Step s;
    // Only a stroke carries a tool. For any other kind the default Tool::dot is dropped, so
    // callers can pass a kind alone.
    s.info.kind = kind;
    s.info.tool = kind == StepKind::Stroke ? tool : std::nullopt;
    // Steps are a second apart from noon, so a time identifies its step: step(1) is stamped
    // 12:00:01 and step(75) 12:01:15.
    s.info.timeMs = localTime(12, 0, 0) + n * 1000;
    s.image.fill(clWhite);
    // The pixels of all earlier steps are painted again along with this one, so each image builds
    // on the last. Step 2 has pixels 0, 37 and 74 changed from white, in reds of 0, 1 and 2. Step
    // 0 already has one black pixel.
    for (int k = 0; k <= n; ++k)
        s.image[static_cast<std::size_t>(k * 37) % s.image.size()] = rgb(static_cast<std::uint8_t>(k), 0, 0);
    return s;
}

// The window over a stand-in main window, shown and active, with the
// history it lists.
struct Shown {
    // A small budget makes the history merge its oldest steps soon; the default keeps every step
    // these tests push.
    explicit Shown(std::size_t budget = History::kDefaultBudget) : history(budget) { }

    void pushSteps(int from, int to)
    {
        for (int n = from; n < to; ++n)
            history.push(step(n));
    }
    // Steps pushed before this call are there when the window is built. Steps pushed later reach
    // the list only through historyChanged(), which each test calls itself.
    void open()
    {
        // The window is built before main has its geometry, so the checks on its position hold
        // only if it takes its place when shown, not when constructed.
        window = std::make_unique<HistoryWindow>(history, &main);
        main.setGeometry(40, 40, 200, 150);
        main.show();
        window->show();
        // The keyboard tests need the window active, or focus and shortcuts would not work as they
        // do for a user. The result of the wait is dropped; a window that stayed inactive shows up
        // in the checks that depend on it.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }
    QListView* list() const { return window->findChild<QListView*>(); }
    QAbstractItemModel* model() const { return list()->model(); }
    QPushButton* button() const { return window->findChild<QPushButton*>(); }
    QString text(int row, int role) const { return model()->index(row, 0).data(role).toString(); }
    // Gives -1 both for no selection and for more than one row, so a test that expects a row also
    // proves that it is the only one selected.
    int selectedRow() const
    {
        const QModelIndexList rows = list()->selectionModel()->selectedIndexes();
        return rows.size() == 1 ? rows.front().row() : -1;
    }
    void select(int row)
    {
        // Sets the current index and the selection together, as a click would. Moving only one
        // would leave the keyboard starting from a different row than the one highlighted.
        list()->selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    // The cast gives null for any other model type, so this may be called only while the list
    // shows the HistoryModel directly, with no proxy between.
    const HistoryModel& historyModel() const { return *qobject_cast<const HistoryModel*>(model()); }

    // Members are destroyed in reverse order, and the order here matters. The window goes first,
    // while the history it refers to still exists and before main, its parent, which would
    // otherwise delete a child that the unique_ptr also owns.
    History history;
    QWidget main;
    std::unique_ptr<HistoryWindow> window;
};

// Goes through the table with stepName() alone, with no window. Some names are shared on purpose
// of the table: a flood stroke and a Fill read alike, as do Drop and Open. A stroke with no tool
// has a general name of its own.
TEST(StepName, EachKindOfStepAndEachToolHasItsName)
{
    struct Case {
        StepKind kind;
        std::optional<Tool> tool;
        const char* name;
    };
    const Case cases[] = {
        {StepKind::Stroke, Tool::dot, "ペン"},
        {StepKind::Stroke, Tool::line, "ライン"},
        {StepKind::Stroke, Tool::rects, "四角"},
        {StepKind::Stroke, Tool::fillrects, "四角(塗りつぶし)"},
        {StepKind::Stroke, Tool::en, "円"},
        {StepKind::Stroke, Tool::fillen, "円(塗りつぶし)"},
        {StepKind::Stroke, Tool::flood, "塗りつぶし"},
        {StepKind::Stroke, Tool::spoite, "スポイト"},
        {StepKind::Stroke, std::nullopt, "描画"},
        {StepKind::Fill, std::nullopt, "塗りつぶし"},
        {StepKind::Paste, std::nullopt, "貼り付け"},
        {StepKind::Drop, std::nullopt, "開く"},
        {StepKind::Open, std::nullopt, "開く"},
        {StepKind::New, std::nullopt, "新規作成"},
        {StepKind::Undo, std::nullopt, "元に戻す"},
        {StepKind::Redo, std::nullopt, "やり直し"},
        {StepKind::Restore, std::nullopt, "履歴から戻す"},
        {StepKind::Save, std::nullopt, "保存"},
        {StepKind::FlipLeftRight, std::nullopt, "左右反転"},
        {StepKind::FlipTopBottom, std::nullopt, "上下反転"},
        {StepKind::RotateRight, std::nullopt, "右へ90度回転"},
        {StepKind::RotateLeft, std::nullopt, "左へ90度回転"},
        {StepKind::Rotate180, std::nullopt, "180度回転"},
        // Older versions kept no direction.
        {StepKind::Shift, std::nullopt, "ずらす"},
        {StepKind::ReplaceColour, std::nullopt, "色の置き換え"},
        {StepKind::ShiftUp, std::nullopt, "上へずらす"},
        {StepKind::ShiftDown, std::nullopt, "下へずらす"},
        {StepKind::ShiftLeft, std::nullopt, "左へずらす"},
        {StepKind::ShiftRight, std::nullopt, "右へずらす"},
        {StepKind::Move, std::nullopt, "移動"},
        {StepKind::Duplicate, std::nullopt, "複製"},
        {StepKind::Cut, std::nullopt, "切り取り"},
        {StepKind::Delete, std::nullopt, "削除"},
    };
    for (const Case& c : cases) {
        StepInfo info;
        info.kind = c.kind;
        info.tool = c.tool;
        // The names are UTF-8 bytes in the source, so they are decoded before comparing. The raw
        // bytes are printed on failure to tell which row of the table it was.
        EXPECT_EQ(stepName(info), QString::fromUtf8(c.name)) << c.name;
    }
}

TEST(HistoryWindow, IsANonModalWindowOfItsOwnBesideTheMainWindow)
{
    Shown s;
    s.pushSteps(0, 3);
    s.open();
    EXPECT_TRUE(s.window->isWindow());
    EXPECT_EQ(s.window->parentWidget(), &s.main);
    EXPECT_EQ(s.window->windowModality(), Qt::NonModal);
    // Strictly greater, so the two frames do not share even one column of pixels. Frames are
    // compared, not client areas, so title bars and borders count too.
    EXPECT_GT(s.window->frameGeometry().left(), s.main.frameGeometry().right());
    EXPECT_EQ(s.window->frameGeometry().top(), s.main.frameGeometry().top());
    EXPECT_EQ(s.window->windowTitle(), QStringLiteral("履歴"));
    // The &B makes Alt+B press the button, which the test of the ways to choose a step relies on.
    EXPECT_EQ(s.button()->text(), QStringLiteral("この時点に戻す(&B)"));
}

TEST(HistoryWindow, ListsEveryStepNewestFirstWithItsNameTimeAndSpokenName)
{
    Shown s;
    const struct {
        StepKind kind;
        std::optional<Tool> tool;
        int hour, minute, second;
        const char* name;
    } steps[] = {
        {StepKind::New, std::nullopt, 9, 0, 0, "新規作成"},
        {StepKind::Stroke, Tool::fillen, 9, 59, 59, "円(塗りつぶし)"},
        {StepKind::Paste, std::nullopt, 12, 3, 4, "貼り付け"},
        {StepKind::Stroke, Tool::dot, 12, 3, 5, "ペン"},
    };
    int n = 0;
    for (const auto& made : steps) {
        Step st = step(n++, made.kind, made.tool);
        // The 999 milliseconds check that times are cut to the second and not rounded: 9:59:59.999
        // must read 09:59:59, not 10:00:00.
        st.info.timeMs = localTime(made.hour, made.minute, made.second) + 999;
        s.history.push(st);
    }
    s.open();
    ASSERT_EQ(s.model()->rowCount(), 4);
    // Asking for the interface of the list itself lets the rows be read as its children, the way
    // assistive software reaches them.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.list());
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < 4; ++row) {
        // The steps were pushed oldest first and are listed newest first, so row 0 is steps[3] and
        // row 3 is steps[0].
        const auto& made = steps[3 - row];
        const QString time = QTime(made.hour, made.minute, made.second).toString(QStringLiteral("HH:mm:ss"));
        const QString name = QString::fromUtf8(made.name);
        SCOPED_TRACE(made.name);
        EXPECT_EQ(s.text(row, Qt::DisplayRole), name);
        EXPECT_EQ(s.text(row, HistoryModel::TimeRole), time);
        EXPECT_EQ(s.text(row, Qt::AccessibleTextRole), time + QLatin1Char(' ') + name);
        // What a screen reader reads for the row, through Qt's own
        // accessible list.
        QAccessibleInterface* cell = list->child(row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), time + QLatin1Char(' ') + name);
    }
    // The loop builds what it expects from the same pieces; this one is spelled out in full, so
    // the order, the space and the padded digits are fixed by a literal.
    EXPECT_EQ(s.text(0, Qt::AccessibleTextRole), QStringLiteral("12:03:05 ペン"));
}

TEST(HistoryWindow, EachRowShowsItsStepsImage)
{
    Shown s;
    s.pushSteps(0, 5);
    s.open();
    // Pushed in two goes, so rows come in at the top while pictures of the
    // older ones are kept: each must still show its own step.
    for (int row = 0; row < 5; ++row)
        (void)s.model()->index(row, 0).data(Qt::DecorationRole);
    // Three more steps move the old rows down by three: step 4 goes from row 0 to row 3. A picture
    // kept by row number would now appear beside the wrong step.
    s.pushSteps(5, 8);
    s.window->historyChanged();
    ASSERT_EQ(s.model()->rowCount(), 8);
    for (int row = 0; row < 8; ++row) {
        // Compared as images, since QImage compares pixel by pixel and QPixmap has no such
        // comparison. History counts from the newest too, so a row number is also its index there.
        const QImage shown = s.model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
        EXPECT_EQ(shown, HistoryModel::pictureOf(s.history.image(static_cast<std::size_t>(row))).toImage()) << row;
    }
}

TEST(HistoryWindow, AStepOfAnotherDaySaysWhichDay)
{
    const struct {
        int daysAgo;
        const char* shown; // the date part, from today's date
    } cases[] = {
        {0, ""}, {1, "yyyy-MM-dd "}, {40, "yyyy-MM-dd "}, {400, "yyyy-MM-dd "},
        {-1, "yyyy-MM-dd "}, // a clock set back since
    };
    Shown s;
    for (const auto& c : cases) {
        Step st = step(s.history.empty() ? 0 : static_cast<int>(s.history.size()));
        // Replaces the time step() gave, so every row has the same time of day and only the date
        // part can differ between them.
        st.info.timeMs = localTime(10, 54, 42, c.daysAgo);
        s.history.push(st);
    }
    s.open();
    ASSERT_EQ(s.model()->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        // Row 0 is the step pushed last, cases[4], dated tomorrow. The list goes by the order of
        // pushing and not by the times, so that step is on top because it came last.
        const auto& c = cases[4 - row];
        const QString date = QDate::currentDate().addDays(-c.daysAgo).toString(QString::fromUtf8(c.shown));
        const QString time = date + QStringLiteral("10:54:42");
        SCOPED_TRACE(c.daysAgo);
        EXPECT_EQ(s.text(row, HistoryModel::TimeRole), time);
        EXPECT_EQ(s.text(row, Qt::AccessibleTextRole), time + QStringLiteral(" ペン"));
    }
    // stepTime() is also called directly, with the date and time joined by hand, so the format
    // does not rest on the table's trailing spaces.
    EXPECT_EQ(stepTime(localTime(10, 54, 42, 1)),
        QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:54:42"));
}

// Sets one black and one transparent pixel, then looks for them at places worked out from the
// layout, first in the actual-size image and then in the doubled one.
TEST(HistoryWindow, PicturesShowTheImageAtActualSizeAndTwiceThat)
{
    recovery::Image image;
    image.fill(clWhite);
    image[0] = clBlack; // top-left
    image[33] = clOlive; // (1, 1), transparent
    const QImage picture = HistoryModel::pictureOf(image).toImage();
    // The picture's own layout: a framed actual-size image centred on the
    // left, a framed double-size one on the right.
    const QPoint small(1, 1 + 16);
    // The small image is 32 wide with a 1-pixel frame on each side, 34 in all; after a gap of 8
    // the large one's frame starts at x = 42 and its pixels at 43. The large one is 64 + 2 = 66
    // high, so the small one is (66 - 34) / 2 = 16 down, plus 1 for its frame.
    const QPoint large(34 + 8 + 1, 1);
    EXPECT_EQ(picture.size(), QSize(34 + 8 + 66, 66));
    EXPECT_EQ(picture.pixelColor(small), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(small + QPoint(2, 0)), QColor(Qt::white));
    // One image pixel covers a block of two by two in the large image, so all four points belong
    // to image[0].
    for (const QPoint& p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
        EXPECT_EQ(picture.pixelColor(large + p), QColor(Qt::black));
    // Pixel (1, 1) doubled starts at (2, 2). Transparent in the image, it must still be opaque in
    // the picture, because the checks are painted into it.
    EXPECT_EQ(picture.pixelColor(large + QPoint(2, 2)).alpha(), 255);
    // Olive never shows as olive: it is transparent, over checks.
    EXPECT_NE(picture.pixelColor(small + QPoint(1, 1)), QColor(128, 128, 0));
    EXPECT_NE(picture.pixelColor(large + QPoint(2, 2)), QColor(128, 128, 0));
}

TEST(HistoryWindow, FollowsTheHistoryAsStepsArePushedAndCleared)
{
    Shown s;
    s.pushSteps(0, 3);
    s.open();
    // The spies start after open(), so they count only what later calls to historyChanged() do to
    // the rows.
    QSignalSpy inserted(s.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(s.model(), &QAbstractItemModel::modelReset);
    EXPECT_EQ(s.selectedRow(), 0);

    // With the newest selected, the newest stays selected as steps come.
    s.pushSteps(3, 5);
    s.window->historyChanged();
    // Two steps arrive in one signal. Its arguments are the parent, the first row and the last
    // row, so the new rows are 0 to 1.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(s.model()->rowCount(), 5);
    EXPECT_EQ(s.selectedRow(), 0);

    // An older step picked stays picked as it moves down.
    s.select(3); // step 1
    // Rows 0 to 4 held steps 4 to 0, so row 3 was step 1. One more step on top moves it to row 4.
    s.pushSteps(5, 6);
    s.window->historyChanged();
    EXPECT_EQ(s.selectedRow(), 4);
    EXPECT_EQ(s.text(4, HistoryModel::TimeRole), stepTime(step(1).info.timeMs));
    // Nothing new: nothing moves.
    s.window->historyChanged();
    // Still two, one for each batch pushed so far: the call with nothing new must not signal at
    // all.
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(reset.size(), 0);

    // A new image starts a new history; the rows start afresh.
    s.history.clear();
    // The list had six rows and the history now has one. This must come as a reset, not as
    // removals, since the remaining row is a different step from any that was shown.
    s.history.push(step(0, StepKind::New));
    s.window->historyChanged();
    EXPECT_EQ(reset.size(), 1);
    ASSERT_EQ(s.model()->rowCount(), 1);
    EXPECT_EQ(s.text(0, Qt::DisplayRole), QStringLiteral("新規作成"));
    EXPECT_EQ(s.selectedRow(), 0);

    // So does one as long as the old one, which only looks like growth.
    s.history.clear();
    for (int n = 0; n < 3; ++n)
        s.history.push(step(n, StepKind::Open));
    // The count goes from one to three, which by itself could pass for two steps added. Only a
    // reset also replaces the old row, which would otherwise still read as a new image at the
    // bottom.
    s.window->historyChanged();
    EXPECT_EQ(reset.size(), 2);
    EXPECT_EQ(s.model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(s.text(row, Qt::DisplayRole), QStringLiteral("開く"));
}

TEST(HistoryWindow, StepsMergedAwayLeaveAtTheBottomAndTheNoteSaysFromWhen)
{
    // A budget this small is soon used up, so the history has to merge its oldest steps while the
    // loop below is still pushing.
    Shown s(4096);
    s.pushSteps(0, 3);
    s.open();
    QLabel* note = s.window->findChild<QLabel*>(QStringLiteral("mergedNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    s.select(2); // the oldest
    QSignalSpy reset(s.model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(s.model(), &QAbstractItemModel::rowsRemoved);
    for (int n = 3; n < 200; ++n) {
        s.history.push(step(n));
        // Called after every push, as while drawing, so each call can have both a row to add at
        // the top and rows to remove at the bottom. The count must agree every time, not just at
        // the end.
        s.window->historyChanged();
        ASSERT_EQ(s.model()->rowCount(), static_cast<int>(s.history.size()));
    }
    // Without any merging the checks below would prove nothing about it.
    ASSERT_GT(s.history.mergedSteps(), 0u);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_GT(removed.size(), 0);
    for (int row = 0; row < s.model()->rowCount(); ++row) {
        // Every remaining row is compared by time, which would show a row removed from the wrong
        // end or one too many.
        const StepInfo info = s.history.info(static_cast<std::size_t>(row));
        ASSERT_EQ(s.text(row, HistoryModel::TimeRole), stepTime(info.timeMs)) << row;
    }
    // The step picked went into the oldest one kept.
    EXPECT_EQ(s.selectedRow(), s.model()->rowCount() - 1);
    EXPECT_TRUE(note->isVisible());
    // The oldest step kept is the last index, size() - 1, and its time is where the note says the
    // history starts.
    const QString since = stepTime(s.history.info(s.history.size() - 1).timeMs);
    EXPECT_EQ(note->text(),
        since + QStringLiteral(" からの履歴です。\nそれ以前の ") + QString::number(s.history.mergedSteps()) +
            QStringLiteral(" 手順はまとめられました。"));

    // Clearing must also take the note away, and an empty history must leave no rows.
    s.history.clear();
    s.window->historyChanged();
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(s.model()->rowCount(), 0);
}

// Each case gets a fresh window with row 2 selected and chooses it in its own way. All must end in
// the same single restoreRequested carrying index 2.
TEST(HistoryWindow, DoubleClickReturnEnterAndTheButtonEachAskForTheChosenStep)
{
    struct Case {
        const char* name;
        std::function<void(Shown&)> choose;
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // The inner function copies the key and modifiers, because it runs long after the outer
        // call has returned.
        return [k, m](Shown& s) { QTest::keyClick(s.list(), k, m); };
    };
    const Case cases[] = {
        {"double-click",
            [](Shown& s) {
                // As a mouse sends it: a click, then the second press as a
                // double-click.
                const QPoint row = s.list()->visualRect(s.model()->index(2, 0)).center();
                // The click before the double-click must not ask for a restore by itself, or the
                // count below would be two.
                QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
                QTest::mouseDClick(s.list()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
            }},
        {"Return", key(Qt::Key_Return)},
        {"Enter", key(Qt::Key_Enter, Qt::KeypadModifier)},
        {"button", [](Shown& s) { QTest::mouseClick(s.button(), Qt::LeftButton); }},
        {"button's key",
            [](Shown& s) {
                // The key is sent to the list, not the button, so it works only as a shortcut of
                // the whole window.
                QTest::keyClick(s.list(), Qt::Key_B, Qt::AltModifier);
                // The button shows itself pressed for a moment, then clicks.
                EXPECT_TRUE(QTest::qWaitFor([&s] { return !s.button()->isDown(); }, 5000));
            }},
        {"Return on the button",
            [](Shown& s) {
                // With the focus off the list, Return must be handled by the button, and still ask
                // only once.
                s.button()->setFocus();
                QTest::keyClick(s.button(), Qt::Key_Return);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        s.pushSteps(0, 5);
        s.open();
        QTest::keyClick(s.list(), Qt::Key_Down);
        QTest::keyClick(s.list(), Qt::Key_Down);
        ASSERT_EQ(s.selectedRow(), 2);
        // Made after the rows are walked with the Down key, so a request sent by merely moving the
        // selection would not be mixed with the one under test.
        QSignalSpy restore(s.window.get(), &HistoryWindow::restoreRequested);
        c.choose(s);
        EXPECT_EQ(restore.size(), 1);
        // A count of zero has already failed above; reading the first entry of an empty spy would
        // stop the program instead of going on to the next case.
        if (!restore.isEmpty()) {
            EXPECT_EQ(restore[0][0].value<std::size_t>(), 2u);
        }
        EXPECT_TRUE(s.window->isVisible());
    }
}

TEST(HistoryWindow, AStepBroughtBackIsChosenAndShownAtTheTop)
{
    Shown s;
    s.pushSteps(0, 100);
    s.open();
    // As the main window does: the step comes back as a new one, and the
    // window is told.
    QObject::connect(s.window.get(), &HistoryWindow::restoreRequested, [&s](std::size_t index) {
        // The image is taken before the push, as the push moves every older step down by one: what
        // was index 80 is 81 afterwards.
        Step restored{{}, s.history.image(index)};
        restored.info.kind = StepKind::Restore;
        restored.info.timeMs = localTime(13, 0, 0);
        s.history.push(restored);
        s.window->historyChanged();
    });
    const auto shown = [&s](int row) {
        // The whole row has to be inside the viewport; a row cut off at the edge does not count as
        // shown.
        return s.list()->viewport()->rect().contains(s.list()->visualRect(s.model()->index(row, 0)));
    };
    s.select(80);
    s.list()->scrollTo(s.model()->index(80, 0));
    // Row 0 must be out of sight first, or finding it in view afterwards would not show that the
    // list scrolled.
    ASSERT_FALSE(shown(0));
    QTest::mouseClick(s.button(), Qt::LeftButton);

    ASSERT_EQ(s.model()->rowCount(), 101);
    EXPECT_EQ(s.text(0, Qt::DisplayRole), QStringLiteral("履歴から戻す"));
    EXPECT_EQ(s.selectedRow(), 0);
    EXPECT_TRUE(shown(0));
    // The current row is separate from the selected one. If it had stayed with the old step, the
    // next arrow key would jump back down there.
    EXPECT_EQ(s.list()->currentIndex().row(), 0) << "the keyboard goes on from it";

    // Any other step leaves an older step picked as it was.
    s.select(50);
    // This step is pushed without a restore request, so the selection follows its step from row 50
    // to 51 and does not go to the top.
    s.pushSteps(100, 101);
    s.window->historyChanged();
    EXPECT_EQ(s.selectedRow(), 51);
}

TEST(HistoryWindow, OpensWithSixteenRowsOrAsManyAsTheScreenHasRoomFor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The sizes checked below depend on the screens the test is run with, so a run set up
    // otherwise stops here.
    ASSERT_EQ(screens.size(), 2) << "the screens of history_window_screens.json";
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        // The main window near the screen's foot: the history window still
        // opens within the screen.
        for (const int mainTop : {40, screen->availableGeometry().height() - 200}) {
            SCOPED_TRACE(mainTop);
            Shown s;
            s.pushSteps(0, 40);
            s.main.setScreen(screen);
            // Done by hand because open() would put main at a fixed place; here it has to stand on
            // each screen in turn, high and low.
            s.window = std::make_unique<HistoryWindow>(s.history, &s.main);
            s.main.setGeometry(QRect(screen->geometry().topLeft() + QPoint(40, mainTop), QSize(200, 150)));
            s.main.show();
            s.window->show();
            const QRect room = screen->availableGeometry();
            const QRect frame = s.window->frameGeometry();
            EXPECT_TRUE(room.contains(frame)) << frame.top() << " " << frame.bottom();
            // And room for a window manager's title bar.
            EXPECT_LE(frame.top() + s.window->height() + 40, room.bottom() + 1);
            const int rowHeight = s.list()->visualRect(s.model()->index(0, 0)).height();
            const int viewport = s.list()->viewport()->height();
            // A remainder would mean a row cut off at the bottom of the list.
            EXPECT_EQ(viewport % rowHeight, 0) << "whole rows only";
            const int rows = viewport / rowHeight;
            if (room.height() >= 1440) {
                EXPECT_EQ(rows, 16);
            } else {
                EXPECT_GE(rows, 8);
                // The window's height without the viewport is everything around the list. With one
                // more row and 40 for a title bar it must exceed the room. If the surroundings
                // took 100 and a row 70, a room of 800 would give 9 rows: 100 + 630 + 40 = 770
                // fits, and 10 rows need 840.
                EXPECT_GT(s.window->height() - viewport + (rows + 1) * rowHeight + 40, room.height())
                    << "a row more would have fitted";
            }
        }
    }
}

TEST(HistoryWindow, KeyboardStartsOnTheNewestStepAndEscapeCloses)
{
    Shown s;
    s.pushSteps(0, 4);
    s.open();
    // No click or Tab comes before this, so the list must take the focus by itself when the window
    // opens.
    EXPECT_EQ(QApplication::focusWidget(), s.list());
    EXPECT_EQ(s.selectedRow(), 0);
    QTest::keyClick(s.list(), Qt::Key_End);
    EXPECT_EQ(s.selectedRow(), 3);
    QTest::keyClick(s.list(), Qt::Key_Up);
    EXPECT_EQ(s.selectedRow(), 2);
    QSignalSpy restore(s.window.get(), &HistoryWindow::restoreRequested);
    QTest::keyClick(s.list(), Qt::Key_Escape);
    EXPECT_FALSE(s.window->isVisible());
    // Leaving with Escape while a step is selected must close the window without asking for that
    // step.
    EXPECT_TRUE(restore.isEmpty());
}

TEST(HistoryWindow, TheButtonWaitsForAStepToBeSelected)
{
    Shown s;
    s.open();
    EXPECT_FALSE(s.button()->isEnabled());
    QSignalSpy restore(s.window.get(), &HistoryWindow::restoreRequested);
    // With no rows there is nothing to choose, and Return must not send a request with a made-up
    // index.
    QTest::keyClick(s.list(), Qt::Key_Return);
    EXPECT_TRUE(restore.isEmpty());

    s.pushSteps(0, 2);
    s.window->historyChanged();
    // The first steps to reach an empty list select the newest, which is what enables the button
    // here; no row was picked by hand.
    EXPECT_TRUE(s.button()->isEnabled());
    s.list()->clearSelection();
    EXPECT_FALSE(s.button()->isEnabled());
    s.select(1);
    EXPECT_TRUE(s.button()->isEnabled());
}

TEST(HistoryWindow, TenThousandStepsDrawPicturesOnlyForTheRowsShown)
{
    Shown s;
    s.pushSteps(0, 10'000);
    s.open();
    QApplication::processEvents();
    EXPECT_EQ(s.model()->rowCount(), 10'000);
    // picturesDrawn() is a running total, so the limits below grow as the test goes on: 50 on
    // opening, 100 after the jump to the end, 150 after ten more steps.
    const std::size_t shownFirst = s.historyModel().picturesDrawn();
    EXPECT_GT(shownFirst, 0u);
    EXPECT_LT(shownFirst, 50u);

    QScrollBar* bar = s.list()->verticalScrollBar();
    // Jumps straight to the oldest steps. The thousands of rows passed over must not be drawn on
    // the way.
    bar->setValue(bar->maximum());
    s.list()->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_LT(s.historyModel().picturesDrawn(), 100u);
    // The pictures kept have a limit of their own, so memory does not grow with the number of rows
    // visited.
    EXPECT_LE(s.historyModel().picturesKept(), 64);

    // Steps pushed while drawing add rows, not pictures of every row.
    for (int n = 10'000; n < 10'010; ++n) {
        s.history.push(step(n));
        // Called for every step, as while drawing, so a list that drew all its pictures again on
        // each change would go far past the limit.
        s.window->historyChanged();
    }
    QApplication::processEvents();
    EXPECT_EQ(s.model()->rowCount(), 10'010);
    EXPECT_LT(s.historyModel().picturesDrawn(), 150u);
}

} // namespace
} // namespace tesmora
