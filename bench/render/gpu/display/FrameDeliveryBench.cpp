// Milliseconds per picture of a YUV 4:2:0 delivery into the upload-ready
// planes of a GPU video frame (no GL: the copy the decoder's thread pays),
// at 1280 x 720 (luma rows in one block: the stride is the row's bytes)
// and 1279 x 719 (row by row, each row's sample and the last row
// repeated), against the anchor of memcpy of the same bytes; the time a
// picture is the benchmark's own column. One run, load about 15:
//   1280 x 720   0.174 ms    memcpy 0.046 ms
//   1279 x 719   0.174 ms    memcpy 0.048 ms
// The chroma pairs are interleaved sample by sample.

#include "render/gpu/display/FramePlanes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using render::FramePlanes;

struct Picture {
    Picture(int32_t w, int32_t h)
        : width(w)
        , height(h)
        , luma(size_t(w) * h, 90)
        , chroma(size_t((w + 1) / 2) * ((h + 1) / 2), 140)
    {
    }
    render::YuvPlanes planes() const
    {
        render::YuvPlanes p;
        p.luma = luma.data();
        p.chromaU = chroma.data();
        p.chromaV = chroma.data();
        p.lumaStride = width;
        p.chromaStride = (width + 1) / 2;
        return p;
    }
    int32_t width, height;
    std::vector<uint8_t> luma, chroma;
};

void deliverYuv(benchmark::State& state)
{
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    FramePlanes planes(w, h, false);
    if (!planes.build(false)) {
        state.SkipWithError("no planes");
        return;
    }
    const Picture picture(w, h);
    for (auto _ : state) {
        planes.deliverYuv(picture.planes(), 0, h);
        benchmark::DoNotOptimize(planes.plane(0).pixels);
    }
    state.SetLabel(w % 32 ? "row by row" : "luma in one block");
}
BENCHMARK(deliverYuv)->Args({1280, 720})->Args({1279, 719})->Unit(benchmark::kMillisecond);

// The anchor: the picture's luma and both chroma planes copied as they are.
void memcpyAnchor(benchmark::State& state)
{
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    const Picture picture(w, h);
    std::vector<uint8_t> luma(picture.luma.size()), chroma(picture.chroma.size() * 2);
    for (auto _ : state) {
        memcpy(luma.data(), picture.luma.data(), luma.size());
        memcpy(chroma.data(), picture.chroma.data(), picture.chroma.size());
        memcpy(chroma.data() + picture.chroma.size(), picture.chroma.data(), picture.chroma.size());
        benchmark::DoNotOptimize(luma.data());
        benchmark::DoNotOptimize(chroma.data());
    }
    state.SetLabel("memcpy (the anchor)");
}
BENCHMARK(memcpyAnchor)->Args({1280, 720})->Args({1279, 719})->Unit(benchmark::kMillisecond);

} // namespace
