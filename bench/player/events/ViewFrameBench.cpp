// Frames per second of the view's frame path in cpu mode over a stage of
// 1000 filled rectangles with one moved per frame: dirty rectangles found,
// drawn into the software context and presented (the whole frame copied
// out, as a window's texture upload does). The anchor: the display list's
// render of the same change alone, so the ratio (x_list_render, below 1:
// slower) is what the view adds around the drawing.

#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/player/display/script/stage/StageWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace coreplayer::test {
namespace {

double g_listRate = 0;

// Script calls whose results are not kept (the world keeps only a few
// dozen values; the stage holds what these make).
qorex::Atom callMethod(DisplayWorld& w, qorex::Atom object, const char* method, std::initializer_list<qorex::Atom> args)
{
    std::vector<qorex::Atom> argv {object};
    argv.insert(argv.end(), args.begin(), args.end());
    return qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(object), w.name(method), int32_t(args.size()), argv.data());
}

// 1000 rectangles of 16 × 12 pixels in a 40 × 25 grid over the stage
// (the movie is 550 wide: moves stay inside it, so every frame is dirty).
void addRectangles(DisplayWorld& w, StageWorld& s)
{
    qorex::ClassClosure* sprite = w.playerClass("zolvo.display.Sprite");
    for (int i = 0; i < 1000; ++i) {
        qorex::Atom self[1] = {sprite->atom()};
        const qorex::Atom box = sprite->construct(0, self);
        callMethod(w, s.stage, "addChild", {box});
        const qorex::Atom g = qorex::getPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(box), w.name("graphics"));
        callMethod(w, g, "beginFill", {w.num(double(0x204080 + i * 97))});
        callMethod(w, g, "drawRect", {w.num(0), w.num(0), w.num(16), w.num(12)});
        w.set(box, "x", w.num(double((i % 40) * 20)));
        w.set(box, "y", w.num(double((i / 40) * 16)));
    }
}

// The rectangles on a software-drawn stage whose first frame is shown.
template <typename Body>
void runScene(Body body)
{
    runStage([&](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        s.client->softwareContexts = true;
        addRectangles(w, s);
        s.view.renderFrame();
        body(w, s);
    });
}

// Frames per second of 'frame' after moving one rectangle each time.
template <typename Frame>
double measure(benchmark::State& state, DisplayWorld& w, StageWorld& s, Frame frame)
{
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const qorex::Atom box = callMethod(w, s.stage, "getChildAt", {w.num(double(frames % 1000))});
        w.set(box, "x", w.num(double((frames * 7) % 530)));
        frame();
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = double(frames) / seconds;
    state.counters["frames_per_s"] = rate;
    return rate;
}

void ListRender(benchmark::State& state)
{
    runScene([&](DisplayWorld& w, StageWorld& s) {
        g_listRate = measure(state, w, s, [&] {
            w.list.render();
            w.list.clearUpdateRects();
        });
    });
}

void ViewFrame(benchmark::State& state)
{
    runScene([&](DisplayWorld& w, StageWorld& s) {
        std::vector<uint8_t> texture;
        auto* context = static_cast<SoftwareDisplayContext*>(s.view.displayContext());
        context->setPresenter([&](const render::LockablePixelStore& screen, const uint8_t* pixels) {
            const size_t bytes = size_t(screen.getRowBytes()) * size_t(screen.height());
            texture.resize(bytes);
            std::memcpy(texture.data(), pixels, bytes);
        });
        const int32_t before = context->presentCount();
        const double rate = measure(state, w, s, [&] { s.view.renderFrame(); });
        benchmark::DoNotOptimize(texture.data());
        state.counters["presents"] = double(context->presentCount() - before);
        if (g_listRate > 0)
            state.counters["x_list_render"] = rate / g_listRate;
    });
}

BENCHMARK(ListRender)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace coreplayer::test
