// Dragging a floating piece: every pointer move of the drag moves the piece
// one pixel and builds the picture the screen shows, so that step must stay
// far under a millisecond. Also the outline the view draws around it, which
// is found again after each move.

#include "surface/floating_piece.h"
#include "surface/selection_outline.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace tesmora;

Surface noisyImage()
{
    std::mt19937 random(3);
    Surface image(Selection::kSize, Selection::kSize, clOlive);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.SetPixel(x, y, random() & 0xFFFFFFu);
    return image;
}

// A square piece of the given side, lifted from the top-left corner.
FloatingPiece::Lifted liftedSquare(int side)
{
    return FloatingPiece::lift(noisyImage(), Selection::rectangle({0, 0}, {side - 1, side - 1}), LiftMode::Move);
}

void moveOnePixelAndComposite(benchmark::State& state)
{
    FloatingPiece::Lifted lifted = liftedSquare(static_cast<int>(state.range(0)));
    int step = 1;
    for (auto _ : state) {
        // Back and forth, so the piece stays on the image.
        lifted.piece.moveBy(step, 0);
        step = -step;
        const Surface shown = lifted.piece.composited(lifted.base);
        benchmark::DoNotOptimize(shown.pixels().data());
    }
}
BENCHMARK(moveOnePixelAndComposite)->Arg(1)->Arg(16)->Arg(32);

void outlineAfterAMove(benchmark::State& state)
{
    FloatingPiece::Lifted lifted = liftedSquare(static_cast<int>(state.range(0)));
    int step = 1;
    for (auto _ : state) {
        lifted.piece.moveBy(step, 0);
        step = -step;
        const Outline outline = outlineOf(lifted.piece.selection());
        benchmark::DoNotOptimize(outline.horizontal.data());
    }
}
BENCHMARK(outlineAfterAMove)->Arg(16)->Arg(32);

} // namespace
