// Mirror drawing: with a mirror on, every tool draws the mirror images of its
// figures too, in the image and in its XOR previews. The oracle throughout is
// the same gesture with the mirror off: what it paints, together with the
// mirror images of those pixels, is what the mirrored gesture paints; what
// its preview flips, ORed with the flips at the mirror images, is what the
// mirrored preview flips.
#include "gestures.h"
#include "tests/support/pictures.h"
#include "tools/image_painter.h"
#include "tools/mirror_painter.h"
#include "tools/tool_table.h"
#include "tools/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::Event;
using testing::Gesture;
using testing::picture;
using testing::pixelAt;
using testing::rows;
using testing::viewOf;

constexpr int kSize = Surfaces::kImageSize;
constexpr Colour clRed = rgb(255, 0, 0);

constexpr Mirror kLeftRight{.leftRight = true};
constexpr Mirror kTopBottom{.topBottom = true};
constexpr Mirror kBoth{.leftRight = true, .topBottom = true};
constexpr Mirror kMirrorsOn[] = {kLeftRight, kTopBottom, kBoth};

std::string nameOf(Mirror m)
{
    return m == kBoth ? "both mirrors" : m == kLeftRight ? "left-right mirror" : "top-bottom mirror";
}

// The pixel and its mirror images, itself first.
std::vector<Point> imagesOf(Point p, Mirror m)
{
    std::vector<Point> all{p};
    if (m.leftRight)
        all.push_back({kSize - 1 - p.x, p.y});
    if (m.topBottom)
        all.push_back({p.x, kSize - 1 - p.y});
    if (m.leftRight && m.topBottom)
        all.push_back({kSize - 1 - p.x, kSize - 1 - p.y});
    return all;
}

std::size_t indexOf(Point p) { return static_cast<std::size_t>(p.y * kSize + p.x); }

// A picture that no mirror maps onto itself, with no black, the pen colour,
// and no blue, which a preview would turn black.
std::vector<Colour> background()
{
    std::vector<Colour> all;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            all.push_back(rgb(static_cast<std::uint8_t>(40 + 6 * x), static_cast<std::uint8_t>(30 + 7 * y),
                static_cast<std::uint8_t>((13 * x + 5 * y) % 200 + 20)));
    return all;
}

// What a mirrored gesture leaves, from what the gesture leaves unmirrored on
// the same background.
enum class Effect {
    // Every pixel the plain gesture changed, and each mirror image of one,
    // is in the pen colour; the rest is the background.
    Painted,
    // Each pixel is the background XOR the OR of the bits the plain gesture
    // flipped there and at the pixel's mirror images.
    Flipped,
};

std::vector<Colour> mirrored(const std::vector<Colour>& plain, const std::vector<Colour>& before, Mirror m, Effect how)
{
    std::vector<Colour> out(before.size());
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = indexOf({x, y});
            bool painted = false;
            Colour flips = 0;
            for (const Point q : imagesOf({x, y}, m)) {
                painted = painted || plain[indexOf(q)] != before[indexOf(q)];
                flips |= plain[indexOf(q)] ^ before[indexOf(q)];
            }
            out[i] = how == Effect::Painted ? (painted ? clBlack : before[i]) : before[i] ^ flips;
        }
    return out;
}

// Where two images differ, for a failure message.
std::string differences(const std::vector<Colour>& actual, const std::vector<Colour>& expected)
{
    std::string out;
    for (std::size_t i = 0; i < actual.size() && out.size() < 400; ++i)
        if (actual[i] != expected[i])
            out += " (" + std::to_string(i % kSize) + "," + std::to_string(i / kSize) + ")";
    return out;
}

// The document as the window starts it, with a picture on it, a black pen
// and a white brush, and the tools reached as the window reaches them.
struct Editor {
    Editor(Mirror mirror, const std::vector<Colour>& pixels)
    {
        surfaces.blank(clOlive, clWhite);
        state.pen_color = clBlack;
        image().pen = Pen{clBlack, PenMode::Copy};
        image().assignPixels(pixels);
        handlers.setMirror(mirror);
    }

    Surface& image() { return surfaces.Image1; }
    std::vector<Colour> pixels() const { return {surfaces.Image1.pixels().begin(), surfaces.Image1.pixels().end()}; }

    EditorState state;
    Surfaces surfaces;
    ToolHandlers handlers{state, surfaces};
};

void apply(Editor& e, Tool tool, const Event& event) { testing::apply(e.handlers, tool, event); }

const std::vector<Gesture>& gestures()
{
    using K = Event::Kind;
    static const std::vector<Gesture> all{
        {"click", {{K::Press, {5, 6}}, {K::Release, {5, 6}}}},
        {"drag in the top-left quarter",
            {{K::Press, {3, 4}}, {K::Move, {6, 9}}, {K::Move, {9, 12}}, {K::Release, {9, 12}}}},
        {"drag across the vertical axis",
            {{K::Press, {10, 5}}, {K::Move, {13, 6}}, {K::Move, {20, 8}}, {K::Release, {20, 8}}}},
        {"drag across both axes",
            {{K::Press, {12, 10}}, {K::Move, {25, 13}}, {K::Move, {22, 25}}, {K::Release, {22, 25}}}},
        {"drag out past the edge",
            {{K::Press, {28, 3}}, {K::Move, {33, 1}}, {K::Move, {37, -5}}, {K::Release, {37, -5}}}},
        {"drag from edge to edge", {{K::Press, {0, 0}}, {K::Move, {5, 31}}, {K::Release, {5, 31}}}},
        {"release away from the last move", {{K::Press, {4, 20}}, {K::Move, {14, 27}}, {K::Release, {7, 17}}}},
    };
    return all;
}

const Tool kStrokeTools[] = {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen};

// After every event of every gesture, the mirrored image is what the oracle
// makes of the plain one: the pen's trail and each final figure with their
// mirror images, and during a drag the preview's flips with theirs. So the
// mirrored previews leave nothing behind once taken away either.
TEST(MirrorDrawing, EveryStrokeToolDrawsTheMirrorImagesOfItsFigures)
{
    const std::vector<Colour> before = background();
    for (const Tool tool : kStrokeTools) {
        for (const Gesture& gesture : gestures()) {
            for (const Mirror m : kMirrorsOn) {
                SCOPED_TRACE(std::string(toolName(tool)) + ", " + gesture.name + ", " + nameOf(m));
                Editor plain({}, before);
                Editor mirror(m, before);
                for (const Event& event : gesture.events) {
                    apply(plain, tool, event);
                    apply(mirror, tool, event);
                    // The pen paints as it goes; the shapes only preview
                    // until the release.
                    const bool previewing = tool != Tool::dot && event.kind != Event::Kind::Release;
                    const std::vector<Colour> expected =
                        mirrored(plain.pixels(), before, m, previewing ? Effect::Flipped : Effect::Painted);
                    ASSERT_EQ(mirror.pixels(), expected) << differences(mirror.pixels(), expected);
                }
                // The plain gesture itself painted in the pen colour alone.
                const std::vector<Colour> left = plain.pixels();
                for (std::size_t i = 0; i < left.size(); ++i)
                    if (left[i] != before[i]) {
                        ASSERT_EQ(left[i], clBlack) << i % kSize << "," << i / kSize;
                    }
                EXPECT_FALSE(mirror.state.drawing);
                EXPECT_EQ(mirror.image().pen.mode, PenMode::Copy);
                EXPECT_EQ(mirror.image().pen.color, clBlack);
                EXPECT_EQ(mirror.image().brush.color, clWhite);
            }
        }
    }
}

// Where a line and its mirror image overlap, the preview shows both whole:
// their flips are united, not cancelled.
TEST(MirrorDrawing, APreviewLineAcrossTheAxisShowsBothLinesWhole)
{
    Editor e(kLeftRight, std::vector<Colour>(kSize * kSize, clOlive));
    const auto at = [](Point p) { return viewOf(p); };
    e.handlers.press(Tool::line, MouseButton::Left, pixelAt(at({10, 5})));
    e.handlers.move(Tool::line, pixelAt(at({20, 5})));
    // The line covers columns 10-19, its mirror image 12-21.
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(e.image().GetPixel(x, 5), x >= 10 && x <= 21 ? clOlive ^ clBlue : clOlive) << x;
    EXPECT_EQ(std::ranges::count(e.pixels(), clOlive), kSize * kSize - 12);

    e.handlers.release(Tool::line, pixelAt(at({20, 5})));
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(e.image().GetPixel(x, 5), x >= 10 && x <= 21 ? clBlack : clOlive) << x;
    EXPECT_EQ(std::ranges::count(e.pixels(), clOlive), kSize * kSize - 12);
}

// A mirror chosen during a stroke waits for the next one: the stroke's
// previews are taken away as they were drawn.
TEST(MirrorDrawing, AStrokeKeepsTheMirrorItBeganWith)
{
    const std::vector<Colour> before = background();
    Editor plain({}, before);
    Editor e({}, before);
    for (Editor* editor : {&plain, &e}) {
        apply(*editor, Tool::rects, {Event::Kind::Press, {3, 4}});
        apply(*editor, Tool::rects, {Event::Kind::Move, {8, 9}});
    }
    e.handlers.setMirror(kBoth);
    EXPECT_EQ(e.handlers.mirror(), kBoth);
    for (Editor* editor : {&plain, &e}) {
        apply(*editor, Tool::rects, {Event::Kind::Move, {20, 12}});
        apply(*editor, Tool::rects, {Event::Kind::Release, {20, 12}});
    }
    EXPECT_EQ(e.pixels(), plain.pixels());

    // The next stroke is mirrored.
    const std::vector<Colour> afterFirst = plain.pixels();
    for (Editor* editor : {&plain, &e}) {
        apply(*editor, Tool::line, {Event::Kind::Press, {2, 2}});
        apply(*editor, Tool::line, {Event::Kind::Release, {6, 3}});
    }
    EXPECT_EQ(e.pixels(), mirrored(plain.pixels(), afterFirst, kBoth, Effect::Painted));

    // And turning the mirror off between strokes holds at once.
    e.handlers.setMirror({});
    const std::vector<Colour> afterSecond = e.pixels();
    apply(e, Tool::dot, {Event::Kind::Press, {9, 9}});
    apply(e, Tool::dot, {Event::Kind::Release, {9, 9}});
    std::vector<Colour> expected = afterSecond;
    expected[indexOf({9, 9})] = clBlack;
    EXPECT_EQ(e.pixels(), expected);
}

// A stroke cut short, its image replaced under its preview, leaves nothing
// behind for the next stroke's previews.
TEST(MirrorDrawing, AStrokeCutShortLeavesNoPreviewForTheNext)
{
    const std::vector<Colour> before = background();
    Editor e(kBoth, before);
    apply(e, Tool::rects, {Event::Kind::Press, {3, 4}});
    apply(e, Tool::rects, {Event::Kind::Move, {20, 9}});
    e.image().assignPixels(before);
    e.state.drawing = false;

    Editor plain({}, before);
    using K = Event::Kind;
    const Event next[] = {{K::Press, {12, 10}}, {K::Move, {25, 13}}, {K::Move, {22, 25}}, {K::Release, {22, 25}}};
    for (const Event& event : next) {
        apply(plain, Tool::en, event);
        apply(e, Tool::en, event);
        const Effect how = event.kind == Event::Kind::Release ? Effect::Painted : Effect::Flipped;
        ASSERT_EQ(e.pixels(), mirrored(plain.pixels(), before, kBoth, how));
    }
}

// --- Flood fill ---------------------------------------------------------------

// Red walls along column 15 and row 15 cut the image into four regions of
// one colour, none of them the mirror image of another.
std::vector<Colour> quarters()
{
    std::vector<Colour> all(kSize * kSize, clOlive);
    for (int i = 0; i < kSize; ++i) {
        all[indexOf({15, i})] = clRed;
        all[indexOf({i, 15})] = clRed;
    }
    return all;
}

TEST(MirrorDrawing, FloodFillStartsFromThePressedPixelAndItsMirrorImages)
{
    struct Case {
        Mirror mirror;
        bool topRight;
        bool bottomLeft;
        bool bottomRight;
    };
    const Case cases[] = {
        {kLeftRight, true, false, false},
        {kTopBottom, false, true, false},
        {kBoth, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.mirror));
        Editor e(c.mirror, quarters());
        const Point v = viewOf({3, 4});
        const PressOutcome outcome = e.handlers.press(Tool::flood, MouseButton::Left, pixelAt(v));
        e.handlers.release(Tool::flood, pixelAt(v));
        EXPECT_EQ(outcome.modification, Modification::Modified);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool right = x > 15;
                const bool bottom = y > 15;
                const bool filled = !right && !bottom ? true
                    : right && !bottom                ? c.topRight
                    : !right && bottom                ? c.bottomLeft
                                                      : c.bottomRight;
                const Colour expected = x == 15 || y == 15 ? clRed : filled ? clBlack : clOlive;
                ASSERT_EQ(e.image().GetPixel(x, y), expected) << x << "," << y;
            }
        EXPECT_EQ(e.image().brush.color, clWhite);
        EXPECT_EQ(e.state.pen_color, clBlack);
    }
}

TEST(MirrorDrawing, AMirroredSeedInTheRegionAlreadyFilledFillsNothingMore)
{
    // One wall, at column 20: the region left of it holds the pressed pixel
    // and all its mirror images.
    std::vector<Colour> walled(kSize * kSize, clOlive);
    for (int y = 0; y < kSize; ++y)
        walled[indexOf({20, y})] = clRed;
    for (const Mirror m : kMirrorsOn) {
        SCOPED_TRACE(nameOf(m));
        Editor plain({}, walled);
        Editor e(m, walled);
        for (Editor* editor : {&plain, &e}) {
            apply(*editor, Tool::flood, {Event::Kind::Press, {13, 4}});
            apply(*editor, Tool::flood, {Event::Kind::Release, {13, 4}});
        }
        EXPECT_EQ(e.pixels(), plain.pixels());
        EXPECT_EQ(std::ranges::count(e.pixels(), clBlack), 20 * kSize);
    }
}

// --- Picker -------------------------------------------------------------------

TEST(MirrorDrawing, ThePickerPicksTheColourUnderThePointerAndWritesNothing)
{
    std::vector<Colour> pixels(kSize * kSize, clOlive);
    pixels[indexOf({7, 7})] = clRed;
    for (const Mirror m : kMirrorsOn) {
        SCOPED_TRACE(nameOf(m));
        Editor e(m, pixels);
        const std::uint64_t writes = e.image().writeCount();
        const Point v = viewOf({7, 7});
        EXPECT_EQ(e.handlers.press(Tool::spoite, MouseButton::Left, pixelAt(v)).pick, PickEffect::Pen);
        e.handlers.release(Tool::spoite, pixelAt(v));
        EXPECT_EQ(e.state.pen_color, clRed);
        // The mirror image of the pressed pixel is olive; the brush takes
        // the pressed pixel's colour all the same.
        EXPECT_EQ(e.handlers.press(Tool::spoite, MouseButton::Right, pixelAt(v)).pick, PickEffect::Brush);
        e.handlers.release(Tool::spoite, pixelAt(v));
        EXPECT_EQ(e.image().brush.color, clRed);
        EXPECT_EQ(e.image().writeCount(), writes);
        EXPECT_EQ(e.pixels(), pixels);
    }
}

// --- The painter on its own -----------------------------------------------------

// An image painter on a picture, with the mirror painter in front of it.
struct Painters {
    explicit Painters(Mirror m, const std::vector<Colour>& pixels = background()) : image(kSize, kSize)
    {
        image.assignPixels(pixels);
        state.pen_color = clBlack;
        mirror.setMirror(m);
    }

    std::vector<Colour> pixels() const { return {image.pixels().begin(), image.pixels().end()}; }

    EditorState state;
    Surface image;
    ImagePainter plain{image, state};
    MirrorPainter mirror{plain, kSize, kSize};
};

struct Figure {
    const char* name;
    std::function<void(Painter&)> draw;
};

// Every figure that flips: the preview ink's line and outlines, the focus
// rectangle in either ink, and ready-made flips, some of them outside the
// image and some on pixels that are mirror images of one another.
const std::vector<Figure>& flippingFigures()
{
    static const XorPixel flips[] = {
        {{3, 4}, clBlue}, {{28, 4}, 0x00FF00FFu}, {{3, 4}, 0x0000FF00u}, {{-2, 7}, clBlue}, {{40, 40}, clBlue}};
    static const std::vector<Figure> all{
        {"line across the axis",
            [](Painter& p) {
                p.useInk(Ink::Preview);
                p.line({9, 3}, {25, 20});
            }},
        {"rectangle outline",
            [](Painter& p) {
                p.useInk(Ink::Preview);
                p.rectangle({12, 2}, {18, 9}, FillMode::Outline);
            }},
        {"ellipse outline off the edge",
            [](Painter& p) {
                p.useInk(Ink::Preview);
                p.ellipse({-6, 20}, {9, 29}, FillMode::Outline);
            }},
        {"focus rectangle in the preview ink",
            [](Painter& p) {
                p.useInk(Ink::Preview);
                p.focusRectangle({5, 3}, {20, 13});
            }},
        {"focus rectangle in the pen ink",
            [](Painter& p) {
                p.useInk(Ink::Pen);
                p.focusRectangle({5, 3}, {20, 13});
            }},
        {"ready-made flips", [](Painter& p) { p.xorPixels(flips); }},
    };
    return all;
}

TEST(MirrorPainter, FlippingFiguresShowAsTheUnionOfTheirMirrorImagesAndTwiceAreGone)
{
    for (const Figure& figure : flippingFigures()) {
        for (const Mirror m : kMirrorsOn) {
            SCOPED_TRACE(std::string(figure.name) + ", " + nameOf(m));
            Painters once({});
            figure.draw(once.plain);
            Painters p(m);
            const std::vector<Colour> before = p.pixels();
            figure.draw(p.mirror);
            ASSERT_NE(p.pixels(), before);
            EXPECT_EQ(p.pixels(), mirrored(once.pixels(), before, m, Effect::Flipped));
            figure.draw(p.mirror);
            EXPECT_EQ(p.pixels(), before);
        }
    }
}

// The preview ink fills a filled shape's inside instead of flipping it, so
// such a figure is no preview; its mirror images are still exact ones.
TEST(MirrorPainter, FilledShapesInThePreviewInkAreMirroredToo)
{
    const Figure figures[] = {
        {"filled rectangle", [](Painter& p) { p.rectangle({2, 3}, {9, 12}, FillMode::Filled); }},
        {"filled ellipse", [](Painter& p) { p.ellipse({9, 12}, {2, 1}, FillMode::Filled); }},
        {"filled ellipse partly outside", [](Painter& p) { p.ellipse({-4, 5}, {6, 10}, FillMode::Filled); }},
    };
    for (const Figure& figure : figures) {
        for (const Mirror m : kMirrorsOn) {
            SCOPED_TRACE(std::string(figure.name) + ", " + nameOf(m));
            // On one colour, so that a copy's flipped outline looks like the
            // figure's.
            const std::vector<Colour> before(kSize * kSize, clOlive);
            Painters once({}, before);
            once.plain.useInk(Ink::Preview);
            figure.draw(once.plain);
            Painters p(m, before);
            p.mirror.useInk(Ink::Preview);
            figure.draw(p.mirror);
            // The copies lie apart, so each pixel is the one figure's pixel
            // it is the mirror image of, or the background.
            const std::vector<Colour> plain = once.pixels();
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    Colour expected = before[indexOf({x, y})];
                    for (const Point q : imagesOf({x, y}, m))
                        if (plain[indexOf(q)] != before[indexOf(q)])
                            expected = plain[indexOf(q)];
                    ASSERT_EQ(p.image.GetPixel(x, y), expected) << x << "," << y;
                }
        }
    }

    // A box that is its own mirror image gets its shape once: the ellipse's
    // outline, which flips, would otherwise cancel itself.
    Painters once({});
    once.plain.useInk(Ink::Preview);
    once.plain.ellipse({10, 3}, {21, 28}, FillMode::Filled);
    Painters p(kLeftRight);
    p.mirror.useInk(Ink::Preview);
    p.mirror.ellipse({10, 3}, {21, 28}, FillMode::Filled);
    EXPECT_EQ(p.pixels(), once.pixels());
}

} // namespace
} // namespace tesmora
