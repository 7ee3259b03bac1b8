// BitmapData's region operations through the bindings, as script code
// calls them, on 1024 x 1024 bitmaps, in megapixels per second, each beside
// an anchor doing the same work on the same words: pixman for what it has
// (fillRect: pixman_fill; copyPixels: a SRC composite, with mergeAlpha an
// OVER composite), plain C++ loops for the rest (floodFill: a scanline
// fill with a span stack; threshold, paletteMap, merge and
// getColorBoundsRect: one pass over the words, paletteMap and merge with
// the same unpremultiply and premultiply of each pixel as the engine).
// getColorBoundsRect looks for the one opaque pixel in the middle of a
// clear bitmap, so both scan every row. ratio_to_anchor below 1 is slower
// than the anchor.

#include "bench/player/bitmaps/SecondsPer.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "vm/core/arrays/ArrayObject.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Each benchmark builds its bitmaps or word buffers first, then hands secondsPer a lambda holding
// just the operation, so setup stays outside the measured time. The Script functions go through
// the Script helper into the engine's bindings, while the anchors work on plain vectors or pixman
// images. Both sides report under a shared operation name: reportAnchor stores its speed in
// g_anchorMps, and report later divides by it. That makes registration order matter, and each
// anchor is registered just ahead of its script counterpart. paintedWords gives both sides the
// same source pixels where an operation needs varied input.
constexpr int kSide = 1024;
constexpr double kPixels = double(kSide) * kSide;

// Latest anchor speed per operation name, in megapixels per second. The key passed to reportAnchor
// and the one passed to report must be spelled the same, or the ratio is not shown.
std::map<std::string, double> g_anchorMps;

// The benchmark library may call a function several times while it looks for an iteration count;
// each call overwrites the entry, so the last and longest run is the one that stays.
void reportAnchor(benchmark::State& state, const char* op, double seconds)
{
    // One run covers 1024 * 1024 = 1048576 pixels, so 0.0005 seconds per run gives about 2097
    // megapixels per second.
    g_anchorMps[op] = kPixels / seconds / 1e6;
    state.counters["Mpixel_per_s"] = g_anchorMps[op];
}

// Counterpart of reportAnchor for the script side; it reads the map and adds no entries to it.
void report(benchmark::State& state, const char* op, double seconds)
{
    const double mps = kPixels / seconds / 1e6;
    state.counters["Mpixel_per_s"] = mps;
    // When a filter leaves the anchor out there is no entry. Testing with count first avoids
    // operator[] inserting a zero and dividing by it.
    if (g_anchorMps.count(op))
        state.counters["ratio_to_anchor"] = mps / g_anchorMps[op];
}

// ---- Script side ----

struct Script {
    // Held by reference, so a Script must not outlive the callback of DisplayWorld::run that it is
    // made in.
    DisplayWorld& w;
    Atom rect(double x, double y, double width, double height)
    {
        return w.make("zolvo.geom.Rectangle", { w.num(x), w.num(y), w.num(width), w.num(height) });
    }
    Atom point(double x, double y) { return w.make("zolvo.geom.Point", { w.num(x), w.num(y) }); }
    // The size is fixed at kSide squared, which paint and the pixel count in kPixels both rely on.
    Atom bitmap(bool transparent, uint32_t fill)
    {
        return w.make("BitmapData", { w.num(kSide), w.num(kSide), qorex::booleanAtom(transparent), w.num(fill) });
    }
    // A call whose result is dropped (the world keeps a bounded number).
    void call(Atom object, const char* method, std::initializer_list<Atom> args)
    {
        // The receiver goes in slot 0 and the arguments follow it, yet the count passed below is
        // args.size(), without the receiver.
        std::vector<Atom> argv { object };
        argv.insert(argv.end(), args.begin(), args.end());
        benchmark::DoNotOptimize(qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(object), w.name(method),
                                                              int32_t(args.size()), argv.data()));
    }
};

// Premultiplied half-transparent words with structure (thresholds and
// bounds find work).
std::vector<uint32_t> paintedWords()
{
    // Sized up front and filled by index, row after row with no padding, so pixel (x, y) is at y *
    // kSide + x.
    std::vector<uint32_t> words(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Alpha runs along the diagonals and repeats every 256 steps, so every alpha value
            // occurs equally often, 0 and 255 included.
            const uint32_t a = (x + y) & 0xff;
            // Scaling by a / 256 keeps each colour at or below alpha, as premultiplied words
            // require. For x = 200, y = 100: a is 300 & 255 = 44, red 200 * 44 >> 8 = 34, green
            // 17, and blue (200 ^ 100 = 172) gives 29, so the word is 0x2c22111d.
            words[size_t(y) * kSide + x] = a << 24 | ((x & 0xff) * a >> 8) << 16 | ((y & 0xff) * a >> 8) << 8 | (((x ^ y) & 0xff) * a >> 8);
        }
    return words;
}

// Writes the words straight into the engine's pixel store, with no script call and no colour
// conversion. The bitmap must be kSide by kSide, as Script::bitmap makes it.
void paint(Atom bd)
{
    BitmapDataImpl* b = BitmapDataObject::cast(qorex::atomPointer<qorex::OxmObject>(bd))->bitmap();
    const std::vector<uint32_t> words = paintedWords();
    // Copies row by row through row(y), so nothing here depends on the bitmap's rows being
    // adjacent in memory.
    for (int y = 0; y < kSide; ++y)
        std::copy(words.begin() + ptrdiff_t(y) * kSide, words.begin() + ptrdiff_t(y + 1) * kSide, b->row(y));
}

void ScriptFillRect(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Script s { w };
        Atom bd = s.bitmap(true, 0);
        Atom r = s.rect(0, 0, kSide, kSide);
        // The atoms are made once, outside the lambda, so the timed part is the property call and
        // the fill.
        Atom colour = w.num(0x80ff8040);
        report(state, "fillRect", secondsPer(state, [&] { s.call(bd, "fillRect", { r, colour }); }));
    });
}

void ScriptCopyPixels(benchmark::State& state, bool merge)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Script s { w };
        Atom src = s.bitmap(true, 0);
        paint(src);
        // The same opaque starting colour as the target of PixmanPair, so the merge case blends
        // over equal destinations on both sides.
        Atom dst = s.bitmap(true, 0xff204060);
        Atom r = s.rect(0, 0, kSide, kSide), at = s.point(0, 0);
        report(state, merge ? "copyPixels_merge" : "copyPixels", secondsPer(state, [&] {
            // The two nulls fill the optional positions that come before the merge flag.
            s.call(dst, "copyPixels", { src, r, at, qorex::kNullObjectAtom, qorex::kNullObjectAtom, qorex::booleanAtom(merge) });
        }));
    });
}

void ScriptFloodFill(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Script s { w };
        // A bitmap of one colour makes the fill reach every pixel, which is what lets report count
        // all of kPixels for a single seed.
        Atom bd = s.bitmap(false, 0xff000000);
        // The fills alternate green and black. Filling with the colour already there would leave
        // nothing to do, so each call must use the other colour: call 0 turns black to green, call
        // 1 turns it back.
        Atom colours[2] = { w.num(0xff00ff00), w.num(0xff000000) };
        int i = 0;
        report(state, "floodFill", secondsPer(state, [&] { s.call(bd, "floodFill", { w.num(512), w.num(512), colours[i++ & 1] }); }));
    });
}

void ScriptThreshold(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Script s { w };
        Atom src = s.bitmap(true, 0);
        paint(src);
        Atom dst = s.bitmap(true, 0);
        Atom r = s.rect(0, 0, kSide, kSide), at = s.point(0, 0), op = w.str(">=");
        report(state, "threshold", secondsPer(state, [&] {
            // The same limit, replacement colour and mask as LoopThreshold. The final true asks
            // for failing pixels to be copied from the source, which the anchor does too.
            s.call(dst, "threshold", { src, r, at, op, w.num(0x80000000u), w.num(0xffff0000u), w.num(0xff000000u), qorex::kTrueAtom });
        }));
    });
}

void ScriptPaletteMap(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Script s { w };
        Atom src = s.bitmap(true, 0);
        paint(src);
        Atom dst = s.bitmap(true, 0);
        // One table each for red, green and blue, in that order; LoopPaletteMap builds the same
        // values in plain arrays.
        Atom tables[3];
        for (int c = 0; c < 3; ++c) {
            tables[c] = w.make("Array");
            qorex::ArrayObject* a = w.top->arrayOrNull(tables[c]);
            // Each table inverts its channel and leaves the result in that channel's own byte:
            // entry 64 is 191 << 16 for red, 191 << 8 for green and 191 for blue.
            for (uint32_t j = 0; j < 256; ++j)
                a->setUintProperty(j, w.core.uintToAtom((255 - j) << (16 - 8 * c)));
        }
        Atom r = s.rect(0, 0, kSide, kSide), at = s.point(0, 0);
        report(state, "paletteMap", secondsPer(state, [&] { s.call(dst, "paletteMap", { src, r, at, tables[0], tables[1], tables[2] }); }));
    });
}

void ScriptMerge(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Script s { w };
        Atom src = s.bitmap(true, 0);
        paint(src);
        Atom dst = s.bitmap(true, 0xff204060);
        // 128 of 256 is an even mix of source and destination, given for all four channels.
        Atom r = s.rect(0, 0, kSide, kSide), at = s.point(0, 0), m = w.num(128);
        report(state, "merge", secondsPer(state, [&] { s.call(dst, "merge", { src, r, at, m, m, m, m }); }));
    });
}

void ScriptColorBounds(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Script s { w };
        Atom bd = s.bitmap(true, 0);
        // Sets the single opaque pixel at (512, 512) directly in the bitmap's row; the rest stays
        // at the clear fill.
        BitmapDataObject::cast(qorex::atomPointer<qorex::OxmObject>(bd))->bitmap()->row(kSide / 2)[kSide / 2] = 0xffffffffu;
        report(state, "getColorBoundsRect", secondsPer(state, [&] {
            s.call(bd, "getColorBoundsRect", { w.num(0xff000000u), w.num(0xff000000u), qorex::kTrueAtom });
        }));
    });
}

// ---- Anchors ----

struct PixmanPair {
    // The images use the vectors' storage instead of copying it, so words and target must be
    // declared before src and dst and must never be resized. Their stride is in bytes, hence kSide
    // * 4.
    PixmanPair()
        : words(paintedWords()), target(words.size(), 0xff204060u),
          src(pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, words.data(), kSide * 4)),
          dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, target.data(), kSide * 4))
    {
    }
    // The body runs before the vectors are destroyed, so both images are released while their
    // pixels still exist.
    ~PixmanPair()
    {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    std::vector<uint32_t> words, target;
    pixman_image_t* src;
    pixman_image_t* dst;
};

void PixmanFill(benchmark::State& state)
{
    PixmanPair p;
    reportAnchor(state, "fillRect", secondsPer(state, [&] {
        // Unlike the image constructor, pixman_fill takes its stride in 32-bit words, so it is
        // kSide here and not kSide * 4.
        pixman_fill(p.target.data(), kSide, 32, 0, 0, kSide, kSide, 0x80ff8040u);
        benchmark::DoNotOptimize(p.target.data());
    }));
}

void PixmanComposite(benchmark::State& state, bool over)
{
    PixmanPair p;
    reportAnchor(state, over ? "copyPixels_merge" : "copyPixels", secondsPer(state, [&] {
        // The null is the mask image. Source, mask and destination offsets are all zero, so the
        // whole bitmap is composited.
        pixman_image_composite32(over ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(p.target.data());
    }));
}

// A 4-connected scanline fill with a stack of pending spans.
void scanlineFill(std::vector<uint32_t>& words, int x, int y, uint32_t colour)
{
    // The colour to replace is read before anything is written. If it equalled the new colour,
    // filled pixels would still match and the loop would push seeds without end, hence the early
    // return.
    const uint32_t old = words[size_t(y) * kSide + x];
    if (old == colour)
        return;
    struct Seed {
        int x, y;
    };
    std::vector<Seed> stack { { x, y } };
    while (!stack.empty()) {
        Seed s = stack.back();
        stack.pop_back();
        uint32_t* row = &words[size_t(s.y) * kSide];
        // A span can be seeded from the row above and from the row below. The visit that comes
        // first fills it, and later seeds find another colour and are dropped.
        if (row[s.x] != old)
            continue;
        // Widens the seed to the full run of old pixels, stopping at the bitmap's edges.
        int left = s.x, right = s.x;
        while (left > 0 && row[left - 1] == old)
            --left;
        while (right + 1 < kSide && row[right + 1] == old)
            ++right;
        // Filling before looking at the neighbours means that, when they are processed in turn,
        // they do not seed this span again.
        for (int i = left; i <= right; ++i)
            row[i] = colour;
        for (int ny : { s.y - 1, s.y + 1 }) {
            if (ny < 0 || ny >= kSide)
                continue;
            const uint32_t* next = &words[size_t(ny) * kSide];
            // Seeds just the first pixel of each matching run under the span. With the span at 2
            // to 9 and old pixels at 2 to 4 and 7 to 9, it pushes 2 and 7; the left and right
            // walks find the rest.
            for (int i = left; i <= right; ++i)
                if (next[i] == old && (i == left || next[i - 1] != old))
                    stack.push_back({ i, ny });
        }
    }
}

void LoopFloodFill(benchmark::State& state)
{
    std::vector<uint32_t> words(size_t(kSide) * kSide, 0xff000000u);
    const uint32_t colours[2] = { 0xff00ff00u, 0xff000000u };
    int i = 0;
    reportAnchor(state, "floodFill", secondsPer(state, [&] {
        // Alternates colours as ScriptFloodFill does, so each run recolours the whole buffer.
        scanlineFill(words, 512, 512, colours[i++ & 1]);
        benchmark::DoNotOptimize(words.data());
    }));
}

void LoopThreshold(benchmark::State& state)
{
    const std::vector<uint32_t> words = paintedWords();
    std::vector<uint32_t> out(words.size());
    uint32_t passed = 0;
    reportAnchor(state, "threshold", secondsPer(state, [&] {
        // Restarted on each run, so the count is that of a single pass.
        passed = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            // Compares alpha alone: 0x2c fails and its word is copied, 0x80 passes and becomes
            // opaque red. Half of the painted pixels pass.
            const bool hit = (words[i] & 0xff000000u) >= (0x80000000u & 0xff000000u);
            out[i] = hit ? 0xffff0000u : words[i];
            passed += hit;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(passed);
    }));
}

// The engine's conversions at each end of a per-pixel map.
struct Straight {
    Straight()
    {
        // 65280 is 255 * 256, so the table holds 255 / a in 8-bit fixed point, rounded down.
        // Starting at 1 avoids dividing by zero; operator() returns before it would use entry 0.
        for (uint32_t a = 1; a < 256; ++a)
            reciprocal[a] = 65280 / a;
    }
    // Turns a premultiplied word into a straight one. Alpha 255 needs no change and alpha 0
    // becomes a zero word, so both skip the table.
    uint32_t operator()(uint32_t p) const
    {
        const uint32_t a = p >> 24;
        if (a == 255 || a == 0)
            return a ? p : 0;
        // For alpha 44 the reciprocal is 1483, and a stored 34 becomes 34 * 1483 >> 8 = 196. The
        // cap at 255 keeps a colour larger than its alpha from spilling into the next channel.
        auto c = [&](int shift) { return std::min(255u, ((p >> shift & 0xff) * reciprocal[a]) >> 8) << shift; };
        return (p & 0xff000000u) | c(16) | c(8) | c(0);
    }
    uint32_t reciprocal[256] = {};
};

// Inverse of Straight, up to rounding.
uint32_t premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    // Multiplying by 257 and shifting by 16 stands in for a division by 255, with 32768 added to
    // round. Colour 196 at alpha 44 gives (8624 * 257 + 32768) >> 16 = 34. The largest input, 255
    // * 255, still fits in 32 bits and gives 255.
    auto c = [&](int shift) { return (((p >> shift & 0xff) * a * 257 + 32768) >> 16) << shift; };
    return (p & 0xff000000u) | c(16) | c(8) | c(0);
}

void LoopPaletteMap(benchmark::State& state)
{
    const std::vector<uint32_t> words = paintedWords();
    std::vector<uint32_t> out(words.size());
    uint32_t tables[3][256];
    for (int c = 0; c < 3; ++c)
        for (uint32_t j = 0; j < 256; ++j)
            tables[c][j] = (255 - j) << (16 - 8 * c);
    const Straight straight;
    reportAnchor(state, "paletteMap", secondsPer(state, [&] {
        for (size_t i = 0; i < words.size(); ++i) {
            const uint32_t p = straight(words[i]);
            // The entries occupy separate bytes, so adding them cannot carry between channels. A
            // straight 0x80402010 maps to 0x80bfdfef before it is premultiplied again.
            out[i] = premultiplied(tables[0][p >> 16 & 0xff] + tables[1][p >> 8 & 0xff] + tables[2][p & 0xff] + (p & 0xff000000u));
        }
        benchmark::DoNotOptimize(out.data());
    }));
}

void LoopMerge(benchmark::State& state)
{
    const std::vector<uint32_t> words = paintedWords();
    // The output is also the destination input, so each run merges into the result of the one
    // before, just as repeated merge calls on one bitmap do.
    std::vector<uint32_t> out(words.size(), 0xff204060u);
    const Straight straight;
    reportAnchor(state, "merge", secondsPer(state, [&] {
        for (size_t i = 0; i < words.size(); ++i) {
            const uint32_t s = straight(words[i]), d = straight(out[i]);
            uint32_t r = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t a = s >> shift & 0xff, b = d >> shift & 0xff;
                // Both weights are 128, so channel values 255 and 32 give 36736 >> 8 = 143. Alpha
                // is mixed like the colours, and two values of 255 give exactly 255.
                r |= ((a * 128 + b * 128) >> 8 & 0xff) << shift;
            }
            out[i] = premultiplied(r);
        }
        benchmark::DoNotOptimize(out.data());
    }));
}

void LoopColorBounds(benchmark::State& state)
{
    std::vector<uint32_t> words(size_t(kSide) * kSide, 0);
    words[size_t(kSide / 2) * kSide + kSide / 2] = 0xffffffffu;
    reportAnchor(state, "getColorBoundsRect", secondsPer(state, [&] {
        // Starts as an empty box, with minima past the edge and maxima before it, so the first
        // match sets all four sides.
        int xmin = kSide, xmax = -1, ymin = kSide, ymax = -1;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if ((words[size_t(y) * kSide + x] & 0xff000000u) == 0xff000000u) {
                    xmin = std::min(xmin, x);
                    xmax = std::max(xmax, x);
                    ymin = std::min(ymin, y);
                    ymax = std::max(ymax, y);
                }
        // Folding the four bounds into one value that is kept stops the compiler from dropping the
        // scan.
        benchmark::DoNotOptimize(xmin + xmax + ymin + ymax);
    }));
}

// Benchmarks run in the order they are registered, so keep each anchor above its script case;
// otherwise report finds no stored speed for the ratio.
BENCHMARK(PixmanFill)->Name("region/fillRect_pixman_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptFillRect)->Name("region/fillRect")->Unit(benchmark::kMillisecond);
// The captured flag selects both the operation and the map key. False here must pair with false in
// the copyPixels line that follows, and true with true in the merge pair.
BENCHMARK_CAPTURE(PixmanComposite, src, false)->Name("region/copyPixels_pixman_src_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptCopyPixels, replace, false)->Name("region/copyPixels")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanComposite, over, true)->Name("region/copyPixels_merge_pixman_over_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptCopyPixels, merge, true)->Name("region/copyPixels_merge")->Unit(benchmark::kMillisecond);
BENCHMARK(LoopFloodFill)->Name("region/floodFill_scanline_loop_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptFloodFill)->Name("region/floodFill")->Unit(benchmark::kMillisecond);
BENCHMARK(LoopThreshold)->Name("region/threshold_loop_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptThreshold)->Name("region/threshold")->Unit(benchmark::kMillisecond);
BENCHMARK(LoopPaletteMap)->Name("region/paletteMap_loop_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptPaletteMap)->Name("region/paletteMap")->Unit(benchmark::kMillisecond);
BENCHMARK(LoopMerge)->Name("region/merge_loop_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptMerge)->Name("region/merge")->Unit(benchmark::kMillisecond);
BENCHMARK(LoopColorBounds)->Name("region/getColorBoundsRect_loop_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptColorBounds)->Name("region/getColorBoundsRect")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace coreplayer::test
