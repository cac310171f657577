// The tools' structure: each tool of the table has its own behaviour, and
// every pixel a tool writes goes through the painter the tools are given,
// so one wrapper around that painter (mirror drawing) reaches every tool.
#include "gestures.h"
#include "tools/image_painter.h"
#include "tools/tool_behaviours.h"
#include "tools/tool_table.h"
#include "tools/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tesmora {
namespace {

using testing::Event;
using testing::Gesture;

constexpr Colour clRed = rgb(255, 0, 0);

TEST(ToolBehaviours, EachToolOfTheTableHasItsOwn)
{
    std::set<const ToolBehaviour*> seen;
    for (const ToolFacts& facts : toolTable()) {
        const ToolBehaviour& behaviour = toolBehaviour(facts.tool);
        EXPECT_EQ(behaviour.tool(), facts.tool) << facts.name;
        EXPECT_EQ(behaviour.name(), facts.name);
        seen.insert(&behaviour);
    }
    EXPECT_EQ(seen.size(), toolTable().size());
}

Point moved(Point p, Point by) { return {p.x + by.x, p.y + by.y}; }

// Stands between the tools and the document's painter: counts the calls
// that write pixels, and passes each on, also shifted, or swallows it.
class WrappingPainter final : public Painter {
public:
    enum class Pass { Nothing, Twice };

    WrappingPainter(Painter& inner, Pass pass, Point shift) : m_inner(inner), m_pass(pass), m_shift(shift) { }

    int writes = 0;

    void useInk(Ink ink) override
    {
        if (m_pass == Pass::Twice)
            m_inner.useInk(ink);
    }
    void dot(Point p) override
    {
        forward([&](Point s) { m_inner.dot(moved(p, s)); });
    }
    void line(Point from, Point to) override
    {
        forward([&](Point s) { m_inner.line(moved(from, s), moved(to, s)); });
    }
    void rectangle(Point a, Point b, FillMode fill) override
    {
        forward([&](Point s) { m_inner.rectangle(moved(a, s), moved(b, s), fill); });
    }
    void focusRectangle(Point a, Point b) override
    {
        forward([&](Point s) { m_inner.focusRectangle(moved(a, s), moved(b, s)); });
    }
    void ellipse(Point a, Point b, FillMode fill) override
    {
        forward([&](Point s) { m_inner.ellipse(moved(a, s), moved(b, s), fill); });
    }
    void floodFill(Point seed) override
    {
        forward([&](Point s) { m_inner.floodFill(moved(seed, s)); });
    }
    void restore(Point p, const Surface& before) override
    {
        forward([&](Point s) { m_inner.restore(moved(p, s), before); });
    }
    void xorPixels(std::span<const XorPixel> pixels) override
    {
        forward([&](Point s) {
            std::vector<XorPixel> shifted(pixels.begin(), pixels.end());
            for (XorPixel& p : shifted)
                p.at = moved(p.at, s);
            m_inner.xorPixels(shifted);
        });
    }

private:
    template <typename Draw> void forward(Draw draw)
    {
        ++writes;
        if (m_pass == Pass::Nothing)
            return;
        draw(Point{});
        draw(m_shift);
    }

    Painter& m_inner;
    Pass m_pass;
    Point m_shift;
};

// Every gesture keeps to columns 0-11, so that a copy 16 pixels to the right
// never meets it.
const std::vector<Gesture>& gestures()
{
    using K = Event::Kind;
    static const std::vector<Gesture> all{
        {"click", {{K::Press, {3, 4}}, {K::Release, {3, 4}}}},
        {"drag", {{K::Press, {2, 3}}, {K::Move, {5, 6}}, {K::Move, {9, 4}}, {K::Move, {7, 9}}, {K::Release, {7, 9}}}},
        {"drag backwards", {{K::Press, {10, 20}}, {K::Move, {6, 12}}, {K::Move, {1, 9}}, {K::Release, {1, 9}}}},
        {"release away from the last move", {{K::Press, {1, 1}}, {K::Move, {8, 8}}, {K::Release, {4, 11}}}},
        {"right click", {{K::Press, {5, 5}, MouseButton::Right}, {K::Release, {5, 5}}}},
    };
    return all;
}

// How the tools reach the document: straight, or through a wrapper that
// swallows every call or draws it twice.
enum class Route { Straight, Swallowed, Doubled };

// A document with red walls at columns 12, 15, 28 and 31, so that its
// right half repeats its left half and a fill stays in its own half.
struct Editor {
    explicit Editor(Route route, Mirror mirror = {})
    {
        surfaces.blank(clOlive, clWhite);
        state.pen_color = clBlack;
        surfaces.Image1.pen = Pen{clBlack, PenMode::Copy};
        for (const int x : {12, 15, 28, 31})
            for (int y = 0; y < Surfaces::kImageSize; ++y)
                surfaces.Image1.SetPixel(x, y, clRed);
        switch (route) {
        case Route::Straight: handlers.emplace(state, surfaces); break;
        case Route::Swallowed:
        case Route::Doubled: {
            const auto pass = route == Route::Doubled ? WrappingPainter::Pass::Twice : WrappingPainter::Pass::Nothing;
            wrapper.emplace(painter, pass, Point{16, 0});
            handlers.emplace(state, surfaces, *wrapper);
            break;
        }
        }
        handlers->setMirror(mirror);
    }

    void run(Tool tool, const Gesture& gesture)
    {
        for (const Event& e : gesture.events)
            testing::apply(*handlers, tool, e);
    }

    EditorState state;
    Surfaces surfaces;
    ImagePainter painter{surfaces.Image1, state};
    std::optional<WrappingPainter> wrapper;
    std::optional<ToolHandlers> handlers;
};

TEST(PainterSeam, EveryPixelAToolWritesGoesThroughThePainter)
{
    for (const ToolFacts& facts : toolTable()) {
        for (const Gesture& gesture : gestures()) {
            SCOPED_TRACE(std::string(facts.name) + ", " + gesture.name);
            Editor e(Route::Swallowed);
            const std::uint64_t writesBefore = e.surfaces.Image1.writeCount();
            e.run(facts.tool, gesture);
            EXPECT_EQ(e.surfaces.Image1.writeCount(), writesBefore) << "a pixel written past the painter";
            const bool leftPress = gesture.events.front().button == MouseButton::Left;
            if (facts.tool == Tool::spoite || selects(facts.tool) || !leftPress) {
                EXPECT_EQ(e.wrapper->writes, 0);
            } else {
                EXPECT_GT(e.wrapper->writes, 0);
            }
        }
    }
}

// The left half of doubled is alone's, and its right half repeats it.
void expectDoubled(const Surface& doubled, const Surface& alone)
{
    for (int y = 0; y < Surfaces::kImageSize; ++y)
        for (int x = 0; x < Surfaces::kImageSize / 2; ++x) {
            const Colour c = doubled.GetPixel(x, y);
            ASSERT_EQ(c, alone.GetPixel(x, y)) << x << "," << y;
            ASSERT_EQ(doubled.GetPixel(x + 16, y), c) << x << "," << y;
        }
}

// A wrapper that draws everything twice, the second time 16 pixels to the
// right, doubles every tool's work, previews included: the left half ends
// as the tool alone leaves it and the right half as its copy, with no
// preview left in either.
TEST(PainterSeam, AWrapperThatDrawsTwiceDoublesEveryTool)
{
    for (const ToolFacts& facts : toolTable()) {
        for (const Gesture& gesture : gestures()) {
            SCOPED_TRACE(std::string(facts.name) + ", " + gesture.name);
            Editor alone(Route::Straight);
            alone.run(facts.tool, gesture);
            Editor doubled(Route::Doubled);
            doubled.run(facts.tool, gesture);
            expectDoubled(doubled.surfaces.Image1, alone.surfaces.Image1);
            EXPECT_FALSE(doubled.state.drawing);
        }
    }
}

// With a mirror on, the tools still write every pixel through the painter
// they were given, now by way of the mirror painter in front of it, and a
// wrapper that draws twice doubles the mirrored work, previews included. The
// top-bottom mirror keeps each half of the document to itself.
TEST(PainterSeam, MirrorDrawingGoesThroughThePainterToo)
{
    constexpr Mirror topBottom{.topBottom = true};
    for (const ToolFacts& facts : toolTable()) {
        for (const Gesture& gesture : gestures()) {
            SCOPED_TRACE(std::string(facts.name) + ", " + gesture.name);
            Editor alone(Route::Straight, topBottom);
            const std::vector<Colour> start(
                alone.surfaces.Image1.pixels().begin(), alone.surfaces.Image1.pixels().end());
            alone.run(facts.tool, gesture);
            const bool changed = !std::ranges::equal(alone.surfaces.Image1.pixels(), start);

            Editor swallowed(Route::Swallowed, topBottom);
            const std::uint64_t writesBefore = swallowed.surfaces.Image1.writeCount();
            swallowed.run(facts.tool, gesture);
            EXPECT_EQ(swallowed.surfaces.Image1.writeCount(), writesBefore) << "a pixel written past the painter";
            // The mirror painter passes on only figures that have pixels.
            if (changed) {
                EXPECT_GT(swallowed.wrapper->writes, 0);
            }
            const bool leftPress = gesture.events.front().button == MouseButton::Left;
            if (facts.tool == Tool::spoite || selects(facts.tool) || !leftPress) {
                EXPECT_EQ(swallowed.wrapper->writes, 0);
            }

            Editor doubled(Route::Doubled, topBottom);
            doubled.run(facts.tool, gesture);
            expectDoubled(doubled.surfaces.Image1, alone.surfaces.Image1);
        }
    }
}

} // namespace
} // namespace tesmora
