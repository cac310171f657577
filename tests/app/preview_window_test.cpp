// The preview window: opened, read and closed by keys, placed clear of the
// editor's other windows, following every step of the image but no pointer
// move, changing nothing, and painting its pictures in the screen's own
// pixels at whatever scale the screen has (this test runs at 1, 1.5 and 2).
#include "app/history/history_window.h"
#include "app/palette/palette_window.h"
#include "app/preview/preview_window.h"
#include "core/qt/qt_colour.h"
#include "formats/picture_encode.h"
#include "surface/preview_tile.h"
#include "tests/support/form_driver.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace tesmora {
namespace {

using testing::FormDriver;

const QKeySequence kPreviewKeys(QStringLiteral("Ctrl+Shift+P"));

// The editor with its preview window opened by its keys, as a person opens it.
struct Opened {
    Opened()
    {
        d.form->activateWindow();
        if (!QTest::qWaitForWindowActive(d.form.get()))
            ADD_FAILURE() << "the main window is not active";
        QTest::keySequence(d.form.get(), kPreviewKeys);
        window = d.form->previewWindow();
        if (!window || !QTest::qWaitForWindowExposed(window))
            ADD_FAILURE() << "the preview window did not open";
    }
    FormDriver d;
    PreviewWindow* window = nullptr;
};

void click(FormDriver& d, int x, int y)
{
    d.press(FormDriver::pixel(x, y));
    d.release(FormDriver::pixel(x, y));
}

// What the tile should show of the image, one pixel a screen pixel at the
// screen's scale, as the plain composition makes it.
QImage expectedPicture(const PreviewTile* tile, const Surface& image, qreal scale)
{
    const QSize area = tile->pictureArea(scale);
    const int width = static_cast<int>(std::ceil(area.width() * scale - 1e-9));
    const int height = static_cast<int>(std::ceil(area.height() * scale - 1e-9));
    const Surface tileSurface = preview::composeTile(
        image, tile->backdrop(), preview::tileLayout(image.width(), image.height(), width, height));
    return qImageOf<toQRgb>(tileSurface.pixels(), tileSurface.width(), tileSurface.height(), QImage::Format_RGB32);
}

// The screen pixels the whole window paints, and how many of each tile's
// pictures differ from the image: each tile is looked for where it stands
// in the window, in the window's own pixels.
int wrongPixels(PreviewWindow* window, const Surface& image)
{
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = shown.devicePixelRatio();
    int wrong = 0;
    for (const PreviewTile* tile : window->tiles()) {
        const QImage expected = expectedPicture(tile, image, scale);
        const QPointF corner = QPointF(tile->mapTo(window, QPoint(0, 0))) * scale;
        const QPoint at(qRound(corner.x()), qRound(corner.y()));
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                if (!shown.rect().contains(at + QPoint(x, y)) || shown.pixel(at + QPoint(x, y)) != expected.pixel(x, y))
                    ++wrong;
            }
        }
    }
    return wrong;
}

// Counts the paints of the tiles while it lives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(PreviewWindow* window)
    {
        for (PreviewTile* tile : window->tiles())
            tile->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(PreviewWindow, ItsKeysOpenItEachTileReadsAsANamedPictureAndEscapeClosesIt)
{
    Opened o;
    ASSERT_TRUE(o.window);
    EXPECT_EQ(o.d.form->Preview1->text(), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ(&V)..."));
    EXPECT_TRUE(o.window->isWindow());
    EXPECT_EQ(o.window->parentWidget(), o.d.form.get());
    EXPECT_EQ(o.window->windowTitle(), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    EXPECT_EQ(o.window->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // No two of the window's commands share a key, so Ctrl+Shift+P is the
    // preview's alone.
    std::set<std::string> keys;
    for (const QAction* a : o.d.form->findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts())
            EXPECT_TRUE(keys.insert(key.toString().toStdString()).second) << key.toString().toStdString();
    }
    EXPECT_TRUE(keys.count("Ctrl+Shift+P"));

    // A screen reader reads each tile as a picture named for its backdrop,
    // and Tab goes from one to the next.
    const QStringList names{QStringLiteral("ﾌﾟﾚﾋﾞｭｰ: 白"), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ: ｳｨﾝﾄﾞｳの色"),
        QStringLiteral("ﾌﾟﾚﾋﾞｭｰ: 濃い灰色"), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ: 黒"), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ: 市松模様")};
    ASSERT_EQ(o.window->tiles().size(), names.size());
    ASSERT_TRUE(QTest::qWaitForWindowActive(o.window));
    for (qsizetype i = 0; i < names.size(); ++i) {
        PreviewTile* tile = o.window->tiles()[i];
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(tile);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->text(QAccessible::Name), names[i]);
        EXPECT_EQ(spoken->role(), QAccessible::Graphic);
        EXPECT_EQ(QApplication::focusWidget(), tile) << "Tab " << i;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(o.window->isVisible()) << "Escape closes it";
    EXPECT_TRUE(o.d.form->isVisible());

    // It waits while a stroke is under way, whose preview is in the image.
    o.d.selectTool(o.d.form->rects);
    o.d.press(FormDriver::pixel(2, 2));
    o.d.moveTo(FormDriver::pixel(8, 8));
    EXPECT_FALSE(o.d.form->Preview1->isEnabled());
    o.d.release(FormDriver::pixel(8, 8));
    EXPECT_TRUE(o.d.form->Preview1->isEnabled());
    o.d.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(o.d.form.get()));
    QTest::keySequence(o.d.form.get(), kPreviewKeys);
    EXPECT_TRUE(o.window->isVisible()) << "opened again";
    EXPECT_EQ(wrongPixels(o.window, o.d.image()), 0) << "and showing the rectangle drawn while it was closed";
}

TEST(PreviewWindow, FollowsEveryStepOfTheImageAndNoPointerMove)
{
    Opened o;
    ASSERT_TRUE(o.window);
    FormDriver& d = o.d;
    EXPECT_EQ(wrongPixels(o.window, d.image()), 0) << "a new image";

    const struct {
        const char* step;
        std::function<void()> take;
    } steps[] = {
        {"a pen stroke", [&] { click(d, 3, 4); }},
        {"a flood fill",
            [&] {
                d.dialogs.colours.push_back(rgb(255, 0, 0));
                d.form->pencolorClick();
                d.selectTool(d.form->flood);
                click(d, 20, 20);
            }},
        {"Undo", [&] { d.form->Undo1->trigger(); }},
        {"Redo", [&] { d.form->Redo1->trigger(); }},
        {"a flip", [&] { d.form->FlipH1->trigger(); }},
        {"a shift", [&] { d.form->ShiftDown1->trigger(); }},
        {"a step brought back from the history", [&] { d.form->restoreStep(2); }},
        {"a paste",
            [&] {
                Surface pasted(kImageSize, kImageSize, rgb(10, 200, 30));
                pasted.SetPixel(5, 5, clOlive);
                auto* data = new QMimeData;
                const std::vector<std::uint8_t> png = picture::encode(pasted, picture::Format::Png);
                data->setData(QStringLiteral("image/png"),
                    QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
                QGuiApplication::clipboard()->setMimeData(data);
                d.form->Paste1->trigger();
            }},
        {"New",
            [&] {
                d.dialogs.answers.push_back(false); // no saving first
                d.form->New1->trigger();
            }},
    };
    Surface before = d.image();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.take();
        EXPECT_NE(std::vector<Colour>(d.image().pixels().begin(), d.image().pixels().end()),
            std::vector<Colour>(before.pixels().begin(), before.pixels().end()))
            << "the step changed the image";
        EXPECT_EQ(wrongPixels(o.window, d.image()), 0);
        before = d.image();
    }

    // A drag changes the image on every move, its preview included, and the
    // window neither hears of it nor paints until the release.
    d.selectTool(d.form->line);
    const Surface beforeDrag = d.image();
    QApplication::processEvents(); // the paints the last step asked for
    PaintCounter counter(o.window);
    d.press(FormDriver::pixel(1, 1));
    for (int x = 2; x < 30; ++x)
        d.moveTo(FormDriver::pixel(x, 20));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "painted while the pointer moved";
    EXPECT_EQ(wrongPixels(o.window, beforeDrag), 0) << "the image as it was before the drag";
    d.release(FormDriver::pixel(29, 20));
    EXPECT_EQ(wrongPixels(o.window, d.image()), 0) << "the line, once released";
}

TEST(PreviewWindow, ChangesNeitherTheImageNorItsHistoryNorItsMark)
{
    FormDriver d;
    click(d, 4, 4);
    const std::vector<Colour> image(d.image().pixels().begin(), d.image().pixels().end());
    const std::size_t steps = d.form->history().size();
    const bool modified = d.form->document().modified();
    const QString title = d.form->windowTitle();

    d.form->Preview1->trigger();
    PreviewWindow* window = d.form->previewWindow();
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    for (PreviewTile* tile : window->tiles()) {
        tile->setFocus();
        tile->grab();
    }
    QTest::keyClick(window, Qt::Key_Escape);
    d.form->Preview1->trigger();
    window->close();

    EXPECT_EQ(std::vector<Colour>(d.image().pixels().begin(), d.image().pixels().end()), image);
    EXPECT_EQ(d.form->history().size(), steps) << "no step in the history or the journal";
    EXPECT_EQ(d.form->document().modified(), modified);
    EXPECT_EQ(d.form->windowTitle(), title);
}

TEST(PreviewWindow, OpensClearOfTheMainWindowTheHistoryAndThePalette)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    enum class First { Preview, Others };
    for (const First first : {First::Others, First::Preview}) {
        SCOPED_TRACE(first == First::Preview ? "the preview opened first" : "the others opened first");
        FormDriver d;
        const auto openOthers = [&] {
            d.form->History1Click();
            d.form->Palette1->trigger();
        };
        if (first == First::Others)
            openOthers();
        d.form->Preview1->trigger();
        if (first == First::Preview)
            openOthers();
        PreviewWindow* preview = d.form->previewWindow();
        auto* history = d.form->findChild<HistoryWindow*>();
        PaletteWindow* palette = d.form->paletteWindow();
        ASSERT_TRUE(preview && history && palette);
        for (QWidget* w :
            {static_cast<QWidget*>(preview), static_cast<QWidget*>(history), static_cast<QWidget*>(palette)})
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

        const QRect at = preview->frameGeometry();
        EXPECT_FALSE(at.intersects(d.form->frameGeometry())) << "over the main window";
        EXPECT_FALSE(at.intersects(history->frameGeometry())) << "over the history";
        EXPECT_FALSE(at.intersects(palette->frameGeometry())) << "over the palette";
        EXPECT_TRUE(room.contains(at)) << "off the screen";
    }
}

} // namespace
} // namespace tesmora
