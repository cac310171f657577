// A scaled screen gives the window positions between logical pixels. The
// pen must paint the cell under the pointer and the labels name it, up to
// the view's outer edge, however the toolkit would have rounded.
#include "app/platform/exact_pointer.h"
#include "tests/support/form_driver.h"

#include <QMouseEvent>
#include <QWindow>

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using testing::FormDriver;

class ExactPointerTest : public ::testing::Test {
protected:
    ExactPointerTest() { qApp->installEventFilter(&exact); }
    ~ExactPointerTest() override { qApp->removeEventFilter(&exact); }

    // An event as the platform hands it to the window, at a position in
    // the magnified view's logical coordinates.
    static void send(FormDriver& d, QEvent::Type type, QPointF view, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF at = QPointF(d.form->Image2->mapTo(d.form.get(), QPoint(0, 0))) + view;
        QMouseEvent event(type, at, at, QPointF(d.form->mapToGlobal(QPoint(0, 0))) + at, button, buttons, {});
        QCoreApplication::sendEvent(d.form->windowHandle(), &event);
    }
    static void click(FormDriver& d, QPointF view)
    {
        send(d, QEvent::MouseButtonPress, view, Qt::LeftButton, Qt::LeftButton);
        send(d, QEvent::MouseButtonRelease, view, Qt::LeftButton, Qt::NoButton);
    }
    // The image pixels the pen painted.
    static std::vector<std::pair<int, int>> painted(FormDriver& d)
    {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (d.image().GetPixel(x, y) != clOlive)
                    cells.emplace_back(x, y);
        return cells;
    }

    ExactPointer exact;
};

TEST_F(ExactPointerTest, APenClickPaintsTheCellThePointerIsIn)
{
    struct Case {
        QPointF view;
        std::optional<std::pair<int, int>> cell;
    };
    // Half a logical pixel is one screen pixel at scale 2; rounded, each of
    // these would reach the next cell or miss the view.
    const Case cases[] = {
        {{7.5, 100.5}, std::pair(0, 12)},
        {{8.0, 100.5}, std::pair(1, 12)},
        {{100.5, 15.75}, std::pair(12, 1)},
        {{0.25, 0.25}, std::pair(0, 0)},
        {{255.5, 255.5}, std::pair(31, 31)},
        {{255.9, 0.5}, std::pair(31, 0)},
        {{-0.5, 4.5}, std::nullopt},
        {{4.5, 256.25}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("at %1,%2").arg(c.view.x()).arg(c.view.y()).toStdString());
        FormDriver d;
        d.selectTool(d.form->dot);
        click(d, c.view);
        const std::vector<std::pair<int, int>> want =
            c.cell ? std::vector<std::pair<int, int>>{*c.cell} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(painted(d), want);
    }
}

TEST_F(ExactPointerTest, MovesNameTheCellAndADragStaysInIt)
{
    FormDriver d;
    d.selectTool(d.form->dot);
    send(d, QEvent::MouseMove, {15.5, 23.75}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(d.form->pos_x->text(), QStringLiteral("X:1"));
    EXPECT_EQ(d.form->pos_y->text(), QStringLiteral("Y:2"));
    send(d, QEvent::MouseMove, {255.5, 255.5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(d.form->pos_x->text(), QStringLiteral("X:31"));
    EXPECT_EQ(d.form->pos_y->text(), QStringLiteral("Y:31"));

    // From a cell's first screen pixel to its last, and released there.
    send(d, QEvent::MouseButtonPress, {40.0, 40.0}, Qt::LeftButton, Qt::LeftButton);
    send(d, QEvent::MouseMove, {47.5, 47.5}, Qt::NoButton, Qt::LeftButton);
    send(d, QEvent::MouseButtonRelease, {47.5, 47.5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(painted(d), (std::vector<std::pair<int, int>>{{5, 5}}));
}

} // namespace
} // namespace tesmora
