// The rasteriser's paint against cairo's on the same scenes, in one
// process: quadratic and cubic fills under both rules, thin and thick
// strokes with their joins and caps, linear and radial gradients with each
// spread, overlapping translucent shapes, a rotated and scaled bitmap, and
// the lab's effects frame (the gradient backdrop, 200 bubbles and 80 smoke
// puffs of the lab's own symbols, at 640x1136). Both paint at anti-alias
// 4 (cairo at CAIRO_ANTIALIAS_BEST) into a 32-bit target on this thread.
//
// Each round times the scene and an empty scene of the same size on both
// painters, alternating which goes first, and the empty time is taken off
// (the target's allocation and read-back are not the paint). Counters:
// ms (ours), cairo_ms, and ratio = ms / cairo_ms (at or below 1.0 is as
// fast as cairo or faster), medians over the rounds.

#include "bench/render/raster/BitmapBenchSupport.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/primitives/CubicCurve.h"
#include "tools/rasterscene/ScenePainter.h"
#include "tools/rasterscene/cairo/CairoScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace rasterscene;

namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;
constexpr int kRounds = 9;

struct Random {
    explicit Random(uint32_t seed) : engine(seed) { }
    uint32_t operator()() { return uint32_t(engine()); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
    std::mt19937 engine;
};

Scene blank(int32_t width, int32_t height)
{
    Scene scene;
    scene.width = width;
    scene.height = height;
    scene.antialias = 4;
    scene.format = 2;
    scene.hasBackground = true;
    scene.background = 0xfff4f2ec;
    return scene;
}

Item shapeOf(std::vector<Segment> path, Paint paint, uint8_t rule = 2)
{
    Item item;
    item.path = std::move(path);
    item.paint = std::move(paint);
    item.rule = rule;
    return item;
}

Paint solid(uint32_t colour)
{
    Paint p;
    p.color = colour;
    return p;
}

std::vector<Segment> rectangle(double x0, double y0, double x1, double y1)
{
    return { { Segment::Kind::Move, x0, y0 }, { Segment::Kind::Line, x1, y0 }, { Segment::Kind::Line, x1, y1 }, { Segment::Kind::Line, x0, y1 },
        { Segment::Kind::Close } };
}

// A circle of eight quadratic arcs.
std::vector<Segment> circle(double cx, double cy, double r)
{
    std::vector<Segment> path { { Segment::Kind::Move, cx + r, cy } };
    double k = r / std::cos(std::numbers::pi / 8);
    for (int s = 0; s < 8; ++s) {
        double mid = (s + 0.5) * std::numbers::pi / 4, end = (s + 1) * std::numbers::pi / 4;
        Segment q { Segment::Kind::Quad, cx + r * std::cos(end), cy + r * std::sin(end), cx + k * std::cos(mid), cy + k * std::sin(mid) };
        path.push_back(q);
    }
    path.push_back({ Segment::Kind::Close });
    return path;
}

// Self-overlapping stars whose corners are joined by quadratic curves (the
// rule decides the overlaps), or by cubics cut into quadratic pieces the
// way the drawing API's cubicCurveTo cuts them.
Scene curvedStars(uint8_t rule, bool cubic)
{
    Scene scene = blank(kWidth, kHeight);
    Random random(11);
    for (int i = 0; i < 60; ++i) {
        double cx = random.uniform(0, kWidth), cy = random.uniform(0, kHeight), r = random.uniform(40, 160);
        int points = 5 + int(random() % 4);
        double turn = random.uniform(0, 6.283);
        std::vector<Segment> path;
        auto corner = [&](int k) {
            double a = turn + 2 * std::numbers::pi * k * 2 / points;
            return std::pair { cx + r * std::cos(a), cy + r * std::sin(a) };
        };
        auto [x0, y0] = corner(0);
        path.push_back({ Segment::Kind::Move, x0, y0 });
        for (int k = 1; k <= points; ++k) {
            auto [px, py] = corner(k - 1);
            auto [x, y] = corner(k);
            if (!cubic) {
                path.push_back({ Segment::Kind::Quad, x, y, cx + (px + x - 2 * cx) * 0.1, cy + (py + y - 2 * cy) * 0.1 });
                continue;
            }
            float c[8] = { float(px), float(py), float(px + (cy - py) * 0.6), float(py + (px - cx) * 0.6),
                float(x - (cy - y) * 0.6), float(y - (x - cx) * 0.6), float(x), float(y) };
            render::CubicQuads quads;
            render::resetCubicQuads(quads, render::MATRIX());
            render::cubicToQuads(c, 0, 0.25f, quads);
            for (int32_t q = 0; q < quads.pieces(); ++q)
                path.push_back({ Segment::Kind::Quad, quads.end(q).x, quads.end(q).y, quads.control(q).x, quads.control(q).y });
        }
        path.push_back({ Segment::Kind::Close });
        uint32_t colour = uint32_t(0x80 + random() % 0x80) << 24 | uint32_t(random() & 0xffffff);
        scene.items.push_back(shapeOf(std::move(path), solid(colour), rule));
    }
    return scene;
}

// Zig-zag polylines, some closed, stroked at 'width' pixels.
Scene strokes(double width, uint16_t flags)
{
    Scene scene = blank(kWidth, kHeight);
    Random random(23);
    for (int i = 0; i < 120; ++i) {
        Item item;
        item.filled = false;
        item.stroked = true;
        item.stroke.width = width;
        item.stroke.flags = flags;
        item.stroke.color = 0xff000000u | uint32_t(random() & 0xffffff);
        double x = random.uniform(0, kWidth), y = random.uniform(0, kHeight);
        item.path.push_back({ Segment::Kind::Move, x, y });
        for (int k = 0; k < 6; ++k) {
            x = std::clamp(x + random.uniform(-120, 120), 0.0, double(kWidth));
            y = std::clamp(y + random.uniform(-120, 120), 0.0, double(kHeight));
            if (k % 3 == 2)
                item.path.push_back({ Segment::Kind::Quad, x, y, x + random.uniform(-60, 60), y + random.uniform(-60, 60) });
            else
                item.path.push_back({ Segment::Kind::Line, x, y });
        }
        if (i % 3 == 0)
            item.path.push_back({ Segment::Kind::Close });
        scene.items.push_back(std::move(item));
    }
    return scene;
}

// Large shapes under one kind of gradient with one spread.
Scene gradients(Paint::Kind kind, uint8_t spread)
{
    Scene scene = blank(kWidth, kHeight);
    Random random(37);
    for (int i = 0; i < 24; ++i) {
        double cx = random.uniform(0, kWidth), cy = random.uniform(0, kHeight), r = random.uniform(80, 260);
        Paint p;
        p.kind = kind;
        p.spread = spread;
        if (kind == Paint::Kind::Linear) {
            double a = random.uniform(0, 6.283), half = r * 0.4;
            p.geometry[0] = cx - half * std::cos(a);
            p.geometry[1] = cy - half * std::sin(a);
            p.geometry[2] = cx + half * std::cos(a);
            p.geometry[3] = cy + half * std::sin(a);
        } else {
            p.geometry[0] = cx;
            p.geometry[1] = cy;
            p.geometry[2] = r * 0.45;
        }
        p.stops = { { 0, 0xff000000u | uint32_t(random() & 0xffffff) }, { 128, 0xc0000000u | uint32_t(random() & 0xffffff) },
            { 255, 0xff000000u | uint32_t(random() & 0xffffff) } };
        scene.items.push_back(shapeOf(i % 2 ? circle(cx, cy, r) : rectangle(cx - r, cy - r * 0.7, cx + r, cy + r * 0.7), p));
    }
    return scene;
}

// Translucent discs, heavily overlapping.
Scene overlappingAlpha()
{
    Scene scene = blank(kWidth, kHeight);
    Random random(41);
    for (int i = 0; i < 300; ++i) {
        uint32_t colour = uint32_t(0x20 + random() % 0x90) << 24 | uint32_t(random() & 0xffffff);
        scene.items.push_back(shapeOf(circle(random.uniform(0, kWidth), random.uniform(0, kHeight), random.uniform(10, 120)), solid(colour)));
    }
    return scene;
}

// A 256-pixel bitmap repeated over the whole target, turned by 30 degrees
// and scaled by 1.7, smoothed.
Scene rotatedBitmap(render::SBitmapCore& bitmap)
{
    Scene scene = blank(kWidth, kHeight);
    Paint p;
    p.kind = Paint::Kind::Bitmap;
    p.bitmap = &bitmap;
    double angle = 30 * std::numbers::pi / 180, scale = 1.7;
    double m[6] = { scale * std::cos(angle), scale * std::sin(angle), -scale * std::sin(angle), scale * std::cos(angle), 100, 20 };
    std::copy(std::begin(m), std::end(m), p.matrix);
    scene.items.push_back(shapeOf(rectangle(0, 0, kWidth, kHeight), p));
    return scene;
}

// The lab's effects at their caps, from the lab's own symbols (twentieths
// of the sizes there): a full-height linear backdrop, 200 bubbles (a
// translucent disc of radius 10 with a one-pixel ring and a highlight) and
// 80 smoke puffs (translucent discs of radius 21 at the scale their
// motion gives them).
Scene labEffects()
{
    Scene scene = blank(640, 1136);
    Random random(53);
    Paint backdrop;
    backdrop.kind = Paint::Kind::Linear;
    backdrop.geometry[0] = 320;
    backdrop.geometry[1] = 0;
    backdrop.geometry[2] = 320;
    backdrop.geometry[3] = 1136;
    backdrop.stops = { { 0, 0xff1d3b57 }, { 255, 0xff6f9fc4 } };
    scene.items.push_back(shapeOf(rectangle(0, 0, 640, 1136), backdrop));
    for (int i = 0; i < 200; ++i) {
        double x = random.uniform(60, 580), y = random.uniform(500, 1100);
        Item bubble = shapeOf(circle(x, y, 10), solid(0x55ffffff));
        bubble.stroked = true;
        bubble.stroke.width = 1;
        bubble.stroke.color = 0xccffffff;
        scene.items.push_back(std::move(bubble));
        scene.items.push_back(shapeOf(circle(x - 4, y - 4, 2.5), solid(0xddffffff)));
    }
    for (int i = 0; i < 80; ++i) {
        double scale = random.uniform(0.3, 1.4);
        scene.items.push_back(shapeOf(circle(random.uniform(40, 600), random.uniform(100, 700), 21 * scale), solid(0xaac9cfd6)));
    }
    return scene;
}

double millisOf(const std::function<void()>& paint)
{
    auto start = std::chrono::steady_clock::now();
    paint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void compare(benchmark::State& state, const Scene& scene)
{
    Scene empty = blank(scene.width, scene.height);
    auto ours = [&](const Scene& s) { benchmark::DoNotOptimize(paintScene(s)); };
    auto cairo = [&](const Scene& s) { benchmark::DoNotOptimize(oracle::paintWithCairo(s)); };
    ours(scene);
    cairo(scene);
    std::vector<double> mine, theirs;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double a, b, a0, b0;
            if (round % 2 == 0) {
                a = millisOf([&] { ours(scene); });
                b = millisOf([&] { cairo(scene); });
                a0 = millisOf([&] { ours(empty); });
                b0 = millisOf([&] { cairo(empty); });
            } else {
                b0 = millisOf([&] { cairo(empty); });
                a0 = millisOf([&] { ours(empty); });
                b = millisOf([&] { cairo(scene); });
                a = millisOf([&] { ours(scene); });
            }
            mine.push_back(std::max(a - a0, 0.001));
            theirs.push_back(std::max(b - b0, 0.001));
        }
        state.SetIterationTime(median(mine) / 1000);
    }
    double ms = median(mine), cairoMs = median(theirs);
    state.counters["ms"] = ms;
    state.counters["cairo_ms"] = cairoMs;
    state.counters["ratio"] = ms / cairoMs;
}

struct Scenes {
    Scenes()
    {
        coreplayer::bench::fillRandomOpaque(bitmap, 256, 7);
        const uint16_t thick = Stroke::kJoinMiter | Stroke::kCapsSquare;
        list = {
            { "fill_quad_nonzero", curvedStars(2, false) },
            { "fill_quad_evenodd", curvedStars(1, false) },
            { "fill_cubic_nonzero", curvedStars(2, true) },
            { "fill_cubic_evenodd", curvedStars(1, true) },
            { "stroke_1px_round", strokes(1, 0) },
            { "stroke_1px_bevel_nocaps", strokes(1, Stroke::kJoinBevel | Stroke::kCapsNone) },
            { "stroke_12px_round", strokes(12, 0) },
            { "stroke_12px_miter_square", strokes(12, thick) },
            { "stroke_12px_bevel_nocaps", strokes(12, Stroke::kJoinBevel | Stroke::kCapsNone) },
            { "linear_pad", gradients(Paint::Kind::Linear, 0) },
            { "linear_reflect", gradients(Paint::Kind::Linear, 4) },
            { "linear_repeat", gradients(Paint::Kind::Linear, 8) },
            { "radial_pad", gradients(Paint::Kind::Radial, 0) },
            { "radial_reflect", gradients(Paint::Kind::Radial, 4) },
            { "radial_repeat", gradients(Paint::Kind::Radial, 8) },
            { "alpha_overlap", overlappingAlpha() },
            { "bitmap_rotated_scaled", rotatedBitmap(bitmap) },
            { "lab_effects_frame", labEffects() },
        };
    }
    render::SBitmapCore bitmap;
    std::vector<std::pair<std::string, Scene>> list;
};

const bool kRegistered = [] {
    static Scenes scenes;
    for (auto& [name, scene] : scenes.list) {
        const Scene* s = &scene;
        benchmark::RegisterBenchmark(name.c_str(), [s](benchmark::State& state) { compare(state, *s); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
