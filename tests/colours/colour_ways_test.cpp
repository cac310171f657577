// Every way of setting a colour, in the window: each ends in the colour
// model, and from there reaches the panel that shows it, the pen or brush
// that draws with it and ﾊﾟﾚｯﾄ's 最近使った色. The widgets only show a
// colour: none is ever read back from one.
#include "../recovery/recovery_test_support.h"
#include "app/palette/palette_window.h"
#include "core/qt/qt_colour.h"
#include "palette/files/recent_colours_file.h"
#include "tests/support/form_driver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace tesmora {
namespace {

using testing::FormDriver;

// Crimson and cobalt are planted in the image, for the picker and the palette to find; teal and
// plum come from dialogs and kept lists.
constexpr Colour clCrimson = rgb(200, 30, 40);
constexpr Colour clCobalt = rgb(20, 90, 200);
constexpr Colour clTeal = rgb(0, 128, 128);
constexpr Colour clPlum = rgb(142, 69, 133);
const QPoint kInside(12, 12);

// Three crimson pixels and two cobalt ones on olive: ﾊﾟﾚｯﾄ lists olive,
// crimson, cobalt, most used first.
constexpr QPoint kCrimsonAt(3, 1);
constexpr QPoint kCobaltAt(5, 2);

// Which of the two colours a way sets; the other must keep its start colour.
enum class Target { Pen, Brush };

// A form with a known image and the palette window open beside it. Each case builds its own, so no
// colour or recent list carries over from the case before.
struct Editor {
    Editor()
    {
        for (const QPoint p : {kCrimsonAt, QPoint(3, 2), QPoint(3, 3)})
            d.image().SetPixel(p.x(), p.y(), clCrimson);
        for (const QPoint p : {kCobaltAt, QPoint(5, 3)})
            d.image().SetPixel(p.x(), p.y(), clCobalt);
        // The palette is opened after the pixels are set, so they are in the image when it first
        // lists the colours.
        d.form->Palette1->trigger();
        palette = d.form->paletteWindow();
        // GoogleTest's ASSERT_ macros return from the function and cannot be used in a
        // constructor, so a failure is only recorded here.
        if (!palette || !QTest::qWaitForWindowExposed(palette))
            ADD_FAILURE() << "the palette window did not open";
    }
    // Reads the palette's own list rather than the model, to show that the change arrived there.
    // Row 0 is the newest colour; an empty list gives clInvalid.
    Colour firstRecentInPalette() const
    {
        const QAbstractItemModel* recent = palette->recentList()->model();
        return recent->rowCount() ? recent->index(0, 0).data(SwatchModel::kColourRole).value<Colour>() : clInvalid;
    }
    FormDriver d;
    PaletteWindow* palette = nullptr;
};

// Takes the colour of an image pixel with the picker: left for the pen, right for the brush.
// FormDriver::pixel turns image coordinates into a position in the magnified view.
void pick(Editor& e, QPoint pixel, Qt::MouseButton button)
{
    e.d.selectTool(e.d.form->spoite);
    QTest::mouseClick(e.d.form->Image2, button, {}, FormDriver::pixel(pixel.x(), pixel.y()));
}

void clickSwatch(Editor& e, int row, Qt::MouseButton button)
{
    SwatchList* list = e.palette->imageList();
    // An item view gets its mouse events through its viewport, and visualRect is in viewport
    // coordinates, so the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), button, {}, list->visualRect(list->model()->index(row, 0)).center());
}

void swatchByKeys(Editor& e, int row, Qt::KeyboardModifiers modifiers)
{
    SwatchList* list = e.palette->imageList();
    // Keyboard focus takes effect only in the active window, so the palette is activated before
    // the list is given focus.
    e.palette->activateWindow();
    (void)QTest::qWaitForWindowActive(e.palette);
    list->setFocus();
    // Starting from row 0, the number of Right presses equals the row: for row 2 two presses go
    // from olive past crimson to cobalt.
    list->setCurrentIndex(list->model()->index(0, 0));
    for (int i = 0; i < row; ++i)
        QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Space, modifiers);
}

void space(Panel* panel, Qt::KeyboardModifiers modifiers)
{
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Space, modifiers);
}

// Runs each way in a fresh Editor and follows the one colour through the model, the panels, the
// form's state, the image's pen and brush, the palette's list and at last a drawn pixel.
TEST(ColourWays, EveryWayEndsInTheModelIsShownByItsPanelDrawsAndIsHeardByThePalette)
{
    const struct {
        const char* how;
        std::function<void(Editor&)> act;
        Target target;
        Colour colour;
    } cases[] = {
        {"the colour dialog, pen",
            [](Editor& e) {
                e.d.dialogs.colours.push_back(clTeal);
                QTest::mouseClick(e.d.form->pencolor, Qt::LeftButton, {}, kInside);
            },
            Target::Pen, clTeal},
        {"the colour dialog, brush",
            [](Editor& e) {
                e.d.dialogs.colours.push_back(clPlum);
                QTest::mouseClick(e.d.form->brushcolor, Qt::LeftButton, {}, kInside);
            },
            Target::Brush, clPlum},
        {"the colour dialog by Space, pen",
            [](Editor& e) {
                e.d.dialogs.colours.push_back(clPlum);
                space(e.d.form->pencolor, {});
            },
            Target::Pen, clPlum},
        {"the colour dialog by Space, brush",
            [](Editor& e) {
                e.d.dialogs.colours.push_back(clTeal);
                space(e.d.form->brushcolor, {});
            },
            Target::Brush, clTeal},
        {"the picker, left", [](Editor& e) { pick(e, kCrimsonAt, Qt::LeftButton); }, Target::Pen, clCrimson},
        {"the picker, right", [](Editor& e) { pick(e, kCobaltAt, Qt::RightButton); }, Target::Brush, clCobalt},
        {"透過色, left", [](Editor& e) { QTest::mouseClick(e.d.form->transcolor, Qt::LeftButton, {}, kInside); },
            Target::Pen, clOlive},
        {"透過色, right", [](Editor& e) { QTest::mouseClick(e.d.form->transcolor, Qt::RightButton, {}, kInside); },
            Target::Brush, clOlive},
        {"透過色, Space", [](Editor& e) { space(e.d.form->transcolor, {}); }, Target::Pen, clOlive},
        {"透過色, Shift+Space", [](Editor& e) { space(e.d.form->transcolor, Qt::ShiftModifier); }, Target::Brush,
            clOlive},
        {"ﾊﾟﾚｯﾄ, left click", [](Editor& e) { clickSwatch(e, 1, Qt::LeftButton); }, Target::Pen, clCrimson},
        {"ﾊﾟﾚｯﾄ, right click", [](Editor& e) { clickSwatch(e, 2, Qt::RightButton); }, Target::Brush, clCobalt},
        {"ﾊﾟﾚｯﾄ, Space", [](Editor& e) { swatchByKeys(e, 2, {}); }, Target::Pen, clCobalt},
        {"ﾊﾟﾚｯﾄ, Shift+Space", [](Editor& e) { swatchByKeys(e, 1, Qt::ShiftModifier); }, Target::Brush, clCrimson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Editor e;
        TForm1& f = *e.d.form;
        c.act(e);
        // The side that was not the target is checked as well: it must still have its start
        // colour, black for the pen and white for the brush.
        const Colour pen = c.target == Target::Pen ? c.colour : clBlack;
        const Colour brush = c.target == Target::Brush ? c.colour : clWhite;

        EXPECT_EQ(f.colours().pen(), pen);
        EXPECT_EQ(f.colours().brush(), brush);
        EXPECT_EQ(f.pencolor->color(), toQColor(pen));
        EXPECT_EQ(f.brushcolor->color(), toQColor(brush));
        EXPECT_EQ(f.state().pen_color, pen);
        EXPECT_EQ(e.d.image().pen.color, pen);
        EXPECT_EQ(e.d.image().brush.color, brush);
        // Exactly one entry: the start colours are not counted as used, and a way that set a
        // second colour on its path would show here.
        ASSERT_EQ(f.colours().recent().colours().size(), 1u);
        EXPECT_EQ(f.colours().recent().colours().front(), c.colour);
        EXPECT_EQ(e.firstRecentInPalette(), c.colour) << "ﾊﾟﾚｯﾄ heard it";
        EXPECT_FALSE(f.document().modified());

        // The pen draws in the colour its panel shows.
        e.d.selectTool(f.dot);
        // The dot tool is chosen again because the picker cases leave the picker selected, and a
        // press would then pick instead of draw.
        e.d.press(FormDriver::pixel(20, 20));
        e.d.release(FormDriver::pixel(20, 20));
        // After a brush case this is black, since a left press draws with the pen.
        EXPECT_EQ(e.d.image().GetPixel(20, 20), pen);
    }
}

TEST(ColourWays, APanelOnlyShowsItsColourAndNothingReadsItBack)
{
    Editor e;
    TForm1& f = *e.d.form;
    // Whatever a panel happens to show, the colours are the model's.
    f.pencolor->setColor(toQColor(clCrimson));
    // The panels are given colours behind the model's back, each different from what the model
    // holds, so any code that read one back would give itself away below.
    f.brushcolor->setColor(toQColor(clCobalt));
    f.transcolor->setColor(toQColor(clTeal));

    e.d.press(FormDriver::pixel(20, 20));
    e.d.release(FormDriver::pixel(20, 20));
    EXPECT_EQ(e.d.image().GetPixel(20, 20), clBlack) << "the pen";

    QTest::mouseClick(f.transcolor, Qt::RightButton, {}, kInside);
    EXPECT_EQ(f.colours().brush(), clOlive) << "透過色 is olive, whatever it shows";
    EXPECT_EQ(f.brushcolor->color(), toQColor(clOlive));

    // The model's brush becomes plum through the dialog, then the panel alone is set to cobalt.
    // New must blank in olive and keep plum, so a cobalt result would mean that the panel had been
    // read.
    e.d.dialogs.colours.push_back(clPlum);
    QTest::mouseClick(f.brushcolor, Qt::LeftButton, {}, kInside);
    f.brushcolor->setColor(toQColor(clCobalt));
    e.d.dialogs.answers.push_back(false); // New asks whether to save the dot: no
    f.New1Click();
    EXPECT_EQ(e.d.image().GetPixel(0, 0), clOlive) << "New blanks in olive";
    EXPECT_EQ(e.d.image().brush.color, clPlum) << "New keeps the brush colour";
    // The magnified view's surface has a brush of its own, which must follow the model too.
    EXPECT_EQ(f.surfaces().Image2.brush.color, clPlum);
}

// The file's identity: a file written again through the atomic writer is a
// new file, even with the same bytes.
ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat st{};
    // Gives 0 when the path cannot be looked up.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(ColourWays, TheKeptRecentColoursAreReadAtStartAndWrittenOnlyWhenTheyChange)
{
    recovery::testing::TempFolder temp;
    // Declared outside the loop because each form is handed a pointer to it and must not outlive
    // it.
    recovery::JournalFolder folder = recovery::testing::openFolder(temp);
    const std::filesystem::path file = temp.journals() / palette::kRecentColoursFile;
    // Colours are added oldest first, so plum, added last, leads the list.
    palette::RecentColours kept;
    kept.add(clTeal);
    kept.add(clPlum);
    const struct {
        const char* what;
        std::string bytes;
        // What the model must hold after reading, newest first. In the damaged text 8e4585 is
        // plum, (142, 69, 133), yet nothing is expected: a damaged list is dropped whole, not read
        // in part.
        std::vector<Colour> read;
    } cases[] = {
        {"a whole list", kept.toText(), {clPlum, clTeal}},
        {"a damaged one", "Tesmora recent colours 1\n2\n8e4585\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recovery::testing::writeFile(file, c.bytes);
        // Taken after the test's own write, so a different number later can only come from the
        // program writing the file again.
        const ino_t written = inodeOf(file);
        // The palette is already open when the journal starts, so it can show the kept colours
        // only if it is told of them.
        Editor e;
        ASSERT_TRUE(e.d.form->startJournal(&folder));
        const auto recent = e.d.form->colours().recent().colours();
        EXPECT_EQ(std::vector<Colour>(recent.begin(), recent.end()), c.read);
        EXPECT_EQ(e.firstRecentInPalette(), c.read.empty() ? clInvalid : c.read.front()) << "ﾊﾟﾚｯﾄ heard it";
        // Restoring the list is itself a change the model announces; it must not lead to a write,
        // not even over a damaged file.
        EXPECT_EQ(recovery::testing::readFile(file), c.bytes) << "read, and left as it was";
        EXPECT_EQ(inodeOf(file), written) << "not written again";

        // Each colour used is kept: the list as it is now, newest first.
        palette::RecentColours now = palette::RecentColours::fromText(c.bytes);
        // With the whole list, plum is already newest and the text stays the same, then teal moves
        // to the front. From the damaged one the list grows to plum, then to teal and plum.
        for (const Colour used : {clPlum, clTeal}) {
            e.d.dialogs.colours.push_back(used);
            e.d.form->pencolorClick();
            now.add(used);
            // Read after each colour, while the form is still open: the file is written at once
            // and not on closing.
            EXPECT_EQ(recovery::testing::readFile(file), now.toText());
        }
        e.d.form->hide();
    }
}

} // namespace
} // namespace tesmora
