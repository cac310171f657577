// The window keeps its light design on a dark desktop, its dialogs follow
// the desktop, and the small icons read on light and dark panels.
#include "app/look/glyphs.h"
#include "app/look/style.h"
#include "tests/support/form_driver.h"

#include <QColorDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tesmora {
namespace {

using testing::FormDriver;

// Relative luminance and contrast ratio as the accessibility guidelines
// define them; 4.5:1 is their minimum for normal text.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kTextContrast = 4.5;

// The colour most pixels of the area have: a button's or label's face.
QRgb face(const QImage& img, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[img.pixel(x, y) | 0xff000000u];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

QRgb darkest(const QImage& img, const QRect& area)
{
    QRgb best = qRgb(255, 255, 255);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (luminance(img.pixel(x, y)) < luminance(best))
                best = img.pixel(x, y);
    return best;
}

QPalette darkPalette()
{
    QPalette p(QColor(53, 53, 53), QColor(42, 42, 42));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    return p;
}

// The desktop's palette for one test, put back afterwards.
class DesktopPalette {
public:
    explicit DesktopPalette(const QPalette& p) : m_saved(QApplication::palette()) { QApplication::setPalette(p); }
    ~DesktopPalette() { QApplication::setPalette(m_saved); }
    DesktopPalette(const DesktopPalette&) = delete;
    DesktopPalette& operator=(const DesktopPalette&) = delete;

private:
    QPalette m_saved;
};

enum class DarkPaletteArrives { BeforeWindow, AfterWindow };

// The window on the program's own style, as the program runs it.
class DarkDesktop : public ::testing::TestWithParam<DarkPaletteArrives> {
protected:
    static void SetUpTestSuite() { QApplication::setStyle(new TesmoraStyle); }
};

TEST_P(DarkDesktop, WindowKeepsItsLightDesignAndDialogsFollowTheDesktop)
{
    const bool before = GetParam() == DarkPaletteArrives::BeforeWindow;
    std::optional<DesktopPalette> desktop;
    if (before)
        desktop.emplace(darkPalette());
    FormDriver driver;
    TForm1& form = *driver.form;
    if (!before)
        desktop.emplace(darkPalette());
    QApplication::processEvents();

    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString file =
        before ? QStringLiteral("look_dark_before_window.png") : QStringLiteral("look_dark_after_window.png");
    EXPECT_TRUE(shot.save(file));

    auto inShot = [&](QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };

    // The window's face stays light.
    const QRect central = inShot(form.centralWidget());
    const QRgb windowFace = face(shot, QRect(central.topLeft(), QSize(central.width(), 6)));
    EXPECT_GT(qGray(windowFace), 200) << std::hex << windowFace;

    // The down button (the pen, chosen at start) stands clearly apart from
    // the up ones: twenty grey levels is a step any eye sees on a face of
    // even colour, where the style's own faint sunken face is a few levels.
    ASSERT_TRUE(form.dot->isChecked());
    const QRect down = inShot(form.dot).adjusted(3, 3, -3, -3);
    const QRgb downFace = face(shot, down);
    for (QToolButton* up : {form.line, form.rects, form.flood}) {
        const QRect upArea = inShot(up).adjusted(3, 3, -3, -3);
        const QRgb upFace = face(shot, upArea);
        EXPECT_GE(std::abs(qGray(downFace) - qGray(upFace)), 20)
            << up->objectName().toStdString() << std::hex << " down " << downFace << " up " << upFace;
        // The line glyph is all black strokes; the glyph must read on its face.
        if (up == form.line) {
            EXPECT_GE(contrast(darkest(shot, upArea), upFace), kTextContrast);
        }
    }
    // The pen's black outline reads on the down face too.
    EXPECT_GE(contrast(darkest(shot, down), downFace), kTextContrast) << std::hex << downFace;

    // The coordinate labels' text reads on their background.
    for (QWidget* label : {static_cast<QWidget*>(form.pos_x), static_cast<QWidget*>(form.pos_y)}) {
        const QRect area = inShot(label);
        EXPECT_GE(contrast(darkest(shot, area), face(shot, area)), kTextContrast) << label->objectName().toStdString();
    }

    // Dialogs are windows of their own and follow the desktop.
    const QColor darkFace = darkPalette().color(QPalette::Window);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("t"), QMessageBox::Ok, &form);
    EXPECT_EQ(box.palette().color(QPalette::Window), darkFace);
    QColorDialog colours(&form);
    EXPECT_EQ(colours.palette().color(QPalette::Window), darkFace);
    box.show();
    colours.show();
    QApplication::processEvents();
    EXPECT_EQ(box.palette().color(QPalette::Window), darkFace);
    EXPECT_EQ(colours.palette().color(QPalette::Window), darkFace);
}

INSTANTIATE_TEST_SUITE_P(Look, DarkDesktop,
    ::testing::Values(DarkPaletteArrives::BeforeWindow, DarkPaletteArrives::AfterWindow), [](const auto& info) {
        return info.param == DarkPaletteArrives::BeforeWindow ? std::string("BeforeWindow")
                                                              : std::string("AfterWindow");
    });

// The small icons are drawn pixel by pixel: every pixel fully opaque or
// fully transparent, and the lettering (the dark pixels above the small
// window) keeps a light edge that stands out on both kinds of panel.
TEST(SmallIcons, PixelDrawnAndLetteringReadsOnLightAndDark)
{
    struct Case {
        int size;
        int letteringRows; // rows above the small window
    };
    for (const Case c : {Case{16, 7}, Case{22, 8}, Case{24, 9}}) {
        SCOPED_TRACE(c.size);
        const QImage icon = iconImage(c.size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(c.size, c.size));
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const int a = qAlpha(icon.pixel(x, y));
                ASSERT_TRUE(a == 0 || a == 255) << x << "," << y << " alpha " << a;
            }
        for (const QRgb panel : {qRgb(255, 255, 255), qRgb(0x30, 0x30, 0x30)}) {
            auto on = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= c.size || y >= c.size || qAlpha(icon.pixel(x, y)) == 0)
                    return panel;
                return icon.pixel(x, y) | 0xff000000u;
            };
            int letters = 0;
            for (int y = 0; y < c.letteringRows; ++y)
                for (int x = 0; x < c.size; ++x) {
                    if (qAlpha(icon.pixel(x, y)) == 0 || qGray(icon.pixel(x, y)) >= 128)
                        continue;
                    ++letters;
                    // Every edge of a letter stroke meets a pixel that
                    // contrasts with it, whatever the panel.
                    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        const int nx = x + d.x();
                        const int ny = y + d.y();
                        if (icon.valid(nx, ny) && qAlpha(icon.pixel(nx, ny)) != 0 && qGray(icon.pixel(nx, ny)) < 128)
                            continue; // more of the stroke
                        const QRgb n = on(nx, ny);
                        EXPECT_GE(contrast(on(x, y), n), kTextContrast)
                            << x << "," << y << " panel " << std::hex << panel;
                    }
                }
            EXPECT_GE(letters, 20) << "the word is there";
        }
    }
}

} // namespace
} // namespace tesmora
