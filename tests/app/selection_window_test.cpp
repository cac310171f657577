// The selection in the window, driven by real mouse and key events: each
// gesture is one step with its name in the history, Undo goes back to before
// the lift, every command puts a floating piece down first, the clipboard
// brings pieces in at their size, the tools draw inside the selection, its
// outline is on screen only, and a run that dies while a piece floats leaves
// in its journal the image it showed.
#include "../recovery/recovery_test_support.h"
#include "app/history/history_model.h"
#include "core/qt/qt_colour.h"
#include "recovery/journal_reader.h"
#include "tests/support/form_driver.h"
#include "tests/support/selection_pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {
namespace {

using recovery::testing::TempFolder;
using testing::clYellow;
using testing::colours;
using testing::FormDriver;

using Rows = std::vector<std::string_view>;
using Pixels = std::vector<Colour>;

Pixels pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

// A red eye with a white glint and a blue block a little to its right: a
// piece dragged from the eye passes over the block on its way.
const Rows kScene{
    "............",
    ".rr..bb.....",
    ".rw..bb.....",
    "............",
};
constexpr int kSceneWidth = 12;
constexpr int kSceneHeight = 4;

std::string shown(const Surface& image) { return colours(image, {0, 0}, kSceneWidth, kSceneHeight); }

std::string rowsOf(const Rows& rows)
{
    std::string out;
    for (const std::string_view row : rows) {
        out += '\n';
        out += row;
    }
    return out;
}

QImage qImageOfRows(const Rows& rows, int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    Surface s(width, height, clOlive);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x)
            s.SetPixel(x, y, testing::colourOf(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
    return qImageOf<toQRgb>(s.pixels(), width, height, format);
}

// The picture opened from a file, as a person starts: one Open step, with
// the checkpoint there.
std::string openScene(FormDriver& d, const TempFolder& temp, const Rows& rows = kScene)
{
    const std::string path = (temp.path() / "scene.bmp").string();
    EXPECT_TRUE(qImageOfRows(rows, kImageSize, kImageSize).save(QString::fromStdString(path), "BMP"));
    d.form->openAtStart(path);
    EXPECT_EQ(
        colours(d.image(), {0, 0}, static_cast<int>(rows.front().size()), static_cast<int>(rows.size())), rowsOf(rows));
    return path;
}

// A key to the window's focus, the magnified view, with the window active
// so that its shortcuts answer, as a person's key would.
void key(FormDriver& d, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!d.form->isActiveWindow()) {
        d.form->activateWindow();
        (void)QTest::qWaitForWindowActive(d.form.get());
    }
    if (d.form->focusWidget() != d.form->Image2)
        d.form->Image2->setFocus();
    QTest::keyClick(d.form->focusWidget(), k, modifiers);
}

// A drag on the magnified view from one image pixel through others, with
// the keys held at the press.
void drag(FormDriver& d, Point from, std::vector<Point> through, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(d.form->Image2, button, modifiers, FormDriver::pixel(from.x, from.y));
    d.held = button;
    for (const Point p : through) {
        d.moveTo(FormDriver::pixel(p.x, p.y));
    }
    const Point last = through.empty() ? from : through.back();
    QTest::mouseRelease(d.form->Image2, button, modifiers, FormDriver::pixel(last.x, last.y));
    d.held = Qt::NoButton;
}

void selectBox(FormDriver& d, Point from, Point to)
{
    d.selectTool(d.form->rectsel);
    drag(d, from, {to});
}

// A picture on the clipboard as another program puts it there: a PNG alone.
void offerPng(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

// A 12 x 12 yellow frame whose inside is transparent.
QImage yellowFrame()
{
    QImage frame(12, 12, QImage::Format_ARGB32);
    frame.fill(qRgba(0, 0, 0, 0));
    for (int i = 0; i < 12; ++i) {
        for (const auto& [x, y] : {std::pair{i, 0}, {i, 11}, {0, i}, {11, i}})
            frame.setPixel(x, y, qRgba(255, 255, 0, 255));
    }
    return frame;
}

std::vector<StepKind> kindsOldestFirst(const recovery::History& history)
{
    std::vector<StepKind> kinds;
    for (std::size_t i = history.size(); i-- > 0;)
        kinds.push_back(history.info(i).kind);
    return kinds;
}

Surface surfaceOf(const recovery::Image& image)
{
    Surface s(kImageSize, kImageSize);
    s.assignPixels(image);
    return s;
}

// ------------------------------------------------------------ one gesture, one step

struct GestureCase {
    const char* what;
    StepKind kind;
    const char* historyName;
    std::function<void(FormDriver&)> act;
    Rows after;
    // Whether the piece still floats when the gesture is over.
    bool floats;
};

const GestureCase kGestures[] = {
    {"a drag from inside the selection moves its pixels, passing over the blue block", StepKind::Move, "移動",
        [](FormDriver& d) {
            selectBox(d, {1, 1}, {2, 2});
            drag(d, {1, 1}, {{3, 1}, {5, 1}, {7, 1}});
        },
        {
            "............",
            ".....bbrr...",
            ".....bbrw...",
            "............",
        },
        true},
    {"the same drag with Ctrl at the press copies them", StepKind::Duplicate, "複製",
        [](FormDriver& d) {
            selectBox(d, {1, 1}, {2, 2});
            drag(d, {2, 2}, {{4, 2}, {6, 2}, {8, 2}}, Qt::ControlModifier);
        },
        {
            "............",
            ".rr..bbrr...",
            ".rw..bbrw...",
            "............",
        },
        true},
    {"Ctrl+X cuts them", StepKind::Cut, "切り取り",
        [](FormDriver& d) {
            selectBox(d, {1, 1}, {2, 2});
            key(d, Qt::Key_X, Qt::ControlModifier);
        },
        {
            "............",
            ".....bb.....",
            ".....bb.....",
            "............",
        },
        false},
    {"Delete makes them transparent", StepKind::Delete, "削除",
        [](FormDriver& d) {
            selectBox(d, {1, 1}, {5, 1}); // the top row of the eye and of the block
            key(d, Qt::Key_Delete);
        },
        {
            "............",
            "......b.....",
            ".rw..bb.....",
            "............",
        },
        false},
    {"Ctrl+V brings another program's 12 x 12 picture in at the top-left, its transparent inside see-through",
        StepKind::Paste, "貼り付け",
        [](FormDriver& d) {
            offerPng(yellowFrame());
            key(d, Qt::Key_V, Qt::ControlModifier);
        },
        {
            "yyyyyyyyyyyy",
            "yrr..bb....y",
            "yrw..bb....y",
            "y..........y",
        },
        true},
    {"左右反転 with a selection flips its pixels about their own centre", StepKind::FlipLeftRight, "左右反転",
        [](FormDriver& d) {
            selectBox(d, {1, 1}, {2, 2});
            d.form->FlipH1->trigger();
        },
        {
            "............",
            ".rr..bb.....",
            ".wr..bb.....",
            "............",
        },
        true},
};

TEST(SelectionSteps, EachGestureIsOneStepWithItsNameThatUndoTakesBackAndRedoBringsAgain)
{
    for (const GestureCase& c : kGestures) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        recovery::JournalFolder folder = recovery::testing::openFolder(temp);
        {
            FormDriver d;
            ASSERT_TRUE(d.form->startJournal(&folder));
            openScene(d, temp);
            const std::size_t steps = d.form->history().size();

            c.act(d);

            EXPECT_EQ(shown(d.image()), rowsOf(c.after));
            EXPECT_EQ(d.form->document().floating(), c.floats);
            ASSERT_EQ(d.form->history().size(), steps + 1) << "one step; selecting is none";
            EXPECT_EQ(d.form->history().info(0).kind, c.kind);
            EXPECT_EQ(stepName(d.form->history().info(0)), QString::fromUtf8(c.historyName));
            EXPECT_TRUE(d.form->document().modified());
            EXPECT_TRUE(d.form->windowTitle().endsWith(QStringLiteral("scene.bmp")));

            // A floating piece goes back whole, to before it was lifted.
            key(d, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(shown(d.image()), rowsOf(kScene)) << "Undo goes back to the image before the step";
            EXPECT_FALSE(d.form->document().floating());
            key(d, Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(shown(d.image()), rowsOf(c.after)) << "Redo brings it again";
            EXPECT_EQ(d.form->history().info(0).kind, StepKind::Redo);
            d.form->hide();
        }
        // The run ended without closing: its journal reads back with every
        // step, the new kinds included.
        const std::vector<recovery::JournalSummary> left = recovery::findAbandoned(folder);
        ASSERT_EQ(left.size(), 1u);
        const std::optional<recovery::History> journal = recovery::loadJournal(folder, left[0].name);
        ASSERT_TRUE(journal);
        EXPECT_EQ(kindsOldestFirst(*journal),
            (std::vector<StepKind>{StepKind::New, StepKind::Open, c.kind, StepKind::Undo, StepKind::Redo}));
        EXPECT_EQ(stepName(journal->info(2)), QString::fromUtf8(c.historyName));
        EXPECT_EQ(shown(surfaceOf(journal->image(2))), rowsOf(c.after));
    }
}

TEST(SelectionSteps, APieceDraggedTwiceAndNudgedGoesBackWholeWithOneUndo)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);
    selectBox(d, {1, 1}, {2, 2});
    // Onto the blue block, on past it, and a key further: the block is
    // never damaged by what passed over it.
    drag(d, {1, 1}, {{5, 1}});
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            "............",
            ".....rr.....",
            ".....rw.....",
            "............",
        }));
    drag(d, {6, 2}, {{8, 2}, {9, 2}});
    key(d, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            "............",
            ".....bb.....",
            ".....bb.rr..",
            "........rw..",
        }));
    EXPECT_TRUE(d.form->document().floating());
    EXPECT_EQ(d.form->history().info(0).kind, StepKind::Move);
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({8, 2}, {9, 3}));

    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene));
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({1, 1}, {2, 2})) << "the selection as it was";
    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene)) << "a second Undo goes no further";
}

TEST(SelectionSteps, APieceDraggedPastTheEdgeAndBackLosesNothingWhileItFloats)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);
    selectBox(d, {1, 1}, {2, 2});
    // Wholly outside the image and back to half of it: the view keeps the
    // pointer while the button is held.
    drag(d, {2, 1}, {{0, 1}, {-2, 1}, {0, 1}});
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            "............",
            "r....bb.....",
            "w....bb.....",
            "............",
        }));
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({0, 1}, {0, 2}));
    // Undo and the other commands wait while the button is held.
    QTest::mousePress(d.form->Image2, Qt::LeftButton, {}, FormDriver::pixel(0, 1));
    d.held = Qt::LeftButton;
    d.moveTo(FormDriver::pixel(2, 1));
    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(d.form->document().floating());
    d.moveTo(FormDriver::pixel(6, 2));
    d.release(FormDriver::pixel(6, 2));
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            "............",
            ".....bb.....",
            ".....rr.....",
            ".....rw.....",
        }))
        << "the column that was outside the image comes back";
    EXPECT_EQ(d.form->history().info(0).kind, StepKind::Move);
    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene));
}

TEST(SelectionSteps, ASelectionIsMadeAddedToAndTakenAwayFromWithTheModifierKeysAndTheRightButton)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp,
        {
            "..........",
            ".rr..bb...",
            ".rw..bb.r.",
            "..........",
        });
    struct Case {
        const char* what;
        QToolButton* TForm1::* tool;
        Point from;
        Point to;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButton button;
        Rows marks;
    };
    const Case cases[] = {
        {"a drag with 範囲選択", &TForm1::rectsel, {1, 1}, {2, 2}, Qt::NoModifier, Qt::LeftButton,
            {"..........", ".xx.......", ".xx.......", ".........."}},
        {"Shift adds a rectangle", &TForm1::rectsel, {5, 1}, {6, 1}, Qt::ShiftModifier, Qt::LeftButton,
            {"..........", ".xx..xx...", ".xx.......", ".........."}},
        {"the right button takes one away", &TForm1::rectsel, {2, 0}, {5, 1}, Qt::NoModifier, Qt::RightButton,
            {"..........", ".x....x...", ".xx.......", ".........."}},
        {"a click with 色で選択: the connected red", &TForm1::colorsel, {1, 1}, {1, 1}, Qt::NoModifier, Qt::LeftButton,
            {"..........", ".xx.......", ".x........", ".........."}},
        {"Shift: that colour everywhere", &TForm1::colorsel, {1, 1}, {1, 1}, Qt::ShiftModifier, Qt::LeftButton,
            {"..........", ".xx.......", ".x......x.", ".........."}},
        {"Ctrl adds a colour", &TForm1::colorsel, {5, 2}, {5, 2}, Qt::ControlModifier, Qt::LeftButton,
            {"..........", ".xx..xx...", ".x...xx.x.", ".........."}},
        {"the right button takes one away", &TForm1::colorsel, {8, 2}, {8, 2}, Qt::NoModifier, Qt::RightButton,
            {"..........", ".xx..xx...", ".x...xx...", ".........."}},
    };
    const std::size_t steps = d.form->history().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.selectTool(d.form.get()->*c.tool);
        drag(d, c.from, {c.to}, c.modifiers, c.button);
        EXPECT_EQ(testing::marks(d.form->document().selection(), {0, 0}, 10, 4), rowsOf(c.marks));
        EXPECT_FALSE(d.form->document().floating());
    }
    EXPECT_EQ(d.form->history().size(), steps) << "selecting changes no pixel and is no step";
    EXPECT_FALSE(d.form->document().modified());
}

// ------------------------------------------------------------ a piece put down first

struct PutDownCase {
    const char* what;
    // Runs the command; the temporary folder holds the scene's file.
    std::function<void(FormDriver&, const TempFolder&)> command;
    // Checks what the command made of the image with the piece in it.
    std::function<void(FormDriver&, const TempFolder&)> check;
};

const Rows kPieceOnTheBlock{
    "............",
    ".....rr.....",
    ".....rw.....",
    "............",
};

std::string fileRows(const QString& path)
{
    const QImage file(path);
    Surface s(kImageSize, kImageSize);
    EXPECT_EQ(file.size(), QSize(kImageSize, kImageSize)) << path.toStdString();
    if (file.size() != QSize(kImageSize, kImageSize))
        return {};
    // Export writes olive as transparent.
    for (int y = 0; y < kImageSize; ++y)
        for (int x = 0; x < kImageSize; ++x)
            s.SetPixel(x, y, qAlpha(file.pixel(x, y)) < 128 ? clOlive : fromQRgb(file.pixel(x, y)));
    return shown(s);
}

const PutDownCase kPutDown[] = {
    {"a click on a tool button", [](FormDriver& d, const TempFolder&) { d.selectTool(d.form->dot); },
        [](FormDriver& d, const TempFolder&) { EXPECT_EQ(d.form->currentTool(), Tool::dot); }},
    {"Save", [](FormDriver& d, const TempFolder&) { key(d, Qt::Key_S, Qt::ControlModifier); },
        [](FormDriver& d, const TempFolder& temp) {
            EXPECT_FALSE(d.form->document().modified());
            EXPECT_EQ(fileRows(QString::fromStdString((temp.path() / "scene.bmp").string())), rowsOf(kPieceOnTheBlock));
        }},
    {"Export",
        [](FormDriver& d, const TempFolder& temp) {
            d.dialogs.exportFiles.push_back(ChosenFile{QString::fromStdString((temp.path() / "out.png").string()), 0});
            d.form->Export1->trigger();
        },
        [](FormDriver&, const TempFolder& temp) {
            EXPECT_EQ(fileRows(QString::fromStdString((temp.path() / "out.png").string())), rowsOf(kPieceOnTheBlock));
        }},
    {"Copy", [](FormDriver& d, const TempFolder&) { key(d, Qt::Key_C, Qt::ControlModifier); },
        [](FormDriver&, const TempFolder&) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->data(QStringLiteral("application/x-tesmora-place")), QByteArray("5,1"));
            const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
            ASSERT_EQ(copied.size(), QSize(2, 2)) << "the piece alone";
            EXPECT_EQ(copied.pixel(1, 1), qRgba(255, 255, 255, 255));
        }},
    {"履歴", [](FormDriver& d, const TempFolder&) { d.form->History1->trigger(); },
        [](FormDriver&, const TempFolder&) {}},
    {"ﾊﾟﾚｯﾄ", [](FormDriver& d, const TempFolder&) { d.form->Palette1->trigger(); },
        [](FormDriver&, const TempFolder&) {}},
    {"左右対称", [](FormDriver& d, const TempFolder&) { d.form->MirrorH1->trigger(); },
        [](FormDriver&, const TempFolder&) {}},
    {"バージョン情報", [](FormDriver& d, const TempFolder&) { d.form->About1->trigger(); },
        [](FormDriver&, const TempFolder&) {}},
    {"closing the window, answered ｷｬﾝｾﾙ",
        [](FormDriver& d, const TempFolder&) {
            d.dialogs.closeAnswers.push_back(YesNoCancel::Cancel);
            d.form->close();
        },
        [](FormDriver& d, const TempFolder&) {
            EXPECT_TRUE(d.form->isVisible());
            EXPECT_EQ(d.dialogs.kinds(), QList{testing::ScriptedDialogs::Kind::YesNoCancelQuestion});
        }},
};

TEST(SelectionSteps, EveryCommandPutsAFloatingPieceDownFirst)
{
    for (const PutDownCase& c : kPutDown) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        FormDriver d;
        openScene(d, temp);
        selectBox(d, {1, 1}, {2, 2});
        drag(d, {1, 1}, {{5, 1}}); // right onto the blue block
        ASSERT_TRUE(d.form->document().floating());
        ASSERT_EQ(shown(d.image()), rowsOf(kPieceOnTheBlock));

        c.command(d, temp);

        EXPECT_FALSE(d.form->document().floating());
        EXPECT_EQ(shown(d.image()), rowsOf(kPieceOnTheBlock)) << "putting down changes nothing on screen";
        EXPECT_EQ(d.form->document().selection(), Selection::rectangle({5, 1}, {6, 2})) << "the piece stays selected";
        c.check(d, temp);
        // Put down, the piece is part of the image: lifted again, it leaves
        // a transparent place where the block was, and a new step.
        d.selectTool(d.form->rectsel);
        const std::size_t steps = d.form->history().size();
        drag(d, {5, 1}, {{8, 1}});
        EXPECT_EQ(shown(d.image()),
            rowsOf({
                "............",
                "........rr..",
                "........rw..",
                "............",
            }));
        EXPECT_EQ(d.form->history().size(), steps + 1);
        key(d, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(shown(d.image()), rowsOf(kPieceOnTheBlock)) << "Undo goes back to where it was put down";
    }
}

TEST(SelectionSteps, ReturnPutsThePieceDownAndEscapeEndsTheSelection)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);
    selectBox(d, {1, 1}, {2, 2});
    drag(d, {1, 1}, {{5, 1}});
    const std::size_t steps = d.form->history().size();
    key(d, Qt::Key_Return);
    EXPECT_FALSE(d.form->document().floating());
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({5, 1}, {6, 2}));
    EXPECT_EQ(shown(d.image()), rowsOf(kPieceOnTheBlock));
    EXPECT_EQ(d.form->history().size(), steps) << "the step was kept at the release";

    drag(d, {5, 1}, {{5, 0}});
    EXPECT_TRUE(d.form->document().floating());
    key(d, Qt::Key_Escape);
    EXPECT_FALSE(d.form->document().floating());
    EXPECT_TRUE(d.form->document().selection().empty());
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            ".....rr.....",
            ".....rw.....",
            "............",
            "............",
        }));
}

// ------------------------------------------------------------ the clipboard

TEST(SelectionClipboard, PicturesComeInAtTheirSizeFloatingAndSelectedAndOurOwnCopyInItsPlace)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);

    // Another program's 12 x 12 picture: at its size, at the top-left.
    offerPng(yellowFrame());
    key(d, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(d.form->document().floating());
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({0, 0}, {11, 11}));
    EXPECT_EQ(d.form->Image2->accessibleDescription(), QStringLiteral("選択 0,0 – 11,11"));
    EXPECT_EQ(d.image().GetPixel(11, 11), clYellow);
    EXPECT_EQ(d.image().GetPixel(12, 12), clOlive);
    // It floats over the scene, which Undo gives back whole.
    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene));

    // A 64 x 64 picture is fitted over the whole image.
    QImage big(64, 64, QImage::Format_RGB32);
    big.fill(qRgb(0, 0, 255));
    offerPng(big);
    key(d, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(d.form->document().floating());
    EXPECT_TRUE(d.form->document().selection().isAll());
    EXPECT_EQ(d.form->Image2->accessibleDescription(), QStringLiteral("選択 0,0 – 31,31"));
    EXPECT_EQ(d.image().GetPixel(0, 0), clBlue);
    EXPECT_EQ(d.image().GetPixel(31, 31), clBlue);
    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene));

    // Our own copy of the eye comes back where it was copied from, over
    // whatever is there now.
    selectBox(d, {1, 1}, {2, 2});
    key(d, Qt::Key_C, Qt::ControlModifier);
    key(d, Qt::Key_Delete);
    key(d, Qt::Key_A, Qt::ControlModifier); // the place it lay is no longer selected on its own
    key(d, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene));
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({1, 1}, {2, 2}));
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("貼り付け"));
}

// Pasted with a drawing tool chosen, the picture can be dragged at once: the
// paste chooses 範囲選択 without putting it down, and what it lay over comes
// back as it moves on.
TEST(SelectionClipboard, APastedPictureIsDraggedAwayWithTheImageUnderItWhole)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);
    d.selectTool(d.form->line);
    offerPng(qImageOfRows({"yyy", "yyy"}, 3, 2));
    key(d, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d.form->currentTool(), Tool::rectsel);
    EXPECT_TRUE(d.form->document().floating());
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            "yyy.........",
            "yyy..bb.....",
            ".rw..bb.....",
            "............",
        }));
    drag(d, {1, 0}, {{5, 2}, {9, 2}});
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            "............",
            ".rr..bb.....",
            ".rw..bb.yyy.",
            "........yyy.",
        }))
        << "the eye under the paste is whole";
    ASSERT_EQ(kindsOldestFirst(d.form->history()), (std::vector<StepKind>{StepKind::Open, StepKind::Paste}));
    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene));
}

// A piece pushed wholly off the image selects nothing there, but it still
// floats, and Ctrl + arrows bring it back.
TEST(SelectionKeys, APieceNudgedOffTheImageComesBack)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);
    selectBox(d, {1, 1}, {2, 2});
    // The view pixel of image pixel -5 lies in image pixel -4: five to the left.
    drag(d, {1, 1}, {{0, 1}, {-5, 1}});
    EXPECT_TRUE(d.form->document().selection().empty());
    EXPECT_TRUE(d.form->document().floating());
    for (int i = 0; i < 5; ++i)
        key(d, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene));
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({1, 1}, {2, 2}));
}

// The keyboard cursor's place and the selection are read together, so an
// arrow does not make a keyboard user lose the selection.
TEST(SelectionKeys, TheCursorsPlaceIsReadWithTheSelection)
{
    FormDriver d;
    selectBox(d, {4, 4}, {7, 7});
    // The first arrow shows the cursor where it was.
    key(d, Qt::Key_Right);
    EXPECT_EQ(d.form->Image2->accessibleDescription(), QStringLiteral("X:0,Y:0 選択 4,4 – 7,7"));
    key(d, Qt::Key_D, Qt::ControlModifier);
    key(d, Qt::Key_Right);
    EXPECT_EQ(d.form->Image2->accessibleDescription(), QStringLiteral("X:1,Y:0"));
}

// ------------------------------------------------------------ drawing inside the selection

TEST(SelectionDrawing, ALineAcrossTheSelectionsEdgeDrawsOnlyInsideAndItsPreviewLeavesNoTrace)
{
    FormDriver d;
    selectBox(d, {4, 4}, {9, 9});
    d.selectTool(d.form->line);
    d.press(FormDriver::pixel(0, 6));
    d.moveTo(FormDriver::pixel(15, 3));
    d.moveTo(FormDriver::pixel(15, 6));
    // The preview shows inside the selection alone, and what it left
    // behind at the earlier place is gone.
    std::string preview = colours(d.image(), {0, 0}, 16, 12);
    const std::size_t row6 = 6 * 17 + 1;
    EXPECT_EQ(preview.substr(row6 + 4, 6).find('.'), std::string::npos) << preview;
    preview.replace(row6 + 4, 6, "......");
    EXPECT_EQ(preview, std::string(colours(Surface(16, 12, clOlive), {0, 0}, 16, 12)));
    d.release(FormDriver::pixel(15, 6));
    EXPECT_EQ(colours(d.image(), {0, 5}, 16, 3),
        rowsOf({
            "................",
            "....######......",
            "................",
        }));
    EXPECT_EQ(d.form->history().size(), 2u) << "one stroke";
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("ライン"));

    // Replacing a colour reaches only the selected pixels too.
    d.selectTool(d.form->flood);
    QTest::mouseClick(d.form->Image2, Qt::LeftButton, Qt::ShiftModifier, FormDriver::pixel(5, 5));
    EXPECT_EQ(colours(d.image(), {2, 2}, 10, 10),
        rowsOf({
            "..........",
            "..........",
            "..######..",
            "..######..",
            "..######..",
            "..######..",
            "..######..",
            "..######..",
            "..........",
            "..........",
        }));
    EXPECT_EQ(d.image().GetPixel(31, 31), clOlive);
    EXPECT_EQ(stepName(d.form->history().info(0)), QStringLiteral("色の置き換え"));
}

// ------------------------------------------------------------ on screen only

// Whether the view pixels along a grid line include the outline's white.
bool hasWhite(const QImage& view, QPoint from, QPoint step, int count)
{
    for (int i = 0; i < count; ++i)
        if (view.pixel(from + i * step) == qRgb(255, 255, 255))
            return true;
    return false;
}

TEST(SelectionOutline, ShowsOnTheMagnifiedViewAloneAndFollowsAFloatingPiece)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);
    const Surface image = d.form->surfaces().Image1;
    const Surface magnified = d.form->surfaces().Image2;
    const QImage actualSize = d.form->Image1->grab().toImage();
    const QImage viewBefore = d.form->Image2->grab().toImage();
    ASSERT_FALSE(hasWhite(viewBefore, {8, 8}, {1, 0}, 17)) << "the grid line, black before";

    selectBox(d, {1, 1}, {2, 2});
    const QImage view = d.form->Image2->grab().toImage();
    // Dashes on the four grid lines around the eye: the top and bottom
    // along rows 8 and 24, the sides along columns 8 and 24.
    EXPECT_TRUE(hasWhite(view, {8, 8}, {1, 0}, 17));
    EXPECT_TRUE(hasWhite(view, {8, 24}, {1, 0}, 17));
    EXPECT_TRUE(hasWhite(view, {8, 8}, {0, 1}, 17));
    EXPECT_TRUE(hasWhite(view, {24, 8}, {0, 1}, 17));
    EXPECT_FALSE(hasWhite(view, {40, 8}, {1, 0}, 17)) << "nowhere else";
    // Nothing of it is in the image, its surfaces or the actual-size view.
    EXPECT_EQ(pixelsOf(d.form->surfaces().Image1), pixelsOf(image));
    EXPECT_EQ(pixelsOf(d.form->surfaces().Image2), pixelsOf(magnified));
    EXPECT_EQ(d.form->Image1->grab().toImage(), actualSize);
    EXPECT_EQ(d.form->Image2->grab().toImage().copy(40, 40, 200, 200), viewBefore.copy(40, 40, 200, 200));

    // It goes with the piece.
    drag(d, {1, 1}, {{5, 2}});
    const QImage moved = d.form->Image2->grab().toImage();
    EXPECT_TRUE(hasWhite(moved, {40, 16}, {1, 0}, 17));
    EXPECT_FALSE(hasWhite(moved, {8, 8}, {0, 1}, 17)) << "the old place's outline is gone";
    EXPECT_EQ(d.form->Image1->grab().toImage(),
        qImageOf<toQRgb>(d.image().pixels(), kImageSize, kImageSize, d.form->Image1->grab().toImage().format()));

    key(d, Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(hasWhite(d.form->Image2->grab().toImage(), {40, 16}, {1, 0}, 17)) << "選択解除 takes it away";
}

TEST(SelectionOutline, AScreenReaderHearsTheSelectionsBox)
{
    FormDriver d;
    ImageView* view = d.form->Image2;
    d.selectTool(d.form->rectsel);
    d.press(FormDriver::pixel(3, 4));
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択 3,4 – 3,4"));
    d.moveTo(FormDriver::pixel(10, 6));
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択 3,4 – 10,6")) << "the box as it grows";
    d.release(FormDriver::pixel(10, 6));
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択 3,4 – 10,6"));
    drag(d, {3, 4}, {{4, 6}});
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択 4,6 – 11,8")) << "it follows the piece";
    key(d, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択 0,0 – 31,31"));
    key(d, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択解除"));
}

// ------------------------------------------------------------ the keyboard

TEST(SelectionKeys, SpaceAtTwoCornersSelectsSpaceWithTheColourToolSelectsAndCtrlArrowsNudge)
{
    TempFolder temp;
    FormDriver d;
    openScene(d, temp);
    ImageView* view = d.form->Image2;
    view->setFocus();
    key(d, Qt::Key_9);
    EXPECT_EQ(d.form->currentTool(), Tool::rectsel);
    key(d, Qt::Key_Right); // shows the cursor at (0, 0)
    key(d, Qt::Key_Right);
    key(d, Qt::Key_Down);
    ASSERT_EQ(view->keyCursor(), QPoint(1, 1));
    key(d, Qt::Key_Space);
    key(d, Qt::Key_Right);
    key(d, Qt::Key_Down);
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({1, 1}, {2, 2})) << "the box follows the arrows";
    key(d, Qt::Key_Space);
    EXPECT_FALSE(d.form->document().drawing());
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({1, 1}, {2, 2}));
    EXPECT_FALSE(d.form->document().floating()) << "Space inside the selection selects, it never drags";

    key(d, Qt::Key_0);
    EXPECT_EQ(d.form->currentTool(), Tool::colorsel);
    for (int i = 0; i < 4; ++i)
        key(d, Qt::Key_Right); // onto the blue block at (6, 2)
    key(d, Qt::Key_Space);
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({5, 1}, {6, 2}));
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択 5,1 – 6,2"));

    const std::size_t steps = d.form->history().size();
    key(d, Qt::Key_Right, Qt::ControlModifier);
    key(d, Qt::Key_Right, Qt::ControlModifier);
    key(d, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->keyCursor(), QPoint(6, 2)) << "Ctrl+arrows move the pixels, not the cursor";
    EXPECT_EQ(view->accessibleDescription(), QStringLiteral("選択 7,0 – 8,1"));
    EXPECT_TRUE(d.form->document().floating());
    EXPECT_EQ(shown(d.image()),
        rowsOf({
            ".......bb...",
            ".rr....bb...",
            ".rw.........",
            "............",
        }));
    EXPECT_GT(d.form->history().size(), steps);
    EXPECT_EQ(d.form->history().info(0).kind, StepKind::Move);
    key(d, Qt::Key_Return);
    EXPECT_FALSE(d.form->document().floating());
    EXPECT_EQ(d.form->document().selection(), Selection::rectangle({7, 0}, {8, 1}));
    key(d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(d.image()), rowsOf(kScene)) << "the nudges went as one move";
}

// ------------------------------------------------------------ after the run dies

struct DeathCase {
    const char* what;
    // Leaves the window as it was when the run died; returns whether a
    // button is still held there.
    std::function<bool(FormDriver&)> lastMoments;
    // What the journal's newest image shows.
    Rows journalled;
};

const DeathCase kDeaths[] = {
    {"a piece dragged onto the blue block, floating",
        [](FormDriver& d) {
            drag(d, {1, 1}, {{5, 1}});
            return false;
        },
        kPieceOnTheBlock},
    {"a copy dragged past it, floating",
        [](FormDriver& d) {
            drag(d, {1, 1}, {{5, 1}, {8, 2}}, Qt::ControlModifier);
            return false;
        },
        {
            "............",
            ".rr..bb.....",
            ".rw..bb.rr..",
            "........rw..",
        }},
    {"a piece nudged by keys, floating",
        [](FormDriver& d) {
            key(d, Qt::Key_Down, Qt::ControlModifier);
            key(d, Qt::Key_Right, Qt::ControlModifier);
            return false;
        },
        {
            "............",
            ".....bb.....",
            "..rr.bb.....",
            "..rw........",
        }},
    {"a drag still held: the lift is no step until the release, so the image before it",
        [](FormDriver& d) {
            QTest::mousePress(d.form->Image2, Qt::LeftButton, {}, FormDriver::pixel(1, 1));
            d.moveTo(FormDriver::pixel(5, 2));
            return true;
        },
        kScene},
};

TEST(SelectionJournal, ARunThatDiesWhileAPieceFloatsLeavesTheImageItShowedNeverTheHoleAlone)
{
    for (const DeathCase& c : kDeaths) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        recovery::JournalFolder folder = recovery::testing::openFolder(temp);
        {
            FormDriver d;
            ASSERT_TRUE(d.form->startJournal(&folder));
            openScene(d, temp);
            selectBox(d, {1, 1}, {2, 2});
            if (c.lastMoments(d)) {
                // The window goes with the button down, as in a crash.
                d.form.reset();
                QWidget elsewhere;
                elsewhere.show();
                QTest::mouseRelease(&elsewhere, Qt::LeftButton);
                d.held = Qt::NoButton;
            } else {
                EXPECT_TRUE(d.form->document().floating());
                EXPECT_EQ(shown(d.image()), rowsOf(c.journalled)) << "what the window showed";
                d.form->hide();
            }
        }
        const std::vector<recovery::JournalSummary> left = recovery::findAbandoned(folder);
        ASSERT_EQ(left.size(), 1u);
        const std::optional<recovery::History> journal = recovery::loadJournal(folder, left[0].name);
        ASSERT_TRUE(journal);
        EXPECT_EQ(shown(surfaceOf(journal->newestImage())), rowsOf(c.journalled));
        for (std::size_t i = 0; i < journal->size(); ++i) {
            const std::string step = shown(surfaceOf(journal->image(i)));
            EXPECT_NE(step,
                rowsOf({
                    "............",
                    ".....bb.....",
                    ".....bb.....",
                    "............",
                }))
                << "step " << i << " holds the hole without the piece";
        }
        const std::optional<recovery::Image> last = recovery::lastImage(folder, left[0].name);
        ASSERT_TRUE(last);
        EXPECT_EQ(shown(surfaceOf(*last)), rowsOf(c.journalled)) << "as --recover and the question at start read it";
    }
}

} // namespace
} // namespace tesmora
