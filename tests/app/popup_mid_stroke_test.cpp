// A menu, or any other popup, that opens while a button is held on the
// magnified view takes the pointer, and the release goes to it. The stroke
// then ends where the pointer last was on the view, as a release there
// would end it; nothing of its preview is left in the image, and the
// pointer moving on with no button held draws nothing.
//
// The pointer is driven through the window, as the platform drives it, so
// the toolkit hands it to the popup as it would on a desktop.
#include "tests/support/form_driver.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::FormDriver;

// What a shape's preview leaves on olive, the colour of a new image.
const Colour kPreviewOnOlive = rgb(128, 128, 255);

std::vector<Colour> pixelsOf(const Surface& image)
{
    std::vector<Colour> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.GetPixel(x, y));
    return pixels;
}

// How many pixels of a and b differ.
int differing(const Surface& a, const Surface& b)
{
    const std::vector<Colour> left = pixelsOf(a);
    const std::vector<Colour> right = pixelsOf(b);
    int count = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        count += left[i] != right[i] ? 1 : 0;
    return count;
}

int previewPixels(const Surface& image)
{
    const std::vector<Colour> pixels = pixelsOf(image);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), kPreviewOnOlive));
}

// The editor driven through its window: the pointer on image cells, and
// keys as the keyboard sends them.
// How long a loaded machine may take to show or take away a popup; the
// waits end as soon as it has.
constexpr int kPatience = 30000;

struct WindowDriver {
    WindowDriver()
    {
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form, kPatience))
            ADD_FAILURE() << "the window is not active";
    }
    QPoint at(QPoint cell) const { return form.Image2->mapTo(&form, FormDriver::pixel(cell.x(), cell.y())); }
    void press(QPoint cell) { QTest::mousePress(window(), Qt::LeftButton, {}, at(cell)); }
    void moveTo(QPoint cell) { QTest::mouseMove(window(), at(cell)); }
    void release(QPoint cell) { QTest::mouseRelease(window(), Qt::LeftButton, {}, at(cell)); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window(), key, modifiers); }
    QWindow* window() { return form.windowHandle(); }

    FormDriver d;
    TForm1& form = *d.form;
    // A popup of the test's own, over the view.
    std::unique_ptr<QWidget> popup;
};

// How a popup comes while the button is held, and how it goes once the
// button is up.
struct PopupWay {
    const char* what;
    std::function<void(WindowDriver&)> open;
    std::function<void(WindowDriver&)> close;
};

std::vector<PopupWay> popupWays()
{
    const auto escape = [](WindowDriver& w) { w.key(Qt::Key_Escape); };
    // The editor has no context menu or other popup of its own: the test
    // brings its own.
    return {
        {"編集 opened by Alt+E", [](WindowDriver& w) { w.key(Qt::Key_E, Qt::AltModifier); }, escape},
        {"編集 opened by a click on the menu bar",
            [](WindowDriver& w) {
                const QRect item = w.form.MainMenu1->actionGeometry(w.form.E1->menuAction());
                QTest::mousePress(w.form.MainMenu1, Qt::LeftButton, {}, item.center());
            },
            escape},
        {"a context menu",
            [](WindowDriver& w) {
                auto menu = std::make_unique<QMenu>(w.form.Image2);
                menu->addAction(QStringLiteral("item"));
                menu->popup(w.form.Image2->mapToGlobal(QPoint(100, 100)));
                w.popup = std::move(menu);
            },
            escape},
        {"a popup",
            [](WindowDriver& w) {
                w.popup = std::make_unique<QWidget>(w.form.Image2, Qt::Popup);
                w.popup->setGeometry(QRect(w.form.Image2->mapToGlobal(QPoint(150, 150)), QSize(40, 40)));
                w.popup->show();
            },
            [](WindowDriver& w) { w.popup->close(); }},
    };
}

struct StrokeWay {
    const char* what;
    Qt::Key tool;
    bool mirrored;
};

TEST(PopupMidStroke, EndsTheStrokeWhereItWasAndLeavesNoPreview)
{
    const StrokeWay strokes[] = {
        {"ライン", Qt::Key_2, false},
        {"□枠", Qt::Key_3, false},
        {"ライン, mirrored", Qt::Key_2, true},
        {"ペン", Qt::Key_1, false},
    };
    const QPoint from(4, 5);
    const std::vector<QPoint> drag{{8, 7}, {12, 9}, {19, 13}};
    const std::vector<QPoint> afterwards{{22, 20}, {6, 25}, {27, 3}};
    const QPoint clicked(10, 28);
    for (const PopupWay& way : popupWays()) {
        for (const StrokeWay& stroke : strokes) {
            SCOPED_TRACE(std::string(way.what) + ", " + stroke.what);
            FormDriver reference;
            WindowDriver w;
            for (TForm1* f : {&w.form, reference.form.get()})
                f->MirrorH1->setChecked(stroke.mirrored);
            w.key(stroke.tool);
            QTest::keyClick(reference.form.get(), stroke.tool);

            w.press(from);
            reference.press(FormDriver::pixel(from.x(), from.y()));
            for (const QPoint cell : drag) {
                w.moveTo(cell);
                reference.moveTo(FormDriver::pixel(cell.x(), cell.y()));
            }
            ASSERT_TRUE(w.form.state().drawing);
            way.open(w);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kPatience));
            EXPECT_FALSE(w.form.state().drawing) << "the popup ended the stroke";
            EXPECT_TRUE(w.form.Undo1->isEnabled()) << "and the commands are back";
            // As if released at the last cell the view saw.
            reference.release(FormDriver::pixel(drag.back().x(), drag.back().y()));
            EXPECT_EQ(differing(w.d.image(), reference.image()), 0);

            w.release(afterwards.front()); // the popup has it
            way.close(w);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, kPatience));
            for (const QPoint cell : afterwards)
                w.moveTo(cell);
            EXPECT_EQ(differing(w.d.image(), reference.image()), 0) << "moves with no button held";
            EXPECT_EQ(previewPixels(w.d.image()), 0);

            w.key(Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(reference.form.get(), Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(differing(w.d.image(), reference.image()), 0) << "after Ctrl+Z";
            EXPECT_EQ(previewPixels(w.d.image()), 0) << "after Ctrl+Z";

            w.press(clicked);
            w.release(clicked);
            reference.press(FormDriver::pixel(clicked.x(), clicked.y()));
            reference.release(FormDriver::pixel(clicked.x(), clicked.y()));
            EXPECT_EQ(differing(w.d.image(), reference.image()), 0) << "after the next click";
            EXPECT_EQ(previewPixels(w.d.image()), 0) << "after the next click";
        }
    }
}

// A release the view never saw, however it went missing: the next move
// without the button ends the stroke where the last one left it.
TEST(PopupMidStroke, AMoveWithoutTheButtonEndsAStrokeWhoseReleaseWentElsewhere)
{
    FormDriver reference;
    WindowDriver w;
    w.key(Qt::Key_2);
    QTest::keyClick(reference.form.get(), Qt::Key_2);
    w.press({3, 3});
    w.moveTo({20, 9});
    reference.press(FormDriver::pixel(3, 3));
    reference.moveTo(FormDriver::pixel(20, 9));
    reference.release(FormDriver::pixel(20, 9));

    const QPointF at = w.at({25, 25});
    QMouseEvent buttonless(QEvent::MouseMove, at, at, w.window()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(w.window(), &buttonless);
    EXPECT_FALSE(w.form.state().drawing);
    EXPECT_EQ(differing(w.d.image(), reference.image()), 0);
    EXPECT_EQ(previewPixels(w.d.image()), 0);
    // The toolkit still counts the button down; it comes up away from the view.
    QTest::mouseRelease(w.window(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(differing(w.d.image(), reference.image()), 0);
}

} // namespace
} // namespace tesmora
