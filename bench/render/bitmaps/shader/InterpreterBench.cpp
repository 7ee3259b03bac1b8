// The interpreter's hot loop: a 20-record program (a nearest read, sixteen
// arithmetic records, the write and the pass end) over 256 x 64 pixels,
// four lanes a pass, in ns per pixel, against the anchor of the same
// per-pixel arithmetic written in plain C++.

#include "tests/render/bitmaps/shader/ShaderPrograms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace coreplayer;
using namespace coreplayer::shadertest;

namespace {

constexpr int32_t kWidth = 256, kHeight = 64;

// Runs 'body' per iteration and reports the wall time per pixel.
template <class Body> void timePixels(benchmark::State& state, Body body)
{
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ns_per_pixel"] = total / (double(state.iterations()) * kWidth * kHeight);
}

std::vector<uint32_t> inputPixels()
{
    std::vector<uint32_t> p(kWidth * kHeight);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = 0xff000000u | uint32_t(i * 2654435761u) >> 8;
    return p;
}

// r0..r3 = the input pixel; brightness and contrast around 0.5, a square
// root on green, the colours limited to alpha.
std::vector<render::ShaderInstruction> program()
{
    ProgramBuilder p(12, 4);
    uint32_t half = p.constantCell(5), one = p.constantCell(3);
    p.coord(render::ShaderOp::CoordX, 4).coord(render::ShaderOp::CoordY, 5).sample(0, 1, 4, 5)
        .number(6, 1.25f).number(7, 0.1f)
        .op(render::ShaderOp::Sub, 0, half, 0).op(render::ShaderOp::Mul, 0, 6, 0).op(render::ShaderOp::Add, 0, half, 0).op(render::ShaderOp::Add, 0, 7, 0)
        .op(render::ShaderOp::Sub, 1, half, 1).op(render::ShaderOp::Mul, 1, 6, 1).op(render::ShaderOp::Add, 1, half, 1).op(render::ShaderOp::Sqrt, 1, 1)
        .op(render::ShaderOp::Min, 2, one, 2).op(render::ShaderOp::Max, 0, 2, 0).op(render::ShaderOp::Min, 0, 3, 0).op(render::ShaderOp::Min, 1, 3, 1)
        .write(0).advance();
    return p.build();
}

void Interpreter(benchmark::State& state)
{
    std::vector<uint32_t> in = inputPixels(), out(kWidth * kHeight);
    std::vector<render::ShaderInstruction> records = program();
    Instance shader(records, argbImage(out.data(), kWidth, kHeight), { argbImage(in.data(), kWidth, kHeight) });
    render::ShaderImageSlot s1 = shader->slot(1);
    s1.dxPerPixel() = 1;
    s1.dyPerRow() = 1;
    timePixels(state, [&] {
        runRows(*shader.in, kWidth, kHeight);
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["records"] = double(records.size());
}
BENCHMARK(Interpreter);

uint8_t toByte(float v, float a) { return uint8_t(std::nearbyint(std::clamp(v, 0.0f, a) * 255.0f)); }

// Anchor: the same arithmetic per pixel in plain C++.
void PlainCppAnchor(benchmark::State& state)
{
    std::vector<uint32_t> in = inputPixels(), out(kWidth * kHeight);
    const float u = 0.003921569f;
    timePixels(state, [&] {
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            uint32_t w = in[i];
            float r = float(w >> 16 & 255) * u, g = float(w >> 8 & 255) * u, b = float(w & 255) * u;
            float a = float(w >> 24) * u;
            r = (r - 0.5f) * 1.25f + 0.5f + 0.1f;
            g = std::sqrt((g - 0.5f) * 1.25f + 0.5f);
            b = std::min(b, 1.0f);
            r = std::min(std::max(r, b), a);
            g = std::min(g, a);
            a = std::clamp(a, 0.0f, 1.0f);
            out[i] = uint32_t(toByte(a, 1)) << 24 | uint32_t(toByte(r, a)) << 16 | uint32_t(toByte(g, a)) << 8 |
                     toByte(b, a);
        }
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(PlainCppAnchor);

} // namespace
