// The display list's composite of a 640 × 360 software video frame scaled
// into a 1280 × 720 destination, against the anchor of copying the same
// number of destination rows with memcpy.

#include "player/display/list/DisplayList.h"
#include "player/display/list/StageVideoComposite.h"
#include "player/display/list/StageViewPort.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include "base/SpinLock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace coreplayer;

namespace {

// A generated frame is selected on a software plane, which the display list reaches through the
// view; compositeStageVideo then writes into a pixel store that stays locked for the whole loop.
// Setup lies outside the timed loop. Both benchmarks count 1280 × 720 = 921,600 destination pixels
// per iteration, so their item rates compare directly.
constexpr int32_t kFrameWidth = 640, kFrameHeight = 360;
constexpr int32_t kWidth = 1280, kHeight = 720;

class PlaneView final : public StageViewPort {
public:
    explicit PlaneView(VideoPlane& plane) : m_plane(plane) { }
    void getClientRect(render::SRECT& out) override { out = { 0, kWidth, 0, kHeight }; }
    void getUnscaledClientRect(render::SRECT& out) override { getClientRect(out); }
    bool isFullScreen() override { return false; }
    VideoPlane* compositedVideoPlane() override { return &m_plane; }

private:
    // Held by reference, so the plane must outlive the view; ScaledComposite declares the plane
    // first.
    VideoPlane& m_plane;
};

void ScaledComposite(benchmark::State& state)
{
    SoftwareVideoPlane plane;
    SoftwareVideoFrame* frame = plane.createFrame(0, kFrameWidth, kFrameHeight);
    std::vector<uint32_t> pixels(size_t(kFrameWidth) * kFrameHeight);
    // The product is shifted before the cast to 32 bits, and the OR forces the top byte to ff
    // whatever the product was. Index 0 gives ff000000 and index 1 gives ff9e3779.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8);
    frame->copyRows(reinterpret_cast<const uint8_t*>(pixels.data()), kFrameWidth * 4, false);
    plane.selectFrame(frame);
    DisplayList list(nullptr);
    const int32_t aa = DisplayList::antialiasFactorOf(&list);
    // As the View places it: the viewport in stage pixels, the destination
    // in sub-samples.
    plane.setViewport({ 0, kWidth, 0, kHeight });
    plane.setDestination({ 0, kWidth * aa, 0, kHeight * aa });
    PlaneView view(plane);
    list.setView(&view);
    base::SpinLock lock;
    render::CpuPixelStore store(lock, kWidth, kHeight, render::kStoreArgb);
    store.lock(nullptr, 0);
    const render::SRECT bounds { 0, kWidth, 0, kHeight };
    for (auto _ : state) {
        compositeStageVideo(list, store, bounds);
        benchmark::DoNotOptimize(store.getPixels());
    }
    store.unlock(false);
    // The view is declared after the list and so is destroyed before it; clearing it here keeps
    // the list from being left with a dead pointer.
    list.setView(nullptr);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ScaledComposite);

// Anchor.
void RowCopy(benchmark::State& state)
{
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xff336699u), to(from.size());
    for (auto _ : state) {
        // One memcpy of 1280 * 4 = 5120 bytes per row, 720 per iteration.
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(&to[size_t(y) * kWidth], &from[size_t(y) * kWidth], size_t(kWidth) * 4);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(RowCopy);

} // namespace
