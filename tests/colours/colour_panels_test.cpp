/*
 * Drives the pen, brush and transparent colour panels with mouse events and checks that a chosen
 * colour reaches the image's pen or brush and the panel that shows it. FormDriver supplies the
 * form, and its scripted dialogs stand in for real ones: a test queues answers in
 * d.dialogs.colours before the click, with nullopt for a cancel, and reads from d.dialogs.shown
 * what was opened. Choosing a colour must neither paint nor mark the document as modified.
 */
#include "core/qt/qt_colour.h"
#include "tests/support/form_driver.h"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using testing::FormDriver;
using Kind = testing::ScriptedDialogs::Kind;

constexpr Colour clRed = rgb(255, 0, 0);
constexpr Colour clTeal = rgb(0, 128, 128);
const QPoint kInside(12, 12);

// Copies the pixels out, so a snapshot taken before a click stays as it was when the surface
// changes.
std::vector<Colour> pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

TEST(ColourDialog, ConfirmSetsTheColourAndCancelChangesNothing)
{
    struct Case {
        const char* name;
        bool pen;
        std::optional<Colour> answer;
    };
    const Case cases[] = {
        {"pen confirmed", true, clRed},
        {"pen cancelled", true, std::nullopt},
        {"brush confirmed", false, clTeal},
        {"brush cancelled", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormDriver d;
        TForm1& f = *d.form;
        const std::vector<Colour> before = pixelsOf(d.image());
        // The answer has to be queued before the click, because the dialog is answered while the
        // click is being handled.
        d.dialogs.colours.push_back(c.answer);
        QTest::mouseClick(c.pen ? f.pencolor : f.brushcolor, Qt::LeftButton, {}, kInside);

        ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::Colour});
        // This holds for the brush cases too: the brush starts white, yet its dialog opens on
        // black, so the start colour is not taken from the clicked panel.
        EXPECT_EQ(d.dialogs.shown[0].initialColour, clBlack) << "black the first time";
        // Only a confirmed answer moves a colour, and only on its own side: with "brush confirmed"
        // the brush turns teal and the pen stays black.
        const Colour penWanted = (c.pen && c.answer) ? *c.answer : clBlack;
        const Colour brushWanted = (!c.pen && c.answer) ? *c.answer : clWhite;
        EXPECT_EQ(d.image().pen.color, penWanted);
        EXPECT_EQ(f.state().pen_color, penWanted);
        EXPECT_EQ(f.pencolor->color(), toQColor(penWanted));
        EXPECT_EQ(d.image().brush.color, brushWanted);
        EXPECT_EQ(f.brushcolor->color(), toQColor(brushWanted));
        EXPECT_EQ(pixelsOf(d.image()), before);
        EXPECT_FALSE(f.document().modified());
    }
}

TEST(ColourDialog, OpensOnTheColourLastConfirmedFromEitherPanel)
{
    FormDriver d;
    TForm1& f = *d.form;
    // Used up in click order: the pen gets red, the brush dialog is cancelled, the pen gets teal.
    d.dialogs.colours = {clRed, std::nullopt, clTeal};
    QTest::mouseClick(f.pencolor, Qt::LeftButton, {}, kInside);
    QTest::mouseClick(f.brushcolor, Qt::LeftButton, {}, kInside);
    QTest::mouseClick(f.pencolor, Qt::LeftButton, {}, kInside);
    ASSERT_EQ(d.dialogs.shown.size(), 3);
    EXPECT_EQ(d.dialogs.shown[1].initialColour, clRed);
    EXPECT_EQ(d.dialogs.shown[2].initialColour, clRed) << "a cancelled dialog remembers nothing";
    EXPECT_EQ(f.state().pen_color, clTeal);

    // The new pen colour paints.
    d.press(FormDriver::pixel(2, 2));
    d.release(FormDriver::pixel(2, 2));
    EXPECT_EQ(d.image().GetPixel(2, 2), clTeal);
}

TEST(ColourPanels, StayPressedWhileTheDialogIsOpenAndRiseAfter)
{
    FormDriver d;
    TForm1& f = *d.form;
    for (Panel* panel : {f.pencolor, f.brushcolor}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        bool loweredWhileOpen = false;
        // Runs while the scripted dialog is open, the only moment at which the panel's state
        // during the dialog can be seen.
        d.dialogs.whileOpen = [&] { loweredWhileOpen = panel->bevelLowered(); };
        d.dialogs.colours.push_back(std::nullopt);
        // Press and release are sent apart so that the bevel can be checked between them; the
        // dialog opens on the release.
        QTest::mousePress(panel, Qt::LeftButton, {}, kInside);
        EXPECT_TRUE(panel->bevelLowered());
        QTest::mouseRelease(panel, Qt::LeftButton, {}, kInside);
        EXPECT_TRUE(loweredWhileOpen);
        EXPECT_FALSE(panel->bevelLowered());
    }
    // The callback refers to locals of the loop body, which are gone by now, so it must not be
    // called again.
    d.dialogs.whileOpen = nullptr;

    // A release away from the panel raises it without opening the dialog,
    // and other buttons never open it.
    d.dialogs.shown.clear();
    QTest::mousePress(f.pencolor, Qt::LeftButton, {}, kInside);
    QTest::mouseRelease(f.pencolor, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_FALSE(f.pencolor->bevelLowered());
    // Any button lowers the panel, but only the left one leads to the dialog.
    QTest::mousePress(f.brushcolor, Qt::RightButton, {}, kInside);
    EXPECT_TRUE(f.brushcolor->bevelLowered());
    QTest::mouseRelease(f.brushcolor, Qt::RightButton, {}, kInside);
    EXPECT_FALSE(f.brushcolor->bevelLowered());
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
}

TEST(TransparentColour, HandsOliveToThePenOrTheBrush)
{
    struct Case {
        Qt::MouseButton button;
        bool penOlive;
        bool brushOlive;
    };
    const Case cases[] = {
        {Qt::LeftButton, true, false},
        {Qt::RightButton, false, true},
        {Qt::MiddleButton, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        FormDriver d;
        TForm1& f = *d.form;
        // The colour is handed over on the press: everything up to the release is checked with the
        // button still down.
        QTest::mousePress(f.transcolor, c.button, {}, kInside);
        EXPECT_TRUE(f.transcolor->bevelLowered());
        // The caption is lime while the panel is down and black again once it rises.
        EXPECT_EQ(f.transcolor->captionColor(), QColor(0, 255, 0));
        EXPECT_EQ(f.state().pen_color, c.penOlive ? clOlive : clBlack);
        EXPECT_EQ(d.image().pen.color, c.penOlive ? clOlive : clBlack);
        EXPECT_EQ(f.pencolor->color(), toQColor(c.penOlive ? clOlive : clBlack));
        EXPECT_EQ(d.image().brush.color, c.brushOlive ? clOlive : clWhite);
        EXPECT_EQ(f.brushcolor->color(), toQColor(c.brushOlive ? clOlive : clWhite));
        QTest::mouseRelease(f.transcolor, c.button, {}, kInside);
        EXPECT_FALSE(f.transcolor->bevelLowered());
        EXPECT_EQ(f.transcolor->captionColor(), QColor(Qt::black));
        EXPECT_EQ(f.transcolor->color(), QColor(128, 128, 0)) << "the transparent colour never changes";
        EXPECT_FALSE(f.document().modified());
        EXPECT_TRUE(d.dialogs.shown.isEmpty());
    }
}

TEST(TransparentColour, AnOlivePenPaintsOlive)
{
    FormDriver d;
    TForm1& f = *d.form;
    // A new image is olive already, so the pixel is made red first; otherwise olive at the end
    // would not show that the pen had painted.
    d.image().SetPixel(5, 5, clRed);
    QTest::mouseClick(f.transcolor, Qt::LeftButton, {}, kInside);
    d.press(FormDriver::pixel(5, 5));
    d.release(FormDriver::pixel(5, 5));
    EXPECT_EQ(d.image().GetPixel(5, 5), clOlive);
}

} // namespace
} // namespace tesmora
