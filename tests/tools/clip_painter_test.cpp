// Drawing clipped to a selection: every tool draws through the clip painter
// only on the selected pixels. The oracle throughout is the same gesture
// unclipped: the clipped image is that image on the selected pixels and the
// image before everywhere else, after every event, previews included.
#include "gestures.h"
#include "tests/support/pictures.h"
#include "tests/support/selection_pictures.h"
#include "tools/clip_painter.h"
#include "tools/image_painter.h"
#include "tools/mirror_painter.h"
#include "tools/tool_table.h"
#include "tools/tools.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::colours;
using testing::Event;
using testing::Gesture;
using testing::imageOf;
using testing::rows;
using testing::selectionOf;

constexpr int kSize = Surfaces::kImageSize;

std::size_t indexOf(int x, int y) { return static_cast<std::size_t>(y * kSize + x); }

// A picture with no black, the pen colour, and no blue, which a preview
// would turn black.
std::vector<Colour> background()
{
    std::vector<Colour> all;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            all.push_back(rgb(static_cast<std::uint8_t>(40 + 6 * x), static_cast<std::uint8_t>(30 + 7 * y),
                static_cast<std::uint8_t>((13 * x + 5 * y) % 200 + 20)));
    return all;
}

// The unclipped image on the selected pixels, the image before elsewhere.
std::vector<Colour> clipped(
    const std::vector<Colour>& unclipped, const std::vector<Colour>& before, const Selection& selection)
{
    std::vector<Colour> out = before;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (selection.contains({x, y}))
                out[indexOf(x, y)] = unclipped[indexOf(x, y)];
    return out;
}

std::string differences(const std::vector<Colour>& actual, const std::vector<Colour>& expected)
{
    std::string out;
    for (std::size_t i = 0; i < actual.size() && out.size() < 400; ++i)
        if (actual[i] != expected[i])
            out += " (" + std::to_string(i % kSize) + "," + std::to_string(i / kSize) + ")";
    return out;
}

// The document as the window starts it, with a picture on it, a black pen
// and a white brush. With a selection, the tools draw through a clip
// painter in front of the document's painter, and the tools' mirror stands
// in front of that.
struct Editor {
    Editor(const std::vector<Colour>& pixels, const Selection& selection, Mirror mirror = {})
    {
        surfaces.blank(clOlive, clWhite);
        state.pen_color = clBlack;
        image().pen = Pen{clBlack, PenMode::Copy};
        image().assignPixels(pixels);
        clip.setSelection(selection);
        handlers.setMirror(mirror);
    }

    Surface& image() { return surfaces.Image1; }
    std::vector<Colour> pixels() const { return {surfaces.Image1.pixels().begin(), surfaces.Image1.pixels().end()}; }
    void apply(Tool tool, const Event& event) { testing::apply(handlers, tool, event); }

    EditorState state;
    Surfaces surfaces;
    ImagePainter painter{surfaces.Image1, state};
    ClipPainter clip{painter, surfaces.Image1};
    ToolHandlers handlers{state, surfaces, clip};
};

// The same gesture with no clip painter at all, as the tools draw today.
struct PlainEditor {
    PlainEditor(const std::vector<Colour>& pixels, Mirror mirror = {})
    {
        surfaces.blank(clOlive, clWhite);
        state.pen_color = clBlack;
        surfaces.Image1.pen = Pen{clBlack, PenMode::Copy};
        surfaces.Image1.assignPixels(pixels);
        handlers.setMirror(mirror);
    }

    std::vector<Colour> pixels() const { return {surfaces.Image1.pixels().begin(), surfaces.Image1.pixels().end()}; }
    void apply(Tool tool, const Event& event) { testing::apply(handlers, tool, event); }

    EditorState state;
    Surfaces surfaces;
    ToolHandlers handlers{state, surfaces};
};

const std::vector<Gesture>& gestures()
{
    using K = Event::Kind;
    static const std::vector<Gesture> all{
        {"click", {{K::Press, {5, 6}}, {K::Release, {5, 6}}}},
        {"drag within the selection", {{K::Press, {9, 9}}, {K::Move, {11, 12}}, {K::Release, {12, 13}}}},
        {"drag across its edge", {{K::Press, {3, 4}}, {K::Move, {6, 9}}, {K::Move, {14, 17}}, {K::Release, {14, 17}}}},
        {"drag over the hole and out",
            {{K::Press, {12, 10}}, {K::Move, {25, 13}}, {K::Move, {22, 25}}, {K::Release, {22, 25}}}},
        {"drag out past the image's edge",
            {{K::Press, {28, 3}}, {K::Move, {33, 1}}, {K::Move, {37, -5}}, {K::Release, {37, -5}}}},
        {"drag from edge to edge", {{K::Press, {0, 0}}, {K::Move, {5, 31}}, {K::Release, {31, 31}}}},
        {"release away from the last move", {{K::Press, {4, 20}}, {K::Move, {14, 27}}, {K::Release, {7, 17}}}},
    };
    return all;
}

struct NamedSelection {
    const char* name;
    Selection selection;
};

// A rectangle; a ring, whose hole is outside it; and an L along the image's
// edges.
const std::vector<NamedSelection>& selections()
{
    static const std::vector<NamedSelection> all = [] {
        Selection ring = Selection::rectangle({6, 6}, {24, 22});
        ring.takeAway(Selection::rectangle({11, 10}, {19, 18}));
        Selection l = Selection::rectangle({0, 0}, {4, 31});
        l.add(Selection::rectangle({0, 27}, {31, 31}));
        return std::vector<NamedSelection>{
            {"rectangle", Selection::rectangle({8, 8}, {15, 14})},
            {"ring", ring},
            {"L", l},
        };
    }();
    return all;
}

const Tool kStrokeTools[] = {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen};

TEST(ClipDrawing, EveryStrokeToolDrawsOnlyOnTheSelectedPixels)
{
    const std::vector<Colour> before = background();
    for (const Tool tool : kStrokeTools)
        for (const Gesture& gesture : gestures())
            for (const NamedSelection& s : selections()) {
                SCOPED_TRACE(std::string(toolName(tool)) + ", " + gesture.name + ", " + s.name);
                PlainEditor plain(before);
                Editor e(before, s.selection);
                for (const Event& event : gesture.events) {
                    plain.apply(tool, event);
                    e.apply(tool, event);
                    const std::vector<Colour> expected = clipped(plain.pixels(), before, s.selection);
                    ASSERT_EQ(e.pixels(), expected) << differences(e.pixels(), expected);
                }
                EXPECT_FALSE(e.state.drawing);
                EXPECT_EQ(e.image().pen.mode, PenMode::Copy);
                EXPECT_EQ(e.image().pen.color, clBlack);
                EXPECT_EQ(e.image().brush.color, clWhite);
            }
}

// With nothing selected, or everything, each tool draws exactly as it does
// without the clip painter.
TEST(ClipDrawing, NothingOrEverythingSelectedDrawsAsWithoutIt)
{
    const std::vector<Colour> before = background();
    const Tool tools[] = {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen, Tool::flood};
    for (const Selection& selection : {Selection(), Selection::all()})
        for (const Tool tool : tools)
            for (const Gesture& gesture : gestures()) {
                SCOPED_TRACE(std::string(toolName(tool)) + ", " + gesture.name +
                    (selection.empty() ? ", nothing selected" : ", everything selected"));
                PlainEditor plain(before);
                Editor e(before, selection);
                for (const Event& event : gesture.events) {
                    plain.apply(tool, event);
                    e.apply(tool, event);
                    ASSERT_EQ(e.pixels(), plain.pixels());
                }
            }
}

// Each tool's final figure on an olive image, the selection the box from
// (2, 1) to (7, 5).
TEST(ClipDrawing, EachToolsFigureIsCutAtTheSelectionsEdge)
{
    using K = Event::Kind;
    const Selection box = Selection::rectangle({2, 1}, {7, 5});
    const struct {
        Tool tool;
        std::vector<Event> events;
        std::string expected;
    } cases[] = {
        {Tool::dot, {{K::Press, {0, 3}}, {K::Move, {9, 3}}, {K::Release, {9, 3}}},
            rows({
                "..........",
                "..........",
                "..........",
                "..######..",
                "..........",
                "..........",
                "..........",
            })},
        {Tool::line, {{K::Press, {0, 0}}, {K::Move, {9, 6}}, {K::Release, {9, 6}}},
            rows({
                "..........",
                "..#.......",
                "...#......",
                "....##....",
                "......#...",
                ".......#..",
                "..........",
            })},
        {Tool::rects, {{K::Press, {4, 0}}, {K::Move, {9, 3}}, {K::Release, {9, 3}}},
            rows({
                "..........",
                "....#.....",
                "....#.....",
                "....####..",
                "..........",
                "..........",
                "..........",
            })},
        {Tool::fillrects, {{K::Press, {0, 4}}, {K::Move, {4, 6}}, {K::Release, {4, 6}}},
            rows({
                "..........",
                "..........",
                "..........",
                "..........",
                "..###.....",
                "..###.....",
                "..........",
            })},
        {Tool::en, {{K::Press, {3, 2}}, {K::Move, {10, 6}}, {K::Release, {10, 6}}},
            rows({
                "..........",
                "..........",
                ".....###..",
                "...##.....",
                "...#......",
                "...##.....",
                "..........",
            })},
        {Tool::fillen, {{K::Press, {3, 2}}, {K::Move, {10, 6}}, {K::Release, {10, 6}}},
            rows({
                "..........",
                "..........",
                ".....###..",
                "...#####..",
                "...#####..",
                "...#####..",
                "..........",
            })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toolName(c.tool));
        Editor e(std::vector<Colour>(kSize * kSize, clOlive), box);
        for (const Event& event : c.events)
            e.apply(c.tool, event);
        EXPECT_EQ(colours(e.image(), {0, 0}, 10, 7), c.expected);
    }
}

// The fill covers the region of the pressed colour within the selection,
// 4-connected within it: a way round through unselected pixels does not
// count.
TEST(ClipDrawing, AFloodFillStopsAtTheSelectionsEdge)
{
    // A red wall splits the olive into a left and a right part that meet
    // only along the bottom row, which the selection leaves out.
    const std::vector<std::string_view> picture{
        "...r....",
        "...r....",
        "...r....",
        "........",
    };
    const Selection top = Selection::rectangle({1, 0}, {6, 2});
    const struct {
        const char* name;
        Point pressed;
        Selection selection;
        std::string expected;
    } cases[] = {
        {"left of the wall", {2, 1}, top,
            rows({
                ".##r....",
                ".##r....",
                ".##r....",
                "........",
            })},
        {"right of the wall", {5, 0}, top,
            rows({
                "...r###.",
                "...r###.",
                "...r###.",
                "........",
            })},
        {"the bottom row joining them, selected", {2, 1}, Selection::rectangle({1, 0}, {6, 3}),
            rows({
                ".##r###.",
                ".##r###.",
                ".##r###.",
                ".######.",
            })},
        {"outside the selection", {0, 3}, top,
            rows({
                "...r....",
                "...r....",
                "...r....",
                "........",
            })},
        {"on the wall, cut by the selection's edge", {3, 1}, Selection::rectangle({1, 1}, {6, 2}),
            rows({
                "...r....",
                "...#....",
                "...#....",
                "........",
            })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface image = imageOf(picture);
        Editor e({image.pixels().begin(), image.pixels().end()}, c.selection);
        const PressOutcome outcome =
            e.handlers.press(Tool::flood, MouseButton::Left, testing::pixelAt(testing::viewOf(c.pressed)));
        e.handlers.release(Tool::flood, testing::pixelAt(testing::viewOf(c.pressed)));
        EXPECT_EQ(outcome.modification, Modification::Modified);
        EXPECT_EQ(colours(e.image(), {0, 0}, 8, 4), c.expected);
        EXPECT_EQ(e.image().brush.color, clWhite);
        EXPECT_EQ(e.state.pen_color, clBlack);
    }
}

// --- The painter on its own -----------------------------------------------------

// An image painter on a picture, with the clip painter in front of it.
struct Painters {
    explicit Painters(const Selection& selection, const std::vector<Colour>& pixels = background()) :
        image(kSize, kSize)
    {
        image.assignPixels(pixels);
        state.pen_color = clBlack;
        clip.setSelection(selection);
    }

    std::vector<Colour> pixels() const { return {image.pixels().begin(), image.pixels().end()}; }

    EditorState state;
    Surface image;
    ImagePainter plain{image, state};
    ClipPainter clip{plain, image};
};

struct Figure {
    const char* name;
    std::function<void(Painter&)> draw;
};

// Every figure that flips, each once within the rectangle selection and once
// across its edge.
const std::vector<Figure>& flippingFigures()
{
    static const XorPixel inside[] = {{{9, 9}, clBlue}, {{10, 9}, 0x00FF00FFu}, {{9, 9}, 0x0000FF00u}};
    static const XorPixel across[] = {
        {{8, 8}, clBlue}, {{7, 8}, 0x00FF00FFu}, {{15, 14}, 0x0000FF00u}, {{16, 14}, clBlue}, {{-2, 7}, clBlue}};
    const auto preview = [](std::function<void(Painter&)> draw) {
        return [draw](Painter& p) {
            p.useInk(Ink::Preview);
            draw(p);
        };
    };
    static const std::vector<Figure> all{
        {"line inside", preview([](Painter& p) { p.line({9, 9}, {14, 12}); })},
        {"line across", preview([](Painter& p) { p.line({2, 3}, {25, 20}); })},
        {"rectangle outline inside", preview([](Painter& p) { p.rectangle({9, 9}, {13, 12}, FillMode::Outline); })},
        {"rectangle outline across", preview([](Painter& p) { p.rectangle({12, 2}, {18, 11}, FillMode::Outline); })},
        {"ellipse outline inside", preview([](Painter& p) { p.ellipse({8, 8}, {15, 14}, FillMode::Outline); })},
        {"ellipse outline across", preview([](Painter& p) { p.ellipse({-6, 5}, {12, 29}, FillMode::Outline); })},
        {"focus rectangle inside", preview([](Painter& p) { p.focusRectangle({9, 9}, {14, 13}); })},
        {"focus rectangle across", preview([](Painter& p) { p.focusRectangle({5, 3}, {20, 13}); })},
        {"focus rectangle across in the pen ink",
            [](Painter& p) {
                p.useInk(Ink::Pen);
                p.focusRectangle({5, 3}, {20, 13});
            }},
        {"ready-made flips inside", [](Painter& p) { p.xorPixels(inside); }},
        {"ready-made flips across", [](Painter& p) { p.xorPixels(across); }},
    };
    return all;
}

TEST(ClipPainter, APreviewDrawnTwiceLeavesNoTraceInsideOrAcrossTheEdge)
{
    const Selection selection = Selection::rectangle({8, 8}, {15, 14});
    for (const Figure& figure : flippingFigures()) {
        SCOPED_TRACE(figure.name);
        Painters once(Selection{});
        figure.draw(once.plain);
        Painters p(selection);
        const std::vector<Colour> before = p.pixels();
        figure.draw(p.clip);
        ASSERT_NE(p.pixels(), before);
        EXPECT_EQ(p.pixels(), clipped(once.pixels(), before, selection));
        figure.draw(p.clip);
        EXPECT_EQ(p.pixels(), before) << differences(p.pixels(), before);
    }
}

// The preview ink paints a filled shape's inside in its colour instead of
// flipping it; clipped, it is still the unclipped figure on the selected
// pixels.
TEST(ClipPainter, FilledShapesInThePreviewInkAreClippedToo)
{
    const Figure figures[] = {
        {"filled rectangle", [](Painter& p) { p.rectangle({2, 3}, {19, 12}, FillMode::Filled); }},
        {"filled ellipse", [](Painter& p) { p.ellipse({20, 22}, {2, 1}, FillMode::Filled); }},
        {"filled ellipse partly outside the image", [](Painter& p) { p.ellipse({-4, 5}, {16, 10}, FillMode::Filled); }},
    };
    for (const NamedSelection& s : selections())
        for (const Figure& figure : figures) {
            SCOPED_TRACE(std::string(figure.name) + ", " + s.name);
            Painters once(Selection{});
            once.plain.useInk(Ink::Preview);
            figure.draw(once.plain);
            Painters p(s.selection);
            p.clip.useInk(Ink::Preview);
            figure.draw(p.clip);
            EXPECT_EQ(p.pixels(), clipped(once.pixels(), background(), s.selection));
        }
}

// --- With the mirror ----------------------------------------------------------

constexpr Mirror kLeftRight{.leftRight = true};
constexpr Mirror kBoth{.leftRight = true, .topBottom = true};

// The mirror stands in front of the clip painter, so each copy is clipped
// to the selection as it is, not reflected with it: the oracle is the
// mirrored gesture unclipped, on the selected pixels.
TEST(ClipDrawing, MirrorDrawingInASelectionClipsTheCopiesToo)
{
    const std::vector<Colour> before = background();
    const Tool tools[] = {Tool::dot, Tool::line, Tool::rects, Tool::fillrects, Tool::en, Tool::fillen};
    for (const Mirror m : {kLeftRight, kBoth})
        for (const Tool tool : tools)
            for (const Gesture& gesture : gestures())
                for (const NamedSelection& s : selections()) {
                    SCOPED_TRACE(std::string(toolName(tool)) + ", " + gesture.name + ", " + s.name +
                        (m == kBoth ? ", both mirrors" : ", left-right mirror"));
                    PlainEditor mirrored(before, m);
                    Editor e(before, s.selection, m);
                    for (const Event& event : gesture.events) {
                        mirrored.apply(tool, event);
                        e.apply(tool, event);
                        const std::vector<Colour> expected = clipped(mirrored.pixels(), before, s.selection);
                        ASSERT_EQ(e.pixels(), expected) << differences(e.pixels(), expected);
                    }
                }
}

// The selection is the left half of the image; a dot on the left is
// mirrored onto the right half, outside the selection.
TEST(ClipDrawing, OnlyTheMirrorInFrontOfTheClipKeepsTheCopiesInTheSelection)
{
    const Selection left = Selection::rectangle({0, 0}, {kSize / 2 - 1, kSize - 1});
    const std::vector<Colour> olive(kSize * kSize, clOlive);

    Painters mirrorInFront(left, olive);
    MirrorPainter mirror(mirrorInFront.clip, kSize, kSize);
    mirror.setMirror(kLeftRight);
    mirror.dot({3, 4});
    EXPECT_EQ(mirrorInFront.image.GetPixel(3, 4), clBlack);
    EXPECT_EQ(mirrorInFront.image.GetPixel(kSize - 1 - 3, 4), clOlive);

    // The other way round the clip sees only the figure, and its copy
    // lands outside the selection.
    Painters plain(Selection{}, olive);
    MirrorPainter inner(plain.plain, kSize, kSize);
    inner.setMirror(kLeftRight);
    ClipPainter clipInFront(inner, plain.image);
    clipInFront.setSelection(left);
    clipInFront.dot({3, 4});
    EXPECT_EQ(plain.image.GetPixel(kSize - 1 - 3, 4), clBlack);
}

TEST(ClipDrawing, AMirroredFloodFillFillsWithinTheSelectionFromEachSeed)
{
    // Olive everywhere, the selection two boxes: one around the pressed
    // pixel and one around its image in both mirrors.
    Selection selection = Selection::rectangle({2, 2}, {6, 5});
    selection.add(Selection::rectangle({24, 25}, {29, 28}));
    const std::vector<Colour> olive(kSize * kSize, clOlive);
    Editor e(olive, selection, kBoth);
    const Point v = testing::viewOf({3, 3});
    e.handlers.press(Tool::flood, MouseButton::Left, testing::pixelAt(v));
    e.handlers.release(Tool::flood, testing::pixelAt(v));
    // Each box is filled whole from the seed in it; the two seeds that fall
    // outside both fill nothing.
    std::vector<Colour> expected = olive;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (selection.contains({x, y}))
                expected[indexOf(x, y)] = clBlack;
    EXPECT_EQ(e.pixels(), expected) << differences(e.pixels(), expected);
}

// --- The rectangle selection and the rectangle tool ------------------------------------

// The pixels that are not olive.
Selection paintedOf(const std::vector<Colour>& pixels)
{
    Selection s;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (pixels[indexOf(x, y)] != clOlive)
                s.select({x, y});
    return s;
}

// A rectangle selection holds exactly the pixels the filled rectangle tool
// paints for the same drag, and the outline tool draws within it.
TEST(ClipDrawing, ARectangleSelectionIsTheBoxTheRectangleToolDraws)
{
    using K = Event::Kind;
    const struct {
        Point pressed;
        Point released;
    } drags[] = {
        {{3, 4}, {9, 7}},
        {{9, 7}, {3, 4}},
        {{9, 4}, {3, 7}},
        {{3, 7}, {9, 4}},
        {{5, 5}, {5, 5}},
        {{-3, 30}, {4, 40}},
        {{29, -2}, {35, 3}},
    };
    const std::vector<Colour> olive(kSize * kSize, clOlive);
    for (const auto& d : drags) {
        SCOPED_TRACE(std::to_string(d.pressed.x) + "," + std::to_string(d.pressed.y) + " to " +
            std::to_string(d.released.x) + "," + std::to_string(d.released.y));
        PlainEditor e(olive);
        e.apply(Tool::fillrects, {K::Press, d.pressed});
        e.apply(Tool::fillrects, {K::Move, d.released});
        e.apply(Tool::fillrects, {K::Release, d.released});
        EXPECT_EQ(paintedOf(e.pixels()), Selection::rectangle(d.pressed, d.released));
        PlainEditor outline(olive);
        outline.apply(Tool::rects, {K::Press, d.pressed});
        outline.apply(Tool::rects, {K::Move, d.released});
        outline.apply(Tool::rects, {K::Release, d.released});
        Selection outside = paintedOf(outline.pixels());
        outside.takeAway(Selection::rectangle(d.pressed, d.released));
        EXPECT_TRUE(outside.empty());
    }
}

} // namespace
} // namespace tesmora
