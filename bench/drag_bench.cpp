// One step of a drag on the magnified view, as the user's pointer makes it:
// a real mouse move event through Qt to Image2, the tool's handler,
// copy_bmp("copy") and the synchronous repaint of the views, on Qt's
// offscreen platform. The floor beside it is one plain copy of the view's
// 256 x 256 pixels.
#include "app/preview/preview_window.h"
#include "app/window/tform1.h"
#include "tests/support/form_internals.h"
#include "tests/support/scripted_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace {

using tesmora::Surfaces;
using tesmora::TForm1;

constexpr std::size_t kViewBytes = std::size_t{Surfaces::kViewSize} * Surfaces::kViewSize * sizeof(tesmora::Colour);

// The centre of image pixel (x, y) in view coordinates.
QPointF viewPoint(int x, int y) { return {x * 8.0 + 4.0, y * 8.0 + 4.0}; }

class Editor {
public:
    Editor()
    {
        m_form.show();
        (void)QTest::qWaitForWindowExposed(&m_form);
        QApplication::processEvents();
    }

    TForm1& form() { return m_form; }

    void send(QEvent::Type type, QPointF view, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPointF global = m_form.Image2->mapToGlobal(view);
        QMouseEvent event(type, view, view, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(m_form.Image2, &event);
    }
    void press(QPointF view) { send(QEvent::MouseButtonPress, view, Qt::LeftButton, Qt::LeftButton); }
    // The work a move leaves for later, such as a posted layout request, is
    // counted with the move.
    void moveTo(QPointF view)
    {
        send(QEvent::MouseMove, view, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    void hoverTo(QPointF view)
    {
        send(QEvent::MouseMove, view, Qt::NoButton, Qt::NoButton);
        QCoreApplication::sendPostedEvents();
    }
    void release(QPointF view) { send(QEvent::MouseButtonRelease, view, Qt::LeftButton, Qt::NoButton); }

private:
    tesmora::testing::ScriptedDialogs m_dialogs;
    TForm1 m_form{&m_dialogs};
};

// Made in main() and gone before the QApplication is.
std::unique_ptr<Editor> g_editor;

Editor& editor() { return *g_editor; }

void BM_Floor_CopyViewPixels(benchmark::State& state)
{
    std::vector<tesmora::Colour> src(kViewBytes / sizeof(tesmora::Colour), tesmora::clWhite);
    std::vector<tesmora::Colour> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kViewBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kViewBytes));
}
BENCHMARK(BM_Floor_CopyViewPixels);

// The view rebuilt from the document with no window attached.
void BM_CopyBmp_SurfacesOnly(benchmark::State& state)
{
    Surfaces s;
    s.blank(tesmora::clOlive, tesmora::clWhite);
    for (auto _ : state) {
        s.copy_bmp("copy");
        benchmark::DoNotOptimize(std::as_const(s.Image2).pixels().data());
    }
}
BENCHMARK(BM_CopyBmp_SurfacesOnly);

// The view rebuilt and the window repainted at once; the document changes
// one pixel each time, as a pen step does.
void BM_CopyBmp_Window(benchmark::State& state)
{
    Editor& e = editor();
    Surfaces& s = tesmora::testing::FormInternals::surfaces(e.form());
    tesmora::Colour c = tesmora::clBlack;
    for (auto _ : state) {
        c ^= tesmora::clWhite;
        s.Image1.SetPixel(10, 10, c);
        s.copy_bmp("copy");
    }
}
BENCHMARK(BM_CopyBmp_Window);

// The pointer moving with no button held: within one image pixel, where
// nothing on screen changes, and from pixel to pixel, where the coordinate
// labels change.
void BM_Hover_SamePixel(benchmark::State& state)
{
    Editor& e = editor();
    int step = 0;
    for (auto _ : state)
        e.hoverTo(QPointF(80.0 + (step++ % 2), 80.0));
}
BENCHMARK(BM_Hover_SamePixel);

void BM_Hover_NewPixel(benchmark::State& state)
{
    Editor& e = editor();
    int step = 0;
    for (auto _ : state)
        e.hoverTo(step++ % 2 == 0 ? viewPoint(10, 10) : viewPoint(11, 11));
}
BENCHMARK(BM_Hover_NewPixel);

// Keys held through a drag after its press.
enum class Held { Nothing, Shift };

// Shift going down or up, as the window hears it wherever the focus is.
void sendShift(TForm1& f, QEvent::Type type)
{
    QKeyEvent key(type, Qt::Key_Shift, type == QEvent::KeyPress ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(f.Image2, &key);
}

// One drag step of a tool: press once, then each iteration moves the pointer
// between two places some pixels apart, so every step changes the preview.
void dragStep(benchmark::State& state, QToolButton* TForm1::* button, Held held = Held::Nothing)
{
    Editor& e = editor();
    TForm1& f = e.form();
    QTest::mouseClick(f.*button, Qt::LeftButton);
    const bool pen = button == &TForm1::dot;
    e.press(viewPoint(4, 4));
    if (held == Held::Shift)
        sendShift(f, QEvent::KeyPress);
    const std::array<QPointF, 2> shapeEnds{viewPoint(20, 24), viewPoint(26, 17)};
    // The pen would change nothing going back over its own trail, so it
    // walks the image in rows, one new pixel a step, and each lap starts
    // from the checkpoint again.
    int step = 0;
    for (auto _ : state) {
        if (pen) {
            const int i = step % (32 * 32);
            const int row = i / 32;
            const int column = row % 2 == 0 ? i % 32 : 31 - i % 32;
            if (i == 0 && step > 0) {
                state.PauseTiming();
                f.Undo1Click();
                state.ResumeTiming();
            }
            e.moveTo(viewPoint(column, row));
        } else {
            e.moveTo(shapeEnds[static_cast<std::size_t>(step % 2)]);
        }
        ++step;
    }
    e.release(pen ? viewPoint(0, 0) : shapeEnds[0]);
    if (held == Held::Shift)
        sendShift(f, QEvent::KeyRelease);
    f.Undo1Click();
}

// A drag step that stays within one image pixel, as most events of a fast
// mouse do: the handler and copy_bmp run, nothing on screen changes.
void dragStepWithinPixel(benchmark::State& state)
{
    Editor& e = editor();
    TForm1& f = e.form();
    QTest::mouseClick(f.line, Qt::LeftButton);
    e.press(viewPoint(4, 4));
    e.moveTo(viewPoint(20, 24));
    int step = 0;
    for (auto _ : state)
        e.moveTo(viewPoint(20, 24) + QPointF(step++ % 2, 0));
    e.release(viewPoint(20, 24));
    f.Undo1Click();
}
BENCHMARK(dragStepWithinPixel);

// A drag step of a floating piece: a 12 x 12 selection lifted and moved to
// and fro, each step a new place over the image and the base it passes.
void dragFloatingPiece(benchmark::State& state)
{
    Editor& e = editor();
    TForm1& f = e.form();
    QTest::mouseClick(f.rectsel, Qt::LeftButton);
    e.press(viewPoint(4, 4));
    e.moveTo(viewPoint(15, 15));
    e.release(viewPoint(15, 15));
    e.press(viewPoint(8, 8));
    const std::array<QPointF, 2> places{viewPoint(14, 10), viewPoint(9, 16)};
    int step = 0;
    for (auto _ : state)
        e.moveTo(places[static_cast<std::size_t>(step++ % 2)]);
    e.release(places[0]);
    f.Undo1Click();
    f.Deselect1Click();
    QTest::mouseClick(f.dot, Qt::LeftButton);
}
BENCHMARK(dragFloatingPiece);

// The same drag steps with mirror drawing on about both axes: each figure
// and its three mirror images, previews included.
void dragStepMirrored(benchmark::State& state, QToolButton* TForm1::* button)
{
    TForm1& f = editor().form();
    f.MirrorH1->setChecked(true);
    f.MirrorV1->setChecked(true);
    dragStep(state, button);
    f.MirrorH1->setChecked(false);
    f.MirrorV1->setChecked(false);
}

BENCHMARK_CAPTURE(dragStepMirrored, dot, &TForm1::dot);
BENCHMARK_CAPTURE(dragStepMirrored, line, &TForm1::line);
BENCHMARK_CAPTURE(dragStepMirrored, rects, &TForm1::rects);
BENCHMARK_CAPTURE(dragStepMirrored, fillrects, &TForm1::fillrects);
BENCHMARK_CAPTURE(dragStepMirrored, en, &TForm1::en);
BENCHMARK_CAPTURE(dragStepMirrored, fillen, &TForm1::fillen);

// The same with the preview window open, which follows the steps and not
// the moves: the figures must be those of dragStep.
void dragStepWithPreview(benchmark::State& state, QToolButton* TForm1::* button)
{
    TForm1& f = editor().form();
    f.Preview1->trigger();
    QApplication::processEvents();
    dragStep(state, button);
    f.previewWindow()->close();
}
BENCHMARK_CAPTURE(dragStepWithPreview, dot, &TForm1::dot);
BENCHMARK_CAPTURE(dragStepWithPreview, line, &TForm1::line);
BENCHMARK_CAPTURE(dragStepWithPreview, fillen, &TForm1::fillen);

// What a step costs the open preview window: the image handed to its five
// tiles and each repainted at once, as the event loop would after the step.
void previewStep(benchmark::State& state)
{
    TForm1& f = editor().form();
    f.Preview1->trigger();
    QApplication::processEvents();
    tesmora::PreviewWindow& preview = *f.previewWindow();
    tesmora::Surface image = f.document().image();
    tesmora::Colour c = tesmora::clBlack;
    for (auto _ : state) {
        c ^= tesmora::clWhite;
        image.SetPixel(10, 10, c);
        preview.imageChanged(image);
        for (tesmora::PreviewTile* tile : preview.tiles())
            tile->repaint();
    }
    preview.close();
}
BENCHMARK(previewStep);

// The same drag steps with Shift held: each preview drawn to the clean
// shape's corner rather than the pointer's.
void dragStepWithShift(benchmark::State& state, QToolButton* TForm1::* button) { dragStep(state, button, Held::Shift); }
BENCHMARK_CAPTURE(dragStepWithShift, line, &TForm1::line);
BENCHMARK_CAPTURE(dragStepWithShift, rects, &TForm1::rects);
BENCHMARK_CAPTURE(dragStepWithShift, en, &TForm1::en);
BENCHMARK_CAPTURE(dragStepWithShift, fillen, &TForm1::fillen);

// The pen's drag steps with ﾋﾟｸｾﾙﾊﾟｰﾌｪｸﾄ on: each step decides its corner
// and may take one back.
void dragStepPixelPerfect(benchmark::State& state)
{
    TForm1& f = editor().form();
    f.PixelPerfect1->setChecked(true);
    dragStep(state, &TForm1::dot);
    f.PixelPerfect1->setChecked(false);
}
BENCHMARK(dragStepPixelPerfect);

BENCHMARK_CAPTURE(dragStep, dot, &TForm1::dot);
BENCHMARK_CAPTURE(dragStep, line, &TForm1::line);
BENCHMARK_CAPTURE(dragStep, rects, &TForm1::rects);
BENCHMARK_CAPTURE(dragStep, fillrects, &TForm1::fillrects);
BENCHMARK_CAPTURE(dragStep, en, &TForm1::en);
BENCHMARK_CAPTURE(dragStep, fillen, &TForm1::fillen);

// A whole pen stroke, press and release on one pixel: with the history kept
// for the window, and the release the moment the step is recorded. Each
// click paints a new pixel; a lap starts from the checkpoint again.
void penClick(benchmark::State& state)
{
    Editor& e = editor();
    TForm1& f = e.form();
    QTest::mouseClick(f.dot, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const int i = step % (32 * 32);
        if (i == 0 && step > 0) {
            state.PauseTiming();
            f.Undo1Click();
            state.ResumeTiming();
        }
        e.press(viewPoint(i % 32, i / 32));
        e.release(viewPoint(i % 32, i / 32));
        ++step;
    }
    f.Undo1Click();
}
BENCHMARK(penClick);

// A whole-image command from its menu item to the step kept in the
// history: 左右反転 of an image with one dot off the axis, so every flip
// changes it.
void flipCommand(benchmark::State& state)
{
    Editor& e = editor();
    TForm1& f = e.form();
    QTest::mouseClick(f.dot, Qt::LeftButton);
    e.press(viewPoint(3, 4));
    e.release(viewPoint(3, 4));
    for (auto _ : state)
        f.FlipH1->trigger();
    f.Undo1Click();
}
BENCHMARK(flipCommand);

// The same with this run's journal: each step also written to a file.
void penClickJournaled(benchmark::State& state)
{
    char folder[] = "/tmp/tesmora-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto opened = tesmora::recovery::JournalFolder::open({std::string(folder), std::nullopt});
    auto* journals = std::get_if<tesmora::recovery::JournalFolder>(&opened);
    if (!journals || !editor().form().startJournal(journals)) {
        state.SkipWithError("no journal");
        return;
    }
    penClick(state);
    // The editor goes on without the journal, which is removed with its folder.
    editor().form().endForSignal();
    std::filesystem::remove_all(folder);
}
BENCHMARK(penClickJournaled);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_editor = std::make_unique<Editor>();
    benchmark::RunSpecifiedBenchmarks();
    g_editor.reset();
    benchmark::Shutdown();
    return 0;
}
