// The palette window beside the main window: the image's colours following
// every step, the recent colours kept between runs, palettes loaded and
// saved, and each way a swatch gives its colour to the pen or the brush,
// which must be the colour dialog's way exactly.
#include "../palette/palette_test_support.h"
#include "../recovery/recovery_test_support.h"
#include "app/history/history_window.h"
#include "app/palette/palette_window.h"
#include "app/palette/placement.h"
#include "core/qt/qt_colour.h"
#include "formats/picture_encode.h"
#include "palette/files/palette_file.h"
#include "palette/files/recent_colours_file.h"
#include "tests/support/form_driver.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::FormDriver;
using testing::ScriptedDialogs;
using Colours = std::vector<Colour>;

// Both folders are set by the build as macros; the tests add file names to them.
const std::string kPalettes = TESMORA_PALETTES_DIR;
const std::string kPictures = TESMORA_CORPUS_DIR;

// The editor with its palette window opened from the menu and shown.
struct Opened {
    // A constructor cannot use ASSERT, so a window that fails to open is recorded as a failure and
    // the test runs on, possibly with a null or unexposed window.
    Opened()
    {
        d.form->Palette1->trigger();
        window = d.form->paletteWindow();
        if (!window || !QTest::qWaitForWindowExposed(window))
            ADD_FAILURE() << "the palette window did not open";
    }
    // The palette window is a child of this driver's form, so the pointer below is good for as
    // long as the driver lives. Closing the window merely hides it, which is why tests go on using
    // the pointer after close().
    FormDriver d;
    PaletteWindow* window = nullptr;
};

// Presses and releases on one image pixel with whatever tool is current; in a new window that is
// the pen, so it leaves one dot.
void click(FormDriver& d, int x, int y)
{
    d.press(FormDriver::pixel(x, y));
    d.release(FormDriver::pixel(x, y));
}

// Goes from start to end in a single move, with no cells between. The tool stays chosen
// afterwards, so a later click in the same test uses it too.
void stroke(FormDriver& d, QToolButton* tool, QPoint from, QPoint to)
{
    d.selectTool(tool);
    d.press(FormDriver::pixel(from.x(), from.y()));
    d.moveTo(FormDriver::pixel(to.x(), to.y()));
    d.release(FormDriver::pixel(to.x(), to.y()));
}

// The pen colour through the colour dialog.
void penFromDialog(FormDriver& d, Colour c)
{
    // The answer is queued first, because pencolorClick asks for the colour before it returns.
    d.dialogs.colours.push_back(c);
    d.form->pencolorClick();
}

// Reads the model and not the painted swatches, so rows scrolled out of view are counted too and
// the order is the list's own.
Colours coloursIn(const SwatchList* list)
{
    Colours colours;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        colours.push_back(list->model()->index(row, 0).data(SwatchModel::kColourRole).value<Colour>());
    return colours;
}

// What a screen reader says of each swatch, through Qt's own accessible
// list. The offscreen platform has no accessibility layer, so the views do
// not tell Qt's cells of rows that come and go; they are asked afresh, as a
// screen reader that was told would ask.
QStringList spokenIn(SwatchList* list)
{
    QStringList spoken;
    // Qt keeps the accessible interface it made for an object. Deleting it by its id makes the
    // next query build a new one from the rows as they are now.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(list)));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    if (!view)
        return spoken;
    // A row without a cell gets a placeholder, so the result keeps one entry a row and a
    // comparison shows which one is missing. With no interface for the list itself the result is
    // empty.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        QAccessibleInterface* cell = view->child(row);
        spoken << (cell ? cell->text(QAccessible::Name) : QStringLiteral("(none)"));
    }
    return spoken;
}

// The swatch must lie wholly inside the viewport, as a click elsewhere would miss it. On failure
// the ASSERT returns from here without clicking and the caller goes on.
void clickSwatch(SwatchList* list, int row, Qt::MouseButton button)
{
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(list->viewport()->rect().contains(cell)) << "swatch " << row << " is in view";
    QTest::mouseClick(list->viewport(), button, {}, cell.center());
}

// Every place the pen and the brush colours show.
struct PenAndBrush {
    // The pen colour is held in the form's state, in the image and in its panel, the brush colour
    // in the image and its panel. Comparing the whole struct catches a way of choosing that
    // updates some of these and forgets another, or leaves out the recent colours.
    Colour statePen;
    Colour imagePen;
    Colour imageBrush;
    QRgb penPanel;
    QRgb brushPanel;
    Colours recent;
    friend bool operator==(const PenAndBrush&, const PenAndBrush&) = default;
    // GoogleTest finds this friend by argument lookup and prints the colours in hex when a
    // comparison fails, in place of raw bytes.
    friend void PrintTo(const PenAndBrush& p, std::ostream* out)
    {
        *out << std::hex << "pen " << p.statePen << "/" << p.imagePen << " brush " << p.imageBrush << " panels "
             << p.penPanel << "/" << p.brushPanel << " recent";
        for (const Colour c : p.recent)
            *out << ' ' << c;
    }
};

PenAndBrush penAndBrushOf(FormDriver& d)
{
    // The recent colours are copied into a vector, so a snapshot taken earlier stays as it was
    // while the form's list moves on.
    const auto recent = d.form->recentColours().colours();
    return {d.form->state().pen_color, d.image().pen.color, d.image().brush.color, d.form->pencolor->color().rgb(),
        d.form->brushcolor->color().rgb(), Colours(recent.begin(), recent.end())};
}

// Twenty colours, more than one row of swatches, as a hex list.
Colours twentyColours()
{
    Colours colours;
    // The values run from (0,250,7) to (190,60,7). They stay within a byte and no two are equal,
    // so a colour tells which row it came from.
    for (int i = 0; i < 20; ++i)
        colours.push_back(rgb(static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(250 - 10 * i), 7));
    return colours;
}

std::string hexList(const Colours& colours)
{
    std::string text;
    // Six hex digits, the line break and the closing zero fill the eight bytes exactly.
    char line[8];
    for (const Colour c : colours) {
        std::snprintf(line, sizeof line, "%02x%02x%02x\n", redOf(c), greenOf(c), blueOf(c));
        text += line;
    }
    return text;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    recovery::testing::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

void load(Opened& o, const std::string& path)
{
    // The path is queued before the click, since the button opens the scripted dialog at once.
    // When the click returns the palette has been read or the error shown, so callers can check
    // straight away.
    o.d.dialogs.openFiles.push_back(QFile::decodeName(QByteArray::fromStdString(path)));
    o.window->loadButton()->click();
}

TEST(PaletteWindow, ClicksAndKeysSetThePenOrBrushExactlyAsTheColourDialogDoes)
{
    const Colours twenty = twentyColours();
    struct Case {
        const char* how;
        std::function<void(SwatchList*)> choose;
        int row; // the swatch chosen, in the loaded palette
        ColourFor target;
    };
    // Makes a function for the case table. The arrows and the modifier are captured by value,
    // because the function runs long after this call has returned.
    const auto keys = [](std::vector<Qt::Key> arrows, Qt::KeyboardModifiers space) {
        return [arrows, space](SwatchList* list) {
            list->window()->activateWindow();
            (void)QTest::qWaitForWindowActive(list->window());
            // Focus and current index are set by hand, so the arrows count from swatch 0 whatever
            // the list had before.
            list->setFocus();
            list->setCurrentIndex(list->model()->index(0, 0));
            for (const Qt::Key arrow : arrows)
                QTest::keyClick(list, arrow);
            QTest::keyClick(list, Qt::Key_Space, space);
        };
    };
    // The third case goes 0, 1, 2 with two Rights, 18 with Down and 17 with Left. The right click
    // takes 18, which puts a swatch of the second row under the mouse as well.
    const Case cases[] = {
        {"left click", [](SwatchList* l) { clickSwatch(l, 5, Qt::LeftButton); }, 5, ColourFor::Pen},
        {"right click", [](SwatchList* l) { clickSwatch(l, 18, Qt::RightButton); }, 18, ColourFor::Brush},
        // Sixteen swatches a row: down goes sixteen on.
        {"arrows and Space", keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left}, {}), 17, ColourFor::Pen},
        {"arrows and Shift+Space", keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, Qt::ShiftModifier), 3,
            ColourFor::Brush},
        {"Space on the first swatch", keys({}, {}), 0, ColourFor::Pen},
    };
    testing::TempFolder temp;
    const std::string file = temp / "twenty.hex";
    recovery::testing::writeFile(file, hexList(twenty));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Opened o;
        load(o, file);
        ASSERT_EQ(coloursIn(o.window->loadedList()), twenty);
        // Swatches with the same top are in one row. Row 15 level with 0 and row 16 below it prove
        // the sixteen columns that the Down key in the cases relies on.
        const auto top = [&](int row) {
            return o.window->loadedList()->visualRect(o.window->loadedList()->model()->index(row, 0)).top();
        };
        ASSERT_EQ(top(15), top(0)) << "sixteen swatches a row";
        ASSERT_GT(top(16), top(15));
        c.choose(o.window->loadedList());

        // A second, untouched window gets the same colour through its colour dialog. What that
        // leaves behind is the expected result, so nothing about the panels or the recent list is
        // written out here.
        FormDriver dialog;
        const Colour colour = twenty[static_cast<std::size_t>(c.row)];
        dialog.dialogs.colours.push_back(colour);
        if (c.target == ColourFor::Pen)
            dialog.form->pencolorClick();
        else
            dialog.form->brushcolorClick();

        const PenAndBrush chosen = penAndBrushOf(o.d);
        EXPECT_EQ(chosen, penAndBrushOf(dialog));
        // Two windows could agree on a wrong colour, so the one chosen is also checked against the
        // loaded palette.
        EXPECT_EQ(c.target == ColourFor::Pen ? chosen.statePen : chosen.imageBrush, colour);
        EXPECT_EQ(o.window->recentList()->model()->rowCount(), 1) << "the window shows it among the recent";
        // The stroke that follows is in the colour chosen.
        click(o.d, 9, 9);
        click(dialog, 9, 9);
        EXPECT_EQ(o.d.image().GetPixel(9, 9), dialog.image().GetPixel(9, 9));
    }
}

TEST(PaletteWindow, TheImagesColoursFollowEveryStepMostUsedFirst)
{
    Opened o;
    SwatchList* list = o.window->imageList();
    // Compares what is spoken, which holds colour, mark and pixel count in one string, and the
    // number of rows in the model.
    const auto shows = [&](const QStringList& expected, const char* when) {
        EXPECT_EQ(spokenIn(list), expected) << when;
        EXPECT_EQ(list->model()->rowCount(), expected.size()) << when;
    };
    // A new image is 32 by 32 pixels of one colour, hence 1024.
    shows({QStringLiteral("#808000 透過色 (1024)")}, "a new image");

    // Three dots on the diagonal take three pixels from the background: 1024 - 3 = 1021. The red
    // line later runs along row 5, touches none of them and takes six more, which leaves 1015.
    for (const int i : {1, 2, 3})
        click(o.d, i, i);
    shows({QStringLiteral("#808000 透過色 (1021)"), QStringLiteral("#000000 (3)")}, "after three black dots");

    penFromDialog(o.d, rgb(255, 0, 0));
    stroke(o.d, o.d.form->line, {0, 5}, {6, 5}); // the line leaves out its end: six pixels
    const QStringList withRedLine{
        QStringLiteral("#808000 透過色 (1015)"), QStringLiteral("#FF0000 (6)"), QStringLiteral("#000000 (3)")};
    shows(withRedLine, "after a red line");
    EXPECT_EQ(coloursIn(list), (Colours{clOlive, rgb(255, 0, 0), clBlack}));

    o.d.form->Undo1Click();
    shows({QStringLiteral("#808000 透過色 (1021)"), QStringLiteral("#000000 (3)")}, "after Undo");

    o.d.form->restoreStep(1); // the line, before Undo
    shows(withRedLine, "after restoring the line from the history");

    // Hidden, the window catches up when it opens again.
    o.window->close();
    o.d.dialogs.answers.push_back(false); // New asks whether to save: no
    o.d.form->New1Click();
    // The same window is shown again and not a new one, so the colours from before New would still
    // be there if showing it did not refresh them.
    o.d.form->Palette1->trigger();
    shows({QStringLiteral("#808000 透過色 (1024)")}, "opened again after New");

    // A picture opened with a hundred colours: the first 24 on 11 pixels
    // each, the rest on 10. More than the rows shown, so the list scrolls,
    // and still sixteen swatches a row.
    Surface many(kImageSize, kImageSize);
    // 1024 pixels over 100 colours are ten each with 24 left over, so colours 0 to 23 come first.
    // Among equal counts the expected order is again 0 upwards, which here is both the order of
    // appearance and that of the red value.
    Colours byUse;
    for (int i = 0; i < kImageSize * kImageSize; ++i)
        many.SetPixel(i % kImageSize, i / kImageSize, rgb(static_cast<std::uint8_t>(i % 100), 50, 60));
    for (int k = 0; k < 100; ++k)
        byUse.push_back(rgb(static_cast<std::uint8_t>(k), 50, 60));
    testing::TempFolder temp;
    writeBytes(temp / "many.bmp", picture::encode(many, picture::Format::Bmp));
    // Opened by its path, with no dialog in between and so no answer to queue.
    o.d.form->openAtStart(temp / "many.bmp");
    EXPECT_EQ(coloursIn(list), byUse);
    const QStringList spoken = spokenIn(list);
    // Red is the colour's number in hex, 23 being 17 and 99 being 63, while 50 and 60 give the
    // fixed 32 and 3C.
    EXPECT_EQ(spoken.value(0), QStringLiteral("#00323C (11)"));
    EXPECT_EQ(spoken.value(23), QStringLiteral("#17323C (11)"));
    EXPECT_EQ(spoken.value(99), QStringLiteral("#63323C (10)"));
    // The bar appears once the list has been laid out for its new rows, which may take a turn of
    // the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible(); }));
    const auto top = [&](int row) { return list->visualRect(list->model()->index(row, 0)).top(); };
    EXPECT_EQ(top(15), top(0));
    EXPECT_GT(top(16), top(15));
}

TEST(PaletteWindow, RecentColoursComeFromEveryWayNewestFirstAndAreKeptForTheNextRun)
{
    // The temporary folder and the journal folder outlive both windows of this test: the first
    // writes the colours there and the second reads them back.
    recovery::testing::TempFolder temp;
    recovery::JournalFolder folder = recovery::testing::openFolder(temp);
    const Colour red = rgb(255, 0, 0);
    const Colour green = rgb(0, 255, 0);
    const Colour blue = rgb(0, 0, 255);
    const Colour navy = rgb(0, 0, 128);
    Colours kept;
    {
        // The inner block is the first run. Its window is destroyed at the end, so what the second
        // one knows can have come from the folder alone.
        Opened o;
        ASSERT_TRUE(o.d.form->startJournal(&folder));
        EXPECT_TRUE(o.d.form->recentColours().colours().empty());
        testing::TempFolder files;
        recovery::testing::writeFile(files / "blues.hex", hexList({blue, navy}));
        load(o, files / "blues.hex");

        // The steps share one window and each expected list builds on the one before, so they
        // cannot be reordered or run singly. A colour used again moves to the front and is not
        // listed twice.
        const struct {
            const char* how;
            std::function<void(FormDriver&)> act;
            Colours recent;
        } steps[] = {
            {"the colour dialog, pen", [&](FormDriver& d) { penFromDialog(d, red); }, {red}},
            {"the colour dialog, brush",
                [&](FormDriver& d) {
                    d.dialogs.colours.push_back(green);
                    d.form->brushcolorClick();
                },
                {green, red}},
            {"the picker, brush",
                [&](FormDriver& d) {
                    // The pen is still red from the first step, as the second changed just the
                    // brush. Picking the dot with the right button brings red forward: green, red
                    // becomes red, green.
                    click(d, 4, 4); // a red dot
                    d.selectTool(d.form->spoite);
                    QTest::mouseClick(d.form->Image2, Qt::RightButton, {}, FormDriver::pixel(4, 4));
                },
                {red, green}},
            {"the picker, pen",
                [&](FormDriver& d) { QTest::mouseClick(d.form->Image2, Qt::LeftButton, {}, FormDriver::pixel(0, 0)); },
                {clOlive, red, green}},
            {"this window, pen", [&](FormDriver&) { clickSwatch(o.window->loadedList(), 0, Qt::LeftButton); },
                {blue, clOlive, red, green}},
            {"this window, brush", [&](FormDriver&) { clickSwatch(o.window->loadedList(), 1, Qt::RightButton); },
                {navy, blue, clOlive, red, green}},
            {"透過色, brush", [&](FormDriver& d) { QTest::mouseClick(d.form->transcolor, Qt::RightButton); },
                {clOlive, navy, blue, red, green}},
            {"透過色 by Space, pen",
                [&](FormDriver& d) {
                    // Two colours are used in this step. Green goes to the front first and the
                    // background colour then passes it, which gives olive, green, navy, blue, red.
                    penFromDialog(d, green);
                    d.form->transcolor->setFocus();
                    QTest::keyClick(d.form->transcolor, Qt::Key_Space);
                },
                {clOlive, green, navy, blue, red}},
            {"a recent colour chosen again",
                [&](FormDriver&) { clickSwatch(o.window->recentList(), 4, Qt::LeftButton); },
                {red, clOlive, green, navy, blue}},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.how);
            step.act(o.d);
            const auto recent = o.d.form->recentColours().colours();
            // The form's list, the open window and the file are checked after each step, so a
            // change that reaches the file only on closing would fail here.
            EXPECT_EQ(Colours(recent.begin(), recent.end()), step.recent);
            EXPECT_EQ(coloursIn(o.window->recentList()), step.recent);
            EXPECT_EQ(palette::loadRecentColours(folder.path()).colours().size(), step.recent.size());
        }
        EXPECT_EQ(o.d.form->state().pen_color, red);
        EXPECT_EQ(spokenIn(o.window->recentList()).at(1), QStringLiteral("#808000 透過色"));

        // Sixteen at most: the oldest go.
        for (int i = 0; i < 20; ++i)
            penFromDialog(o.d, rgb(static_cast<std::uint8_t>(i), 1, 2));
        // Twenty new colours push out everything older and their own first four: red values 19
        // down to 4 remain, sixteen in all, newest in front.
        const auto recent = o.d.form->recentColours().colours();
        kept.assign(recent.begin(), recent.end());
        ASSERT_EQ(kept.size(), 16u);
        EXPECT_EQ(kept.front(), rgb(19, 1, 2));
        EXPECT_EQ(kept.back(), rgb(4, 1, 2));
        EXPECT_EQ(coloursIn(o.window->recentList()), kept);
        EXPECT_TRUE(std::filesystem::is_regular_file(temp.journals() / palette::kRecentColoursFile));
        // Three colour dialogs come from the steps, two for the pen and one for the brush, and
        // twenty from the loop. The open dialog is the one that loaded the blues.
        EXPECT_EQ(o.d.dialogs.kinds(),
            QList{ScriptedDialogs::Kind::OpenFile} + QList<ScriptedDialogs::Kind>(23, ScriptedDialogs::Kind::Colour))
            << "nothing but the colour dialogs and the open dialog";
        o.d.form->hide();
    }
    // Here the palette window is open before the journal starts, so the kept colours must reach a
    // list that has already been filled without them.
    Opened next;
    ASSERT_TRUE(next.d.form->startJournal(&folder));
    const auto recent = next.d.form->recentColours().colours();
    EXPECT_EQ(Colours(recent.begin(), recent.end()), kept);
    EXPECT_EQ(coloursIn(next.window->recentList()), kept) << "the open window shows what the journal folder kept";
}

TEST(PaletteWindow, ADamagedRecentColoursFileIsAnEmptyListAndNoDialog)
{
    // The undamaged text is read back first. Without that check a reader that refuses everything
    // would pass all the cases below.
    palette::RecentColours three;
    for (const Colour c : {rgb(255, 0, 0), clLime, clBlue})
        three.add(c);
    const std::string good = three.toText();
    ASSERT_EQ(palette::RecentColours::fromText(good), three) << "whole, the file would be read";
    // The cases go from damaged text to things that are no regular file. Opening a FIFO for
    // reading can wait for a writer without end, so a plain open would hang the program at start.
    // The raw bytes are given with their length, 4, because the second one is zero and would end
    // the string early.
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"cut short", [&](const auto& p) { recovery::testing::writeFile(p, good.substr(0, good.size() - 3)); }},
        {"empty", [](const auto& p) { recovery::testing::writeFile(p, ""); }},
        {"not a list", [](const auto& p) { recovery::testing::writeFile(p, "GIMP Palette\n0 0 0\n"); }},
        {"bytes", [](const auto& p) { recovery::testing::writeFile(p, std::string("\xff\0\x01\n", 4)); }},
        {"too long", [&](const auto& p) { recovery::testing::writeFile(p, good + std::string(2'000'000, '0')); }},
        {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }},
        {"a FIFO", [](const auto& p) { ::mkfifo(p.c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recovery::testing::TempFolder temp;
        recovery::JournalFolder folder = recovery::testing::openFolder(temp);
        const std::filesystem::path file = temp.journals() / palette::kRecentColoursFile;
        c.make(file);
        const testing::FifoRelease release(file.string());

        Opened o;
        EXPECT_TRUE(o.d.form->startJournal(&folder));
        // The damage costs the old colours and nothing else: the journal still starts, and both
        // the form and the window begin with an empty list.
        EXPECT_TRUE(o.d.form->recentColours().colours().empty());
        EXPECT_EQ(o.window->recentList()->model()->rowCount(), 0);
        // The next colour used replaces whatever was there, or is kept for
        // this run alone, without a word either way.
        penFromDialog(o.d, rgb(0, 128, 128));
        EXPECT_EQ(coloursIn(o.window->recentList()), (Colours{rgb(0, 128, 128)}));
        // A folder or a FIFO may still stand at the path, and then there is no list to read. Where
        // there is a regular file it must hold the one new colour, with nothing salvaged from the
        // damaged text.
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(palette::loadRecentColours(folder.path()).colours().size(), 1u);
        }
        // The one dialog is the pen's own, so neither the failed reading nor a failed writing was
        // announced.
        EXPECT_EQ(o.d.dialogs.kinds(), QList{ScriptedDialogs::Kind::Colour});
        o.d.form->hide();
    }
}

// A picture of a few colours, one repeated, as Open reads it in each
// format; its palette is its distinct colours from the top row down.
Surface smallPicture()
{
    // Two colours return in the second row and one within the first. A reader that keeps
    // duplicates, or that starts from the bottom row as BMP files are often stored, gives another
    // list.
    Surface s(4, 2);
    const Colour rows[2][4] = {
        {rgb(1, 2, 3), rgb(200, 100, 50), rgb(1, 2, 3), rgb(9, 9, 9)},
        {rgb(0, 128, 255), rgb(9, 9, 9), rgb(77, 0, 77), rgb(200, 100, 50)},
    };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            s.SetPixel(x, y, rows[y][x]);
    }
    return s;
}

// The eight pixels above, row by row, with the repeats left out: three new colours in the first
// row and two in the second.
const Colours kSmallPictureColours{rgb(1, 2, 3), rgb(200, 100, 50), rgb(9, 9, 9), rgb(0, 128, 255), rgb(77, 0, 77)};

TEST(PaletteWindow, LoadsEachKindOfPaletteByItsContentTitledWithItsName)
{
    testing::TempFolder temp;
    const Surface picture = smallPicture();
    writeBytes(temp / "small.bmp", picture::encode(picture, picture::Format::Bmp));
    writeBytes(temp / "small.png", picture::encode(picture, picture::Format::Png));
    std::vector<std::uint8_t> icon = picture::encode(picture, picture::Format::Ico);
    // Written before the next line changes the buffer, so the two files differ in a single byte.
    writeBytes(temp / "small.ico", icon);
    // Byte 2 is the low byte of the type in the file's header, 1 for an icon and 2 for a cursor.
    icon[2] = 2; // the same directory as a cursor's
    writeBytes(temp / "small.cur", icon);
    const std::string corpusPicture = kPictures + "/g/pal8.bmp";

    const Colour dusk[] = {
        rgb(26, 28, 44), rgb(93, 39, 93), rgb(177, 62, 83), rgb(239, 125, 87), rgb(255, 205, 117), rgb(167, 240, 112)};
    // Some names carry the extension of another format, so choosing the reader by extension would
    // fail on them. Palettes that hold a name are titled with it, and the rest with their file
    // name.
    const struct {
        std::string path;
        QString title;
        Colours colours; // empty: as the reader reads the file
    } cases[] = {
        {kPalettes + "/gimp.gpl", QStringLiteral("Tesmora Dusk"), Colours(std::begin(dusk), std::end(dusk))},
        {kPalettes + "/gimp-named.pal", QStringLiteral("Misnamed"), {rgb(10, 20, 30), rgb(40, 50, 60)}},
        {kPalettes + "/jasc-named.gpl", QStringLiteral("jasc-named.gpl"), {rgb(10, 20, 30), rgb(40, 50, 60)}},
        {kPalettes + "/psp.pal", QStringLiteral("psp.pal"), {clBlack, clWhite, clOlive, rgb(255, 0, 0)}},
        {kPalettes + "/site-list.hex", QStringLiteral("site-list.hex"),
            {rgb(0x1a, 0x1c, 0x2c), rgb(0x5d, 0x27, 0x5d), rgb(0xb1, 0x3e, 0x53), rgb(0xef, 0x7d, 0x57),
                rgb(0xff, 0xcd, 0x75), rgb(0xa7, 0xf0, 0x70), rgb(0x38, 0xb7, 0x64), rgb(0x25, 0x71, 0x79)}},
        {temp / "small.bmp", QStringLiteral("small.bmp"), kSmallPictureColours},
        {temp / "small.png", QStringLiteral("small.png"), kSmallPictureColours},
        {temp / "small.ico", QStringLiteral("small.ico"), kSmallPictureColours},
        {temp / "small.cur", QStringLiteral("small.cur"), kSmallPictureColours},
        {corpusPicture, QStringLiteral("pal8.bmp"), {}},
    };
    Opened o;
    // The list of loaded colours stays hidden until there is something to show, and the cases
    // below share this window, each replacing the palette before it.
    EXPECT_FALSE(o.window->loadedList()->isVisible()) << "nothing loaded yet";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Colours expected = c.colours;
        if (expected.empty()) {
            // For this picture the reader itself supplies the expected colours, so the case proves
            // that the window shows what was read, not that the reading is right.
            const palette::Result read = palette::readPaletteFile(c.path);
            ASSERT_TRUE(std::holds_alternative<Palette>(read));
            expected = std::get<Palette>(read).colours;
            EXPECT_FALSE(expected.empty());
        }
        // The count of dialogs is taken before loading. One more afterwards is the open dialog,
        // and a second would be an error message.
        const qsizetype asked = o.d.dialogs.shown.size();
        load(o, c.path);
        ASSERT_EQ(o.d.dialogs.shown.size(), asked + 1) << "the open dialog and no error";
        EXPECT_EQ(o.window->loadedTitle()->text(), c.title);
        EXPECT_TRUE(o.window->loadedList()->isVisible());
        EXPECT_EQ(coloursIn(o.window->loadedList()), expected);
        EXPECT_EQ(o.window->loadedList()->accessibleName(), c.title);
    }
    // The open dialog offers the palettes and the pictures.
    const QList<FileFilter>& filters = o.d.dialogs.shown.back().filters;
    ASSERT_GE(filters.size(), 2);
    EXPECT_EQ(filters[0].patterns, QStringLiteral("*.gpl;*.pal;*.hex"));
    EXPECT_EQ(filters[1].patterns, QStringLiteral("*.bmp;*.png;*.ico;*.cur"));
    EXPECT_EQ(spokenIn(o.window->loadedList()).value(0).left(1), QStringLiteral("#"));

    // The palette stays for the run: closed and opened again, and after a
    // new image, it is there.
    load(o, kPalettes + "/psp.pal");
    o.window->close();
    o.d.dialogs.answers.push_back(false);
    o.d.form->New1Click();
    o.d.form->Palette1->trigger();
    EXPECT_TRUE(o.window->loadedList()->isVisible());
    EXPECT_EQ(o.window->loadedTitle()->text(), QStringLiteral("psp.pal"));
    // Loaded colours are spoken without a pixel count, unlike the image's own, but the transparent
    // one carries the same mark in both lists.
    EXPECT_EQ(spokenIn(o.window->loadedList()),
        (QStringList{QStringLiteral("#000000"), QStringLiteral("#FFFFFF"), QStringLiteral("#808000 透過色"),
            QStringLiteral("#FF0000")}));
}

TEST(PaletteWindow, ANameIsShownAsItIsWrittenNeverAsMarkup)
{
    testing::TempFolder temp;
    const std::string name = "Salt & <b>Pepper</b>";
    recovery::testing::writeFile(temp / "marked.gpl", "GIMP Palette\nName: " + name + "\n1 2 3\n");
    Opened o;
    load(o, temp / "marked.gpl");
    const QString expected = QString::fromStdString(name);
    // Read as a screen reader would and not with text(), since the label may hold an ampersand in
    // doubled form.
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(o.window->loadedTitle());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(QAccessible::Name), expected);
    EXPECT_EQ(o.window->loadedList()->accessibleName(), expected);
    // With plain text the tags stay visible characters; a label left to guess could take the name
    // for rich text and show it in bold.
    EXPECT_EQ(o.window->loadedTitle()->textFormat(), Qt::PlainText);
}

TEST(PaletteWindow, ABadPaletteFileIsSaidAndChangesNothing)
{
    testing::TempFolder temp;
    // Writes the file and returns its path, so the files come into being while the table of cases
    // is filled.
    const auto text = [&](const char* name, const std::string& bytes) {
        recovery::testing::writeFile(temp / name, bytes);
        return temp / name;
    };
    const std::string fifo = temp / "fifo.gpl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const testing::FifoRelease release(fifo);
    std::filesystem::create_directory(temp / "folder.gpl");
    // Repeats a well-formed line until the size passes the limit, so length is the one thing wrong
    // with this file.
    std::string huge;
    while (huge.size() <= palette::kMaxFileBytes)
        huge += "123456\n";

    // The texts each break one rule: a value missing, a misspelt header, no colours at all, a
    // value above 255, fewer colours than announced, a byte that is not UTF-8. The last entries
    // are no ordinary files: the FIFO may block a reader, /dev/zero has no end, and the last path
    // does not exist.
    const std::string cases[] = {
        text("truncated.gpl", "GIMP Palette\nName: Cut\n 10 20"),
        text("header.gpl", "GIMP Palett\nName: Typo\n10 20 30\n"),
        text("no-colours.gpl", "GIMP Palette\nName: Nothing\n#\n"),
        text("range.gpl", "GIMP Palette\n256 0 0\tToo red\n"),
        text("range.pal", "JASC-PAL\n0100\n1\n0 0 300\n"),
        text("count.pal", "JASC-PAL\n0100\n3\n0 0 0\n1 1 1\n"),
        text("utf8.gpl", "GIMP Palette\nName: Caf\xe9\n1 2 3\n"),
        text("gimp-as.pal", "GIMP Palette\nName: X\n1 2\n"),
        text("jasc-as.gpl", "JASC-PAL\n0100\n1\n1 2\n"),
        text("bad.hex", "ff0000\nzz0000\n"),
        text("empty.hex", ""),
        text("broken.bmp", "BM" + std::string(60, '\x01')),
        text("huge.hex", huge),
        fifo,
        "/dev/zero",
        temp / "folder.gpl",
        temp / "missing.gpl",
    };
    Opened o;
    // A good palette goes in first, because an empty list could not show that a failed load leaves
    // things as they were.
    load(o, kPalettes + "/gimp.gpl");
    const Colours good = coloursIn(o.window->loadedList());
    ASSERT_EQ(good.size(), 6u);
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // Cleared in each round, so the kinds checked below belong to this attempt alone.
        o.d.dialogs.shown.clear();
        load(o, path);
        ASSERT_EQ(o.d.dialogs.kinds(), (QList{ScriptedDialogs::Kind::OpenFile, ScriptedDialogs::Kind::Error}));
        const ScriptedDialogs::Shown& error = o.d.dialogs.shown.back();
        EXPECT_EQ(error.caption, QStringLiteral("Tesmora"));
        // The message names the whole path as it was chosen, not just the file's name.
        EXPECT_EQ(error.text, QStringLiteral("ﾊﾟﾚｯﾄ %1 を読み込めません.").arg(QString::fromStdString(path)));
        EXPECT_EQ(o.window->loadedTitle()->text(), QStringLiteral("Tesmora Dusk"));
        EXPECT_EQ(coloursIn(o.window->loadedList()), good);
    }
    // Cancelled, the dialog changes nothing either.
    o.d.dialogs.shown.clear();
    // An empty optional is the scripted dialog's way to be cancelled.
    o.d.dialogs.openFiles.push_back(std::nullopt);
    o.window->loadButton()->click();
    EXPECT_EQ(o.d.dialogs.kinds(), QList{ScriptedDialogs::Kind::OpenFile});
    EXPECT_EQ(coloursIn(o.window->loadedList()), good);
}

TEST(PaletteWindow, SaveWritesTheImagesColoursAsAGimpPaletteAndAsksBeforeOverwriting)
{
    testing::TempFolder temp;
    Opened o;
    for (const int i : {1, 2, 3})
        click(o.d, i, i);
    penFromDialog(o.d, rgb(255, 0, 0));
    stroke(o.d, o.d.form->line, {0, 5}, {6, 5});
    // Answers to the overwrite question are not queued here; a caller that expects the question
    // pushes one before calling.
    const auto save = [&](const std::string& path) {
        o.d.dialogs.shown.clear();
        o.d.dialogs.saveFiles.push_back(QString::fromStdString(path));
        o.window->saveButton()->click();
    };
    const auto savedColours = [](const std::string& path) {
        // An unreadable file becomes a palette with a telling name and no colours, so the
        // comparison fails with a message and the test does not stop on a bad variant access.
        const palette::Result read = palette::readPaletteFile(path);
        return std::holds_alternative<Palette>(read) ? std::get<Palette>(read) : Palette{"(unreadable)", {}};
    };

    save(temp / "dusk"); // ".gpl" is added
    // No question comes, since there is no dusk.gpl yet.
    EXPECT_EQ(o.d.dialogs.kinds(), QList{ScriptedDialogs::Kind::SaveFile});
    EXPECT_EQ(o.d.dialogs.shown.front().filters.front().patterns, QStringLiteral("*.gpl"));
    const Colours first{clOlive, rgb(255, 0, 0), clBlack};
    // Named after the image, which has no file yet.
    EXPECT_EQ(savedColours(temp / "dusk.gpl"), (Palette{"名前なし", first}));
    EXPECT_EQ(coloursIn(o.window->imageList()), first);
    // The bytes are kept and not just the colours, so that a refused overwrite can be shown to
    // have left the file exactly as it was.
    const std::string firstBytes = recovery::testing::readFile(temp / "dusk.gpl");
    EXPECT_TRUE(firstBytes.starts_with("GIMP Palette\n")) << firstBytes;

    penFromDialog(o.d, clBlue);
    stroke(o.d, o.d.form->rects, {10, 10}, {20, 20});
    // Read from the window, so the test need not know how many pixels the blue outline covers or
    // where blue then stands in the order.
    const Colours second = coloursIn(o.window->imageList());
    ASSERT_EQ(second.size(), 4u);

    // First the question is answered with no and the file must stay the same, then with yes and it
    // must hold the four colours.
    o.d.dialogs.answers.push_back(false);
    save(temp / "dusk.gpl");
    ASSERT_EQ(o.d.dialogs.kinds(), (QList{ScriptedDialogs::Kind::SaveFile, ScriptedDialogs::Kind::Question}));
    EXPECT_EQ(o.d.dialogs.shown.back().caption, QStringLiteral("情報"));
    EXPECT_EQ(
        o.d.dialogs.shown.back().text, QStringLiteral("このﾌｧｲﾙはすでに存在します。現在のﾌｧｲﾙを上書きしますか？"));
    EXPECT_EQ(recovery::testing::readFile(temp / "dusk.gpl"), firstBytes) << "not overwritten";

    o.d.dialogs.answers.push_back(true);
    save(temp / "dusk.gpl");
    EXPECT_EQ(o.d.dialogs.kinds(), (QList{ScriptedDialogs::Kind::SaveFile, ScriptedDialogs::Kind::Question}));
    EXPECT_EQ(savedColours(temp / "dusk.gpl"), (Palette{"名前なし", second}));

    o.d.dialogs.shown.clear();
    o.d.dialogs.saveFiles.push_back(std::nullopt);
    o.window->saveButton()->click();
    EXPECT_EQ(o.d.dialogs.kinds(), QList{ScriptedDialogs::Kind::SaveFile}) << "cancelled";
}

TEST(PaletteWindow, AFailedSaveIsSaidAndDamagesNothing)
{
    testing::TempFolder temp;
    const std::string kept = "GIMP Palette\nName: Kept\n1 2 3\tOne\n";
    recovery::testing::writeFile(temp / "kept.gpl", kept);
    const std::string readOnly = temp / "read-only";
    std::filesystem::create_directory(readOnly);
    recovery::testing::writeFile(readOnly + "/kept.gpl", kept);
    std::filesystem::create_directory(temp / "folder.gpl");

    // asks tells two things: whether the overwrite question is expected, and whether there is an
    // old file whose bytes must survive.
    struct Case {
        const char* what;
        std::string path;
        bool asks; // the file is there
        std::optional<rlim_t> fileSizeLimit = std::nullopt;
    };
    // The full disk is played by a limit of 16 bytes on file size. The header line alone takes 13,
    // so writing fails soon after it has begun, when a careless save would already have destroyed
    // the old file. A folder by the chosen name brings no question, just the error.
    std::vector<Case> cases{
        {"a folder that is not there", temp / "missing/new.gpl", false},
        {"a folder by the name", temp / "folder.gpl", false},
        {"a full disk", temp / "kept.gpl", true, 16},
    };
    // Root writes into a read-only folder all the same.
    ::chmod(readOnly.c_str(), 0555);
    // Added only if the folder really refuses writing for the user who runs the test.
    if (::access(readOnly.c_str(), W_OK) != 0)
        cases.push_back({"a read-only folder", readOnly + "/kept.gpl", true});
    Opened o;
    click(o.d, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o.d.dialogs.shown.clear();
        o.d.dialogs.saveFiles.push_back(QString::fromStdString(c.path));
        if (c.asks)
            o.d.dialogs.answers.push_back(true);
        {
            // The limit holds for the click alone; reading the files back and the rest of the test
            // run without it.
            std::optional<recovery::testing::FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(*c.fileSizeLimit);
            o.window->saveButton()->click();
        }
        // The question, where there is one, comes before the failure: the user agrees to overwrite
        // first and learns afterwards that it did not work.
        QList<ScriptedDialogs::Kind> expected{ScriptedDialogs::Kind::SaveFile};
        if (c.asks)
            expected << ScriptedDialogs::Kind::Question;
        expected << ScriptedDialogs::Kind::Error;
        ASSERT_EQ(o.d.dialogs.kinds(), expected);
        EXPECT_EQ(o.d.dialogs.shown.back().caption, QStringLiteral("Tesmora"));
        EXPECT_EQ(o.d.dialogs.shown.back().text,
            QStringLiteral("ﾌｧｲﾙ %1 を作成できません.").arg(QString::fromStdString(c.path)));
        if (c.asks) {
            // The old palette must be whole even in the case where writing had already started.
            EXPECT_EQ(recovery::testing::readFile(c.path), kept);
        }
    }
    ::chmod(readOnly.c_str(), 0755);
    // Saving does not create a folder that is not there.
    EXPECT_FALSE(std::filesystem::exists(temp / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "folder.gpl"));
    // A save that writes beside the target and renames would leave its temporary file here after a
    // failure. The listing does not go into the subfolders.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.gpl", "kept.gpl", "read-only"})) << "no temporary file left";
}

TEST(PalettePlacement, BelowTheMainWindowElseAboveElseAtItsLeftClearOfTheHistory)
{
    // The sizes behind the expected positions, with a gap of 8: a main window at y = 100 ends at
    // 406, so the palette comes at 100 + 306 + 8 = 414.
    const QSize main(395, 306);
    const QSize size(330, 194);
    const QRect wide(0, 0, 1920, 1080);
    // The choices are tried in turn. With the main window at y = 700 there is no room below, and
    // above gives 700 - 8 - 194 = 498. In a room 600 high with y = 150 neither fits, and the left
    // gives x = 400 - 8 - 330 = 62.
    const struct {
        const char* what;
        QRect room;
        QRect main;
        // Windows to keep clear of. One whose left edge is at 456 moves the palette to x = 456 - 8
        // - 330 = 118 while it stays below the main window.
        QList<QRect> others;
        // When no place is free the position is held inside the room instead: 600 - 194 = 406,
        // over the main window.
        QPoint at;
    } cases[] = {
        {"room below", wide, {{100, 100}, main}, {{504, 100, 344, 721}}, {100, 414}},
        {"nothing else open", wide, {{100, 100}, main}, {}, {100, 414}},
        // The history, kept on a narrow screen, reaches over the main
        // window's right: the window moves left of it.
        {"the history in the way", {0, 0, 800, 800}, {{213, 106}, main}, {{456, 43, 344, 721}}, {118, 420}},
        {"no room below", wide, {{100, 700}, main}, {{504, 700, 344, 380}}, {100, 498}},
        {"no room below or above", {0, 0, 1200, 600}, {{400, 150}, main}, {{804, 150, 344, 450}}, {62, 150}},
        // Somewhere must give: the main window, not the history.
        {"no room at all", {0, 0, 800, 600}, {{20, 150}, main}, {{424, 150, 344, 450}}, {20, 406}},
        {"the history everywhere", {0, 0, 800, 600}, {{20, 150}, main}, {{0, 0, 800, 600}}, {20, 406}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = placeBeside(c.main, size, c.others, c.room);
        EXPECT_EQ(at, c.at);
        // Checked in the cases without a free place too: overlapping is allowed there, leaving the
        // room is not.
        EXPECT_TRUE(c.room.contains(QRect(at, size)));
    }
}

TEST(PaletteWindow, OpensBesideTheMainWindowAndTheHistoryWithoutHoldingUpTheDrawing)
{
    // Whichever window opens second has to make room for the first, so both orders are tried.
    for (const bool historyFirst : {true, false}) {
        SCOPED_TRACE(historyFirst ? "the history opened first" : "the palette opened first");
        FormDriver d;
        if (historyFirst)
            d.form->History1Click();
        d.form->Palette1->trigger();
        if (!historyFirst)
            d.form->History1Click();
        PaletteWindow* palette = d.form->paletteWindow();
        auto* history = d.form->findChild<HistoryWindow*>();
        ASSERT_TRUE(palette && history);
        // Both windows must be on the screen before their frames are measured, since the size of a
        // frame is not settled earlier.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(history));

        // It has the form as its parent and is still a window of its own, and being non-modal it
        // leaves the main window usable.
        EXPECT_TRUE(palette->isWindow());
        EXPECT_EQ(palette->parentWidget(), d.form.get());
        EXPECT_EQ(palette->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(palette->windowTitle(), QStringLiteral("ﾊﾟﾚｯﾄ"));
        EXPECT_EQ(palette->imageList()->accessibleName(), QStringLiteral("この画像の色"));
        EXPECT_EQ(palette->recentList()->accessibleName(), QStringLiteral("最近使った色"));
        EXPECT_EQ(palette->loadButton()->text(), QStringLiteral("読み込む(&O)..."));
        EXPECT_EQ(palette->saveButton()->text(), QStringLiteral("保存(&S)..."));
        const QRect room = d.form->screen()->availableGeometry();
        const QRect main = d.form->frameGeometry();
        // Frame geometry takes in the title bar and borders, so the windows are compared as they
        // are seen and not by their contents.
        const QRect at = palette->frameGeometry();
        EXPECT_FALSE(at.intersects(main)) << "over the main window";
        EXPECT_FALSE(at.intersects(history->frameGeometry())) << "over the history";
        EXPECT_TRUE(room.contains(at)) << "off the screen";

        // The drawing goes on, and the window follows it.
        click(d, 6, 7);
        EXPECT_EQ(d.image().GetPixel(6, 7), clBlack);
        EXPECT_EQ(coloursIn(palette->imageList()), (Colours{clOlive, clBlack}));
        EXPECT_TRUE(palette->isVisible());
    }
}

TEST(PaletteWindow, CtrlPIsThePalettesAloneAndWaitsWhileAStrokeIsUnderWay)
{
    Opened o;
    const QKeySequence ctrlP(QStringLiteral("Ctrl+P"));
    // The whole form is searched, because two actions with the same shortcut make it ambiguous and
    // Qt then triggers neither.
    QList<QAction*> actions = o.d.form->findChildren<QAction*>();
    for (QAction* a : std::as_const(actions)) {
        if (a != o.d.form->Palette1) {
            EXPECT_FALSE(a->shortcuts().contains(ctrlP)) << a->text().toStdString();
        }
    }
    // The palette is closed and the main window made active, as shortcuts are handled by the
    // window that has the keyboard.
    o.window->close();
    o.d.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(o.d.form.get()));
    QTest::keySequence(o.d.form.get(), ctrlP);
    EXPECT_TRUE(o.window->isVisible()) << "Ctrl+P opens the window";

    // Loaded before the stroke starts, so there are swatches to click while it is under way.
    load(o, kPalettes + "/site-list.hex");
    const PenAndBrush before = penAndBrushOf(o.d);
    o.d.selectTool(o.d.form->rects);
    o.d.press(FormDriver::pixel(2, 2));
    o.d.moveTo(FormDriver::pixel(8, 8));
    EXPECT_FALSE(o.d.form->Palette1->isEnabled());
    o.window->close();
    QTest::keySequence(o.d.form.get(), ctrlP);
    EXPECT_FALSE(o.window->isVisible()) << "Ctrl+P waits too";
    // Shown directly, since the action that opens it is disabled for the length of the stroke.
    o.window->show();
    // A stroke under way keeps its colours, whatever the window is told.
    const PenAndBrush during = penAndBrushOf(o.d);
    // One click with each button, so neither the pen nor the brush may change.
    clickSwatch(o.window->loadedList(), 3, Qt::LeftButton);
    clickSwatch(o.window->loadedList(), 4, Qt::RightButton);
    EXPECT_EQ(penAndBrushOf(o.d), during);
    o.d.release(FormDriver::pixel(8, 8));
    EXPECT_TRUE(o.d.form->Palette1->isEnabled());
    EXPECT_EQ(o.d.image().GetPixel(2, 2), clBlack) << "the rectangle in the pen colour of its start";
    // The clicks were dropped and not put off: the colours are still those from before the stroke
    // once it has ended.
    EXPECT_EQ(penAndBrushOf(o.d), before);
}

// A saved palette takes the image's name, and the save chooser offers it
// as the file's: the file's name without its last extension, or 名前なし
// for an image never saved.
TEST(PaletteWindow, ASavedPaletteIsNamedAfterTheImagesFile)
{
    testing::TempFolder temp;
    // One blank picture serves under all the names, even those ending in .png or .ico, as just the
    // name matters here.
    const std::vector<std::uint8_t> bmp = picture::encode(Surface(kImageSize, kImageSize), picture::Format::Bmp);
    // Only the last extension goes, so icon.old.png gives icon.old, and a name that is nothing but
    // an extension is kept whole.
    const struct {
        const char* file; // none: an image never saved
        const char* name;
    } cases[] = {
        {nullptr, "名前なし"}, {"face.bmp", "face"}, {"icon.old.png", "icon.old"}, {"顔 アイコン.ico", "顔 アイコン"},
        {"no-extension", "no-extension"}, {".bmp", ".bmp"}, // nothing before the dot: the whole name
    };
    // Gives each round a file name of its own; otherwise the overwrite question would come and the
    // check for a single dialog would fail.
    int saved = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o;
        if (c.file) {
            writeBytes(temp / c.file, bmp);
            o.d.form->openAtStart(temp / c.file);
            ASSERT_EQ(o.d.form->document().file_name(), temp / c.file);
        }
        const std::string target = temp / ("saved-" + std::to_string(++saved) + ".gpl");
        o.d.dialogs.saveFiles.push_back(QString::fromStdString(target));
        o.window->saveButton()->click();
        ASSERT_EQ(o.d.dialogs.kinds(), QList{ScriptedDialogs::Kind::SaveFile});
        // The name is needed in two places, with .gpl in the save dialog and without it inside the
        // file.
        EXPECT_EQ(o.d.dialogs.shown.back().suggestedName, QString::fromUtf8(c.name) + QStringLiteral(".gpl"));
        const palette::Result read = palette::readPaletteFile(target);
        ASSERT_TRUE(std::holds_alternative<Palette>(read));
        EXPECT_EQ(std::get<Palette>(read).name, c.name);
    }

    // Saved under a new name, the image gives the palette that name.
    Opened o;
    // Each answer is queued just before the dialog that takes it: the picture is saved first, and
    // the palette's name must follow it at once.
    o.d.dialogs.saveFiles.push_back(QString::fromStdString(temp / "renamed.bmp"));
    o.d.form->SaveAs1Click();
    o.d.dialogs.saveFiles.push_back(QString::fromStdString(temp / "renamed.gpl"));
    o.window->saveButton()->click();
    EXPECT_EQ(o.d.dialogs.shown.back().suggestedName, QStringLiteral("renamed.gpl"));
    const palette::Result read = palette::readPaletteFile(temp / "renamed.gpl");
    ASSERT_TRUE(std::holds_alternative<Palette>(read));
    EXPECT_EQ(std::get<Palette>(read).name, "renamed");
}

// A palette's name, however long, is shown shortened to the swatches'
// width, with the whole name as its tooltip and its description: the window
// keeps its width and stays on the screen.
TEST(PaletteWindow, ALongNameIsShownShortenedAndTheWindowKeepsItsWidth)
{
    // Characters from U+3042 to U+3091 in turn, each three bytes in UTF-8, so the name is 630
    // bytes long while it has 210 characters.
    QString japanese;
    for (int i = 0; i < 210; ++i)
        japanese += QChar(0x3042 + i % 80);
    // The names are hard to shorten for different reasons: sheer length, wide characters,
    // ampersands that a label treats specially, and an emoji that takes two QChars, so 700 of them
    // make 1400.
    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"a million characters", QString(1'000'000, QLatin1Char('x'))},
        {"210 Japanese characters", japanese},
        {"words with ampersands", QStringLiteral("Salt & Pepper ").repeated(40).trimmed()},
        {"characters of two halves", QString::fromUcs4(U"\U0001F3A8").repeated(700)},
    };
    testing::TempFolder temp;
    Opened o;
    load(o, kPalettes + "/gimp.gpl");
    QLabel* title = o.window->loadedTitle();
    ASSERT_EQ(title->text(), QStringLiteral("Tesmora Dusk"));
    // Measured with a short name loaded, so the list and its title are already visible and only
    // the longer name could widen the window.
    const int width = o.window->frameGeometry().width();
    const QRect screen = o.window->screen()->availableGeometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recovery::testing::writeFile(temp / "long.gpl", "GIMP Palette\nName: " + c.name.toStdString() + "\n1 2 3\n");
        load(o, temp / "long.gpl");
        ASSERT_EQ(coloursIn(o.window->loadedList()), Colours{rgb(1, 2, 3)});
        // Applies a pending layout now; without it a change of width could come after the check.
        o.window->layout()->activate();
        EXPECT_EQ(o.window->frameGeometry().width(), width);
        EXPECT_TRUE(screen.contains(o.window->frameGeometry())) << "off the screen";

        // The label holds each ampersand doubled so that it is not taken for a shortcut mark. They
        // are made single again before the text is compared with the real name.
        const QString shown = QString(title->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(c.name.startsWith(shown.chopped(1))) << "the name's beginning";
        // The shown text has to fill at least half the swatches' width and may not exceed it, so
        // cutting everything down to an ellipsis would not pass.
        EXPECT_GE(title->fontMetrics().horizontalAdvance(shown), o.window->loadedList()->width() / 2)
            << "as much of it as fits";
        EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), o.window->loadedList()->width());
        EXPECT_FALSE(shown.back().isLowSurrogate() && !shown.chopped(1).back().isHighSurrogate());

        // What the label cuts off must be found elsewhere in full: in the tooltip, in the
        // description for screen readers and in the list's accessible name.
        EXPECT_EQ(title->toolTip(), c.name);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(title);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Description), c.name);
        EXPECT_EQ(o.window->loadedList()->accessibleName(), c.name);
    }
    // A short name again is shown whole.
    load(o, kPalettes + "/psp.pal");
    // Nothing of the shortening may stick to the label once a name fits again.
    EXPECT_EQ(title->text(), QStringLiteral("psp.pal"));
    EXPECT_EQ(title->toolTip(), QStringLiteral("psp.pal"));
}

// Escape closes the window from any of its controls, as it closes 履歴.
TEST(PaletteWindow, EscapeClosesIt)
{
    Opened o;
    load(o, kPalettes + "/gimp.gpl");
    // The window itself is in the list too, for the case that none of its controls takes the key.
    QWidget* controls[] = {o.window->imageList(), o.window->recentList(), o.window->loadedList(),
        o.window->loadButton(), o.window->saveButton(), o.window};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        // Escape hid the window in the round before, so it is opened again and must be active
        // before a control can be given the focus.
        o.d.form->Palette1->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(o.window));
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(o.window->isVisible());
    }
    // One dialog in all is the one that loaded the palette: Escape neither opened nor asked
    // anything.
    EXPECT_TRUE(o.d.dialogs.shown.size() == 1) << "the open dialog alone";
}

// What the window asks and says comes over it, not over the main window;
// the main window's own dialogs stay over the main window.
TEST(PaletteWindow, ItsDialogsComeOverIt)
{
    testing::TempFolder temp;
    Opened o;
    // A misspelt header makes the load fail after the open dialog, which gives the first pair of
    // dialogs.
    recovery::testing::writeFile(temp / "bad.gpl", "GIMP Palett\n");
    load(o, temp / "bad.gpl");
    recovery::testing::writeFile(temp / "there.gpl", "GIMP Palette\n1 2 3\n");
    o.d.dialogs.saveFiles.push_back(QString::fromStdString(temp / "there.gpl"));
    o.d.dialogs.answers.push_back(true);
    o.window->saveButton()->click();
    // The folder is missing, so this save goes from the chooser to the error without a question.
    o.d.dialogs.saveFiles.push_back(QString::fromStdString(temp / "missing/new.gpl"));
    o.window->saveButton()->click();
    using Kind = ScriptedDialogs::Kind;
    ASSERT_EQ(o.d.dialogs.kinds(),
        (QList{Kind::OpenFile, Kind::Error, Kind::SaveFile, Kind::Question, Kind::SaveFile, Kind::Error}));
    // as_const keeps the loop from detaching the Qt list, which would copy it.
    for (const ScriptedDialogs::Shown& shown : std::as_const(o.d.dialogs.shown)) {
        SCOPED_TRACE(static_cast<int>(shown.kind));
        EXPECT_EQ(shown.over, o.window);
    }

    // The main window's dialogs name no window to stand over, which the script records as null.
    o.d.dialogs.shown.clear();
    o.d.form->About1Click();
    o.d.dialogs.saveFiles.push_back(std::nullopt);
    o.d.form->SaveAs1Click();
    ASSERT_EQ(o.d.dialogs.kinds(), (QList{Kind::Message, Kind::SaveFile}));
    for (const ScriptedDialogs::Shown& shown : std::as_const(o.d.dialogs.shown))
        EXPECT_EQ(shown.over, nullptr);
    EXPECT_EQ(o.d.dialogs.shown.back().suggestedName, QString()) << "Save As offers the name last chosen";
}

} // namespace
} // namespace tesmora
