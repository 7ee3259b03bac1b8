// BitmapData's pixel and region operations through the bound script layer:
// floodFill, getColorBoundsRect, threshold, paletteMap, merge, compare,
// hitTest, copyPixels, copyChannel, fillRect, colorTransform and scroll,
// with the error ids of their checks (the argument names reach messages
// only with the debugger, which these worlds run without); and the
// rectangles a new bitmap, a copy and a draw tell a profiling tool's hook.

#include "tests/player/bitmaps/BitmapScript.h"

#include "player/display/hooks/BitmapRegions.h"
#include "render/raster/primitives/PixelOps.h"
#include "vm/core/arrays/ArrayObject.h"

#include <climits>
#include <deque>
#include <optional>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using Words = std::vector<uint32_t>;
constexpr Atom kNull = qorex::kNullObjectAtom;

// Script numbers are doubles, which hold any 32-bit value exactly, so colours above 0x7fffffff and
// pixel counts both come back unchanged.
uint32_t u32(DisplayWorld& w, Atom v) { return uint32_t(w.core.atomToNumber(v)); }

// A bitmap holding the straight pixels 'straight' (row by row), stored as
// setPixel32 stores them (written beneath the script layer: the world keeps
// a bounded number of call results).
Atom bitmapOf(DisplayWorld& w, int width, int height, bool transparent, const Words& straight)
{
    // The list must hold width * height values, as the loop reads one for each pixel.
    Atom bd = bitmapData(w, width, height, transparent, 0);
    BitmapDataImpl* b = engineOf(bd);
    for (int i = 0; i < width * height; ++i) {
        const uint32_t p = straight[size_t(i)];
        // For a transparent bitmap the colour is made opaque and then scaled by the pixel's own
        // alpha, so 0x00000000 stays 0. For an opaque one the alpha is forced, which lets tests
        // write 1 and read back 0xff000001.
        b->row(i / width)[i % width] = transparent ? render::scalePixelByAlpha(p | 0xff000000u, p >> 24) : p | 0xff000000u;
    }
    return bd;
}

Atom array(DisplayWorld& w, const std::vector<uint32_t>& values)
{
    // The array is made empty and filled by index. An ECMAScript Array constructor given a single
    // number takes it as a length, so a one-entry table such as { 7 } would otherwise become seven
    // empty slots.
    Atom a = w.make("Array");
    qorex::ArrayObject* array = w.top->arrayOrNull(a);
    for (uint32_t i = 0; i < values.size(); ++i)
        array->setUintProperty(i, w.core.uintToAtom(values[i]));
    return a;
}

// ---- floodFill ----

// Breadth-first 4-connected fill of the words equal to the start's: the oracle.
Words filled(Words words, int width, int height, int x, int y, uint32_t colour)
{
    const uint32_t old = words[size_t(y * width + x)];
    // Without this return a painted pixel would still equal the old colour, and the queue would be
    // refilled for ever. The start must lie inside the bitmap, since it is read unchecked.
    if (old == colour)
        return words;
    std::deque<std::pair<int, int>> queue { { x, y } };
    // Pixels are painted when they are queued, not when they are taken out, so none enters the
    // queue twice.
    words[size_t(y * width + x)] = colour;
    while (!queue.empty()) {
        auto [px, py] = queue.front();
        queue.pop_front();
        const int dx[] = { 1, -1, 0, 0 }, dy[] = { 0, 0, 1, -1 };
        for (int k = 0; k < 4; ++k) {
            const int nx = px + dx[k], ny = py + dy[k];
            // The bounds are tested before the word is read, as the index would otherwise leave
            // the vector or wrap to a neighbouring row.
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || words[size_t(ny * width + nx)] != old)
                continue;
            words[size_t(ny * width + nx)] = colour;
            queue.push_back({ nx, ny });
        }
    }
    return words;
}

// '#' walls (black), '.' open (white).
Words picture(const std::vector<std::string>& rows)
{
    // Both colours are opaque, so the same words are stored in an opaque and in a transparent
    // bitmap and one expected result serves both.
    Words out;
    for (const std::string& r : rows)
        for (char c : r)
            out.push_back(c == '#' ? 0xff000000u : 0xffffffffu);
    return out;
}

TEST(BitmapDataFloodFill, FillsExactlyTheFourConnectedRegion)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const std::vector<std::string> ring = {
            ".......",
            ".#####.",
            ".#...#.",
            ".#...#.",
            ".#..##.",
            ".####..",
            ".......",
        };
        // The walls of this diamond touch only at their corners, so a fill that also steps
        // diagonally would leak. From the centre (2, 2) exactly five pixels are reached; from (6,
        // 4) the two three-pixel corners on the left stay white, as walls cut them off.
        const std::vector<std::string> diagonal = {
            "..#....",
            ".#.#...",
            "#...#..",
            ".#.#...",
            "..#....",
        };
        const struct {
            const char* name;
            const std::vector<std::string>* rows;
            int x, y;
        } cases[] = {
            { "inside the ring", &ring, 3, 3 },
            { "outside the ring", &ring, 0, 0 },
            { "the wall itself", &ring, 1, 1 },
            { "inside corners only", &diagonal, 2, 2 },
            { "outside corners only", &diagonal, 6, 4 },
        };
        for (const auto& c : cases) {
            // All rows of a picture must be equally long, since the width is taken from the first
            // one.
            const int width = int((*c.rows)[0].size()), height = int(c.rows->size());
            const Words start = picture(*c.rows);
            for (bool transparent : { false, true }) {
                Atom bd = bitmapOf(w, width, height, transparent, start);
                w.call(bd, "floodFill", { w.num(c.x), w.num(c.y), w.num(0xff00ff00u) });
                EXPECT_EQ(wordsOf(bd), filled(start, width, height, c.x, c.y, 0xff00ff00u))
                    << c.name << (transparent ? " transparent" : " opaque");
            }
        }

        // The whole bitmap, and a start that already has the colour.
        Atom full = bitmapData(w, 33, 17, true, 0x80102030u);
        // The stored word is read back, so the check below for a fill with the same colour does
        // not depend on how the colour is premultiplied.
        const uint32_t stored = engineOf(full)->row(0)[0];
        w.call(full, "floodFill", { w.num(16), w.num(8), w.num(0xff0000ffu) });
        EXPECT_EQ(wordsOf(full), Words(33 * 17, 0xff0000ffu));
        Atom same = bitmapData(w, 4, 4, true, 0x80102030u);
        w.call(same, "floodFill", { w.num(1), w.num(1), w.num(0x80102030u) });
        EXPECT_EQ(wordsOf(same), Words(16, stored));
        // A transparent colour is premultiplied; outside the bitmap nothing happens.
        w.call(same, "floodFill", { w.num(0), w.num(0), w.num(0x80ff0000u) });
        EXPECT_EQ(wordsOf(same), Words(16, render::scalePixelByAlpha(0xffff0000u, 0x80)));
        // The two starts lie one step outside, at x = -1 and at y = 4 in a bitmap of height 4.
        // They must neither raise an error nor paint anything.
        w.call(same, "floodFill", { w.num(-1), w.num(0), w.num(0xff00ff00u) });
        w.call(same, "floodFill", { w.num(0), w.num(4), w.num(0xff00ff00u) });
        EXPECT_EQ(wordsOf(same), Words(16, render::scalePixelByAlpha(0xffff0000u, 0x80)));
    });
}

// Open rows alternate with rows open only at even x: every such row adds
// width / 2 pending segments, so a wide bitmap runs into the limit and is
// left partly filled; a narrow one fills completely.
TEST(BitmapDataFloodFill, StopsAtTheSegmentLimitWithoutHarm)
{
    DisplayWorld::run([](DisplayWorld& w) {
        auto comb = [](int width, int height) {
            // Odd rows have a wall at each odd x, so only single-pixel teeth join the open rows.
            // All open pixels form one region that can be reached from (0, 0).
            std::vector<std::string> rows;
            for (int y = 0; y < height; ++y) {
                std::string r;
                for (int x = 0; x < width; ++x)
                    r += (y % 2 == 1 && x % 2 == 1) ? '#' : '.';
                rows.push_back(r);
            }
            return picture(rows);
        };
        // At width 60 an odd row has 30 teeth and there are 10 such rows. At width 2000 there are
        // 1000 teeth in each of 20 rows, which is what exceeds the limit.
        const struct {
            int width, height;
            bool complete;
        } cases[] = { { 60, 21, true }, { 2000, 41, false } };
        for (const auto& c : cases) {
            const Words start = comb(c.width, c.height);
            Atom bd = bitmapOf(w, c.width, c.height, false, start);
            w.call(bd, "floodFill", { w.num(0), w.num(0), w.num(0xff0000ffu) });
            const Words got = wordsOf(bd);
            const Words all = filled(start, c.width, c.height, 0, 0, 0xff0000ffu);
            if (c.complete) {
                EXPECT_EQ(got, all) << c.width;
                continue;
            }
            size_t done = 0, left = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                // A pixel either keeps its start colour or has the colour of the complete fill, so
                // walls and everything else outside the region must be unchanged even when the
                // fill stops early.
                EXPECT_TRUE(got[i] == start[i] || got[i] == all[i]) << i;   // nothing outside the region
                done += got[i] == 0xff0000ffu;
                left += got[i] != all[i];
            }
            // The fill must get further than a single row's worth of pixels before it stops, so a
            // call that gives up at once fails here.
            EXPECT_GT(done, size_t(c.width));
            EXPECT_GT(left, 0u) << "the limit should leave part of the region";
        }
    });
}

// ---- getColorBoundsRect ----

TEST(BitmapDataColorBounds, FindsTheBoundsOfMatchingPixels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // The four numbers are returned together, so one comparison checks the whole rectangle.
        // The flag find chooses between bounding the pixels that match and those that do not.
        auto bounds = [&](Atom bd, uint32_t mask, uint32_t colour, bool find) {
            Atom r = w.call(bd, "getColorBoundsRect", { w.num(mask), w.num(colour), qorex::booleanAtom(find) });
            return std::vector<double> { w.number(r, "x"), w.number(r, "y"), w.number(r, "width"), w.number(r, "height") };
        };
        using R = std::vector<double>;
        Atom corner = bitmapData(w, 6, 5, false, 0xff000000u);
        w.call(corner, "setPixel32", { w.num(0), w.num(0), w.num(0xffff0000u) });
        EXPECT_EQ(bounds(corner, 0xffffffffu, 0xffff0000u, true), (R { 0, 0, 1, 1 }));
        // With no match the result is the empty rectangle at the origin, not null.
        EXPECT_EQ(bounds(corner, 0xffffffffu, 0xff00ff00u, true), (R { 0, 0, 0, 0 }));
        // Searching for pixels that are not black leaves just the red one in the corner.
        EXPECT_EQ(bounds(corner, 0xffffffffu, 0xff000000u, false), (R { 0, 0, 1, 1 }));
        // The opaque store ORs alpha into mask and colour: 0x00ff0000 finds red.
        EXPECT_EQ(bounds(corner, 0x00ff0000u, 0x00ff0000u, true), (R { 0, 0, 1, 1 }));

        // The two half-transparent red pixels span x 2 to 5 and y 1 to 4, so the rectangle is 5 -
        // 2 + 1 = 4 wide and 4 high. The green pixel at (3, 2) lies inside it, which is why the
        // search for any non-zero alpha gives the same bounds.
        Atom spread = bitmapData(w, 8, 6, true, 0);
        w.call(spread, "setPixel32", { w.num(2), w.num(4), w.num(0x80ff0000u) });
        w.call(spread, "setPixel32", { w.num(5), w.num(1), w.num(0x80ff0000u) });
        w.call(spread, "setPixel32", { w.num(3), w.num(2), w.num(0xff00ff00u) });
        EXPECT_EQ(bounds(spread, 0xffffffffu, 0x80ff0000u, true), (R { 2, 1, 4, 4 }));   // colour premultiplied
        EXPECT_EQ(bounds(spread, 0xff000000u, 0, false), (R { 2, 1, 4, 4 }));
        EXPECT_EQ(bounds(spread, 0xff00ff00u, 0xff00ff00u, true), (R { 3, 2, 1, 1 }));
        // The colour is premultiplied by its own alpha: alpha 0 searches for 0 under the mask.
        EXPECT_EQ(bounds(spread, 0x0000ff00u, 0x0000ff00u, false), (R { 3, 2, 1, 1 }));
    });
}

// ---- threshold ----

TEST(BitmapDataThreshold, AllOperationsWithMaskAndCopySource)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const Words source = { 0xff102030u, 0xff405060u, 0xff10aa00u, 0xff7f0000u, 0xff800000u, 0xff0f0000u };
        // Under the mask only red counts. The six source reds 0x10, 0x40, 0x10, 0x7f, 0x80 and
        // 0x0f are compared with 0x40: three are below, one is equal and two are above, so each
        // operator selects a different set.
        const uint32_t mask = 0x00ff0000u, limit = 0x00400000u, colour = 0xff0000ffu, background = 0xffeeeeeeu;
        const char* ops[] = { "<", ">", "==", "!=", "<=", ">=" };
        // The case numbers follow the order of the strings in ops; changing one list means
        // changing the other.
        auto test = [](int op, uint32_t v, uint32_t t) {
            switch (op) {
            case 0: return v < t;
            case 1: return v > t;
            case 2: return v == t;
            case 3: return v != t;
            case 4: return v <= t;
            default: return v >= t;
            }
        };
        Atom src = bitmapOf(w, 3, 2, false, source);
        for (int op = 0; op < 6; ++op)
            for (bool copySource : { false, true }) {
                Atom dst = bitmapData(w, 3, 2, false, background);
                const uint32_t n = u32(w, w.call(dst, "threshold", { src, rectangle(w, 0, 0, 3, 2), point(w, 0, 0),
                                                                     w.str(ops[op]), w.num(limit), w.num(colour),
                                                                     w.num(mask), qorex::booleanAtom(copySource) }));
                Words expected;
                uint32_t count = 0;
                for (uint32_t s : source) {
                    // The mask applies to both sides, and the source pixel stands on the left of
                    // the operator.
                    const bool pass = test(op, s & mask, limit & mask);
                    count += pass;
                    // A pixel that fails keeps the destination unless copySource is set, in which
                    // case the whole source word is copied, not just its masked bits.
                    expected.push_back(pass ? colour : copySource ? s : background);
                }
                EXPECT_EQ(n, count) << ops[op];
                EXPECT_EQ(wordsOf(dst), expected) << ops[op] << " copySource " << copySource;
            }

        // "!=" on alpha replaces exactly the pixels that are not opaque.
        Atom partly = bitmapOf(w, 4, 1, true, { 0xff112233u, 0x80112233u, 0x00000000u, 0xffabcdefu });
        const Words before = wordsOf(partly);
        EXPECT_EQ(u32(w, w.call(partly, "threshold", { partly, rectangle(w, 0, 0, 4, 1), point(w, 0, 0), w.str("!="),
                                                       w.num(0xff000000u), w.num(0x800000ffu), w.num(0xff000000u) })),
                  2u);
        const uint32_t blue = render::scalePixelByAlpha(0xff0000ffu, 0x80);
        EXPECT_EQ(wordsOf(partly), (Words { before[0], blue, blue, before[3] }));

        // Into a point of the destination, clipped.
        Atom dst = bitmapData(w, 3, 2, false, background);
        // At (2, 1) only one pixel of the 3 x 2 rectangle falls inside the destination. The test
        // >= 0 holds for all pixels, so the count of 1 shows that clipped pixels are not counted.
        EXPECT_EQ(u32(w, w.call(dst, "threshold", { src, rectangle(w, 0, 0, 3, 2), point(w, 2, 1), w.str(">="),
                                                    w.num(0), w.num(colour) })),
                  1u);
        EXPECT_EQ(wordsOf(dst), (Words { background, background, background, background, background, colour }));

        // An unknown operator and a null one raise different errors, and a null source raises the
        // same error as a null operator.
        EXPECT_EQ(w.raised([&] { w.call(dst, "threshold", { src, rectangle(w, 0, 0, 1, 1), point(w, 0, 0), w.str("=<"), w.num(0) }); }), "ArgumentError #2005");
        EXPECT_EQ(w.raised([&] { w.call(dst, "threshold", { src, rectangle(w, 0, 0, 1, 1), point(w, 0, 0), kNull, w.num(0) }); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.call(dst, "threshold", { kNull, rectangle(w, 0, 0, 1, 1), point(w, 0, 0), w.str("<"), w.num(0) }); }), "TypeError #2007");
    });
}

// ---- paletteMap ----

TEST(BitmapDataPaletteMap, AddsTheMappedChannels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom src = bitmapOf(w, 2, 1, false, { 0xff10f020u, 0xff0102ffu });
        // Each call gets a fresh destination, so no result carries over. A null table keeps its
        // channel as it is, whereas an array replaces the channel by the entry found there.
        auto map = [&](Atom red, Atom green, Atom blue, Atom alpha, bool transparent) {
            Atom dst = bitmapData(w, 2, 1, transparent, 0xff000000u);
            w.call(dst, "paletteMap", { src, rectangle(w, 0, 0, 2, 1), point(w, 0, 0), red, green, blue, alpha });
            return wordsOf(dst);
        };
        std::vector<uint32_t> redToGreen(256);
        for (uint32_t i = 0; i < 256; ++i)
            redToGreen[i] = i << 8;   // red's value moved to green: added to the kept green
        // The mapped values are added as whole words, so a channel can overflow into the next. For
        // the first pixel green is 0xf0 + 0x10 = 0x100, which carries into red and gives
        // 0xff010020; the second gives 0xff0003ff.
        EXPECT_EQ(map(array(w, redToGreen), kNull, kNull, kNull, false),
                  (Words { 0xff000000u | ((0xf0u + 0x10u) << 8) | 0x20u, 0xff000000u | ((0x02u + 0x01u) << 8) | 0xffu }));
        // An empty array differs from null: each lookup in it gives 0, so red disappears instead
        // of being kept.
        EXPECT_EQ(map(w.make("Array"), kNull, kNull, kNull, false), (Words { 0xff00f020u, 0xff0002ffu }));
        EXPECT_EQ(map(kNull, kNull, kNull, kNull, false), (Words { 0xff10f020u, 0xff0102ffu }));
        // A short blue table: entries past its end are 0; blue 0xff carries into green.
        std::vector<uint32_t> blue(256, 0);
        // The second pixel keeps 0x010200 from red and green, and adding 0x101 gives 0x010301. The
        // first pixel's blue 0x20 finds 0 in the table.
        blue[0xff] = 0x101u;
        EXPECT_EQ(map(kNull, kNull, array(w, blue), kNull, false), (Words { 0xff10f000u, 0xff010301u }));
        EXPECT_EQ(map(kNull, kNull, array(w, { 7 }), kNull, false), (Words { 0xff10f000u, 0xff010200u }));
        // An alpha table into a transparent bitmap: the sum's alpha premultiplies it.
        std::vector<uint32_t> half(256, 0x80000000u);
        // The table gives alpha 0x80 for any index, and the kept colours are then scaled by it
        // before they are stored.
        EXPECT_EQ(map(kNull, kNull, kNull, array(w, half), true),
                  (Words { render::scalePixelByAlpha(0xff10f020u, 0x80), render::scalePixelByAlpha(0xff0102ffu, 0x80) }));
    });
}

// ---- merge ----

TEST(BitmapDataMerge, MixesByUnclampedMultipliers)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const uint32_t s = 0xff2080c0u, d = 0xff804020u;
        Atom src = bitmapOf(w, 1, 1, false, { s });
        // The same multiplier goes to all four channels. The result is the single stored word of a
        // new 1 x 1 destination.
        auto merged = [&](uint32_t m, bool transparent, uint32_t dest) {
            Atom dst = bitmapOf(w, 1, 1, transparent, { dest });
            w.call(dst, "merge", { src, rectangle(w, 0, 0, 1, 1), point(w, 0, 0), w.num(m), w.num(m), w.num(m), w.num(m) });
            return wordsOf(dst)[0];
        };
        // A multiplier above 256 makes 256u - m wrap, but the sum wraps back: for red at 300, 128
        // * -44 + 32 * 300 = 3968, and shifted by 8 that is 15. Green gives 139 and blue 219, so
        // the expected word is 0xff0f8bdb.
        auto formula = [](uint32_t dc, uint32_t sc, uint32_t m) { return ((dc * (256u - m) + sc * m) >> 8) & 0xff; };
        // The multipliers 256 and 0 are the exact ends: all source and all destination, without
        // rounding loss.
        EXPECT_EQ(merged(256, false, d), s);
        EXPECT_EQ(merged(0, false, d), d);
        const uint32_t at300 = 0xff000000u | formula(0x80, 0x20, 300) << 16 | formula(0x40, 0x80, 300) << 8 | formula(0x20, 0xc0, 300);
        EXPECT_EQ(merged(300, false, d), at300);
        EXPECT_EQ(merged(128, false, d), 0xff000000u | formula(0x80, 0x20, 128) << 16 | formula(0x40, 0x80, 128) << 8 | formula(0x20, 0xc0, 128));
        // Transparent destination: alpha mixes too and the result is premultiplied by it.
        const uint32_t a = formula(0x00, 0xff, 128);
        EXPECT_EQ(merged(128, true, 0x00000000u), render::scalePixelByAlpha(0xff000000u | formula(0, 0x20, 128) << 16 | formula(0, 0x80, 128) << 8 | formula(0, 0xc0, 128), a));
    });
}

// ---- compare ----

TEST(BitmapDataCompare, ResultCodesAndDifferences)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom a = bitmapOf(w, 2, 1, true, { 0xff102030u, 0x20ffffffu });
        auto compare = [&](Atom x, Atom y) { return w.call(x, "compare", { y }); };
        // A different width gives -3 and a different height -4; the script call returns a number
        // in these cases, and no bitmap.
        EXPECT_EQ(w.core.atomToNumber(compare(bitmapData(w, 10, 10, true, 0), bitmapData(w, 11, 10, true, 0))), -3);
        EXPECT_EQ(w.core.atomToNumber(compare(bitmapData(w, 10, 10, true, 0), bitmapData(w, 10, 11, true, 0))), -4);
        EXPECT_EQ(w.core.atomToNumber(compare(a, bitmapOf(w, 2, 1, true, { 0xff102030u, 0x20ffffffu }))), 0);
        // An opaque bitmap compares with alpha forced: equal to its transparent opaque twin.
        EXPECT_EQ(w.core.atomToNumber(compare(bitmapOf(w, 1, 1, false, { 0xff123456u }), bitmapOf(w, 1, 1, true, { 0xff123456u }))), 0);

        // The first pair differs in colour and the second only in alpha.
        Atom b = bitmapOf(w, 2, 1, true, { 0xff0a3010u, 0x10ffffffu });
        Atom diff = compare(a, b);
        // compare returns a number for equal or mismatched bitmaps, so the result must be known to
        // be a BitmapData before its words are read.
        ASSERT_NE(engineOf(diff), nullptr);
        // Colour differences wrap modulo 256: 0x10 - 0x0a = 0x06, 0x20 - 0x30 = 0xf0 and 0x30 -
        // 0x10 = 0x20, with full alpha. When only alpha differs, the result is white with the
        // alpha difference, 0x20 - 0x10 = 0x10.
        EXPECT_EQ(wordsOf(diff), (Words { 0xff06f020u, render::scalePixelByAlpha(0xffffffffu, 0x10) }));
        EXPECT_EQ(u32(w, w.call(diff, "getPixel32", { w.num(0), w.num(0) })), 0xff06f020u);
        EXPECT_TRUE(w.get(diff, "transparent") == qorex::kTrueAtom);
        // Equal pairs stay 0.
        Atom c = bitmapOf(w, 2, 1, true, { 0xff102030u, 0x10ffffffu });
        EXPECT_EQ(wordsOf(compare(a, c)), (Words { 0, render::scalePixelByAlpha(0xffffffffu, 0x10) }));
        EXPECT_EQ(w.raised([&] { compare(a, kNull); }), "TypeError #2007");
    });
}

// ---- hitTest ----

TEST(BitmapDataHitTest, PointsRectanglesBitmapsAndOverflow)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // Anything other than true counts as no hit. The second point stays null unless it is
        // given, which is fine for points and rectangles but an error when the other object is a
        // BitmapData.
        auto hit = [&](Atom bd, Atom at, uint32_t t, Atom other, Atom otherAt = kNull, uint32_t t2 = 1) {
            return w.call(bd, "hitTest", { at, w.num(t), other, otherAt, w.num(t2) }) == qorex::kTrueAtom;
        };
        Atom opaque = bitmapData(w, 10, 10, false, 0);
        Atom clear = bitmapData(w, 10, 10, true, 0xffff0000u);
        Atom half = bitmapData(w, 10, 10, true, 0);
        Atom black = bitmapData(w, 10, 10, true, 0xff000000u);
        w.call(half, "setPixel32", { w.num(4), w.num(5), w.num(0x80ff0000u) });
        // A point is first moved by the bitmap's own position: (14, 25) less (10, 20) is the pixel
        // (4, 5). An opaque 10 x 10 bitmap still accepts the point (10, 10), while a transparent
        // one ends at 9. Otherwise the whole straight pixel must exceed threshold << 24, so
        // 0x80ff0000 passes at 0x80 but fails at 0x81.
        const struct {
            const char* name;
            Atom bd;
            double px, py, x, y;
            uint32_t threshold;
            bool expected;
        } points[] = {
            { "opaque far edge", opaque, 0, 0, 10, 10, 0, true },
            { "opaque outside", opaque, 0, 0, 11, 10, 0, false },
            { "opaque moved", opaque, 5, 5, 4, 5, 0, false },
            { "transparent far edge", clear, 0, 0, 10, 10, 0, false },
            { "transparent inside", clear, 0, 0, 9, 9, 0xff, true },   // straight 0xffff0000 > 0xff000000
            { "half pixel, threshold 0x80", half, 0, 0, 4, 5, 0x80, true },
            { "half pixel, threshold 0x81", half, 0, 0, 4, 5, 0x81, false },
            { "half pixel, placed", half, 10, 20, 14, 25, 0x80, true },
            { "empty pixel", half, 0, 0, 3, 5, 0, false },
            { "threshold limited to 255", black, 0, 0, 1, 1, 1000, false },   // 1000 << 24 unlimited would pass
        };
        for (const auto& c : points)
            EXPECT_EQ(hit(c.bd, point(w, c.px, c.py), c.threshold, point(w, c.x, c.y)), c.expected) << c.name;

        // Rectangles do not include the far edge, unlike points on an opaque bitmap: one starting
        // at x = 10 misses. The 3 x 3 rectangle at (3, 3) covers 3 to 5 and so the half pixel at
        // (4, 5), while the one four wide from 0 ends at x = 3.
        const struct {
            const char* name;
            Atom bd;
            double rx, ry, rw, rh;
            uint32_t threshold;
            bool expected;
        } rects[] = {
            { "opaque overlap", opaque, 9, 9, 5, 5, 0, true },
            { "opaque beside", opaque, 10, 0, 5, 5, 0, false },
            { "opaque zero width", opaque, 2, 2, 0, 5, 0, false },
            { "half pixel covered", half, 3, 3, 3, 3, 0x80, true },
            { "half pixel, stored alpha below", half, 3, 3, 3, 3, 0x81, false },
            { "half pixel missed", half, 0, 0, 4, 10, 0x01, false },
        };
        for (const auto& c : rects)
            EXPECT_EQ(hit(c.bd, point(w, 0, 0), c.threshold, rectangle(w, c.rx, c.ry, c.rw, c.rh)), c.expected) << c.name;

        // Bitmaps: both transparent, one of each, both opaque (touching edges hit).
        Atom dot = bitmapData(w, 2, 2, true, 0xff00ff00u);
        // The first pixel of dot falls on the half pixel at (4, 5). Moved to x = 6, dot meets only
        // empty pixels.
        EXPECT_TRUE(hit(half, point(w, 0, 0), 0x80, dot, point(w, 4, 5)));
        EXPECT_FALSE(hit(half, point(w, 0, 0), 0x80, dot, point(w, 6, 5)));
        EXPECT_TRUE(hit(half, point(w, 0, 0), 0x80, dot, point(w, 4, 5), 0x100));   // limited to 255: 0xff00ff00 passes
        // Placed at (-5, -4), the opaque bitmap reaches exactly to x = 4 and y = 5, so its last
        // pixel covers the half pixel. At (5, 6) it starts just beyond it.
        EXPECT_TRUE(hit(half, point(w, 0, 0), 0x80, opaque, point(w, -5, -4)));
        EXPECT_FALSE(hit(half, point(w, 0, 0), 0x80, opaque, point(w, 5, 6)));
        EXPECT_TRUE(hit(opaque, point(w, 0, 0), 0, bitmapData(w, 3, 3, false, 0), point(w, 10, 10)));
        EXPECT_FALSE(hit(opaque, point(w, 0, 0), 0, bitmapData(w, 3, 3, false, 0), point(w, 11, 10)));
        // A Bitmap display object is accepted in place of the BitmapData it shows.
        EXPECT_TRUE(hit(opaque, point(w, 0, 0), 0, w.make("zolvo.display.Bitmap", { opaque }), point(w, 3, 3)));

        // Overflow and argument errors.
        EXPECT_EQ(w.raised([&] { hit(opaque, point(w, INT_MAX - 5, 0), 0, point(w, 0, 0)); }), "ArgumentError #1508");
        EXPECT_EQ(w.raised([&] { hit(opaque, point(w, 0, INT_MAX - 9), 0, rectangle(w, 0, 0, 1, 1)); }), "ArgumentError #1508");
        EXPECT_EQ(w.raised([&] { hit(opaque, point(w, INT_MAX - 10, 0), 0, point(w, 0, 0)); }), "");
        // The second bitmap's position is checked with its own size: INT_MAX - 1 plus a width of 2
        // is one too many.
        EXPECT_EQ(w.raised([&] { hit(opaque, point(w, 0, 0), 0, dot, point(w, INT_MAX - 1, 0)); }), "ArgumentError #1508");
        EXPECT_EQ(w.raised([&] { hit(opaque, point(w, 0, 0), 0, dot); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { hit(opaque, kNull, 0, dot); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { hit(opaque, point(w, 0, 0), 0, w.num(3)); }), "ArgumentError #2005");
    });
}

// ---- copyPixels ----

TEST(BitmapDataCopyPixels, AlphaBitmapMergeAndOverlap)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const uint32_t halfRed = 0x80ff0000u;
        // The three pixels cover the cases of compositing: partly transparent, opaque and clear.
        Atom src = bitmapOf(w, 3, 1, true, { halfRed, 0xff00ff00u, 0x00000000u });
        const Words srcWords = wordsOf(src);
        auto copy = [&](Atom dst, Atom from, Atom rect, Atom at, Atom alpha = kNull, Atom alphaAt = kNull, bool merge = false) {
            w.call(dst, "copyPixels", { from, rect, at, alpha, alphaAt, qorex::booleanAtom(merge) });
        };
        // Into a transparent bitmap without merging: the stored words as they are.
        Atom t = bitmapData(w, 3, 1, true, 0xff0000ffu);
        copy(t, src, rectangle(w, 0, 0, 3, 1), point(w, 0, 0));
        EXPECT_EQ(wordsOf(t), srcWords);
        // Merging composites over the destination: a clear pixel leaves it.
        Atom m = bitmapData(w, 3, 1, true, 0xff0000ffu);
        copy(m, src, rectangle(w, 0, 0, 3, 1), point(w, 0, 0), kNull, kNull, true);
        const Words merged = wordsOf(m);
        EXPECT_EQ(merged[1], 0xff00ff00u);
        EXPECT_EQ(merged[2], 0xff0000ffu);
        // Half red over opaque blue must stay opaque with roughly half of each colour. The bounds
        // of 0x70 leave room for rounding, while the exact words are reused for the opaque
        // destinations below.
        EXPECT_EQ(merged[0] >> 24, 0xffu);
        EXPECT_GT((merged[0] >> 16) & 0xff, 0x70u);
        EXPECT_GT(merged[0] & 0xff, 0x70u);
        // Into an opaque bitmap it is composited whatever mergeAlpha says.
        for (bool flag : { false, true }) {
            Atom o = bitmapData(w, 3, 1, false, 0xff0000ffu);
            copy(o, src, rectangle(w, 0, 0, 3, 1), point(w, 0, 0), kNull, kNull, flag);
            EXPECT_EQ(wordsOf(o), merged) << flag;
        }

        // An alpha bitmap masks the source; an opaque one is ignored.
        Atom mask = bitmapOf(w, 4, 1, true, { 0xffffffffu, 0x00000000u, 0xffffffffu, 0xffffffffu });
        Atom masked = bitmapData(w, 3, 1, true, 0x00000000u);
        copy(masked, src, rectangle(w, 0, 0, 3, 1), point(w, 0, 0), mask, point(w, 0, 0));
        EXPECT_EQ(wordsOf(masked), (Words { srcWords[0], 0, 0 }));
        Atom shifted = bitmapData(w, 3, 1, true, 0x00000000u);
        copy(shifted, src, rectangle(w, 0, 0, 3, 1), point(w, 0, 0), mask, point(w, 1, 0));
        EXPECT_EQ(wordsOf(shifted), (Words { 0, srcWords[1], 0 }));
        Atom ignored = bitmapData(w, 3, 1, true, 0x00000000u);
        copy(ignored, src, rectangle(w, 0, 0, 3, 1), point(w, 0, 0), bitmapData(w, 4, 1, false, 0), point(w, 0, 0));
        EXPECT_EQ(wordsOf(ignored), srcWords);

        // Onto itself one pixel to the right equals a copy from a separate bitmap.
        const Words row = { 0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u, 0xff000005u, 0xff000006u };
        Atom self = bitmapOf(w, 6, 2, false, { row[0], row[1], row[2], row[3], row[4], row[5], row[0], row[1], row[2], row[3], row[4], row[5] });
        Atom other = bitmapOf(w, 6, 2, false, { row[0], row[1], row[2], row[3], row[4], row[5], row[0], row[1], row[2], row[3], row[4], row[5] });
        // The clone must be taken before anything is copied into other, since it serves as the
        // untouched source. Copying a row in place from left to right would read pixels already
        // written and spread the first one over the whole row.
        Atom reference = w.call(other, "clone");
        copy(self, self, rectangle(w, 0, 0, 5, 2), point(w, 1, 0));
        copy(other, reference, rectangle(w, 0, 0, 5, 2), point(w, 1, 0));
        EXPECT_EQ(wordsOf(self), wordsOf(other));
        EXPECT_EQ(wordsOf(self)[1], row[0]);
        // And one row down (the other overlap that reads written pixels).
        Atom down = bitmapOf(w, 1, 4, false, { 1, 2, 3, 4 });
        copy(down, down, rectangle(w, 0, 0, 1, 3), point(w, 0, 1));
        EXPECT_EQ(wordsOf(down), (Words { 0xff000001u, 0xff000001u, 0xff000002u, 0xff000003u }));

        // A rectangle partly outside the source copies the overlap only.
        Atom part = bitmapData(w, 3, 1, true, 0xff0000ffu);
        // Only the source pixel at x = 2 lies inside, and it is clear. It replaces the first
        // destination pixel with 0 and the other two keep their blue.
        copy(part, src, rectangle(w, 2, 0, 4, 5), point(w, 0, 0));
        EXPECT_EQ(wordsOf(part), (Words { 0, 0xff0000ffu, 0xff0000ffu }));
        Atom leftOut = bitmapData(w, 3, 1, true, 0xff0000ffu);
        // The column at x = -1 is not copied but keeps its place, so the first source pixel lands
        // at x = 1 and the destination's first pixel stays.
        copy(leftOut, src, rectangle(w, -1, 0, 3, 1), point(w, 0, 0));
        EXPECT_EQ(wordsOf(leftOut), (Words { 0xff0000ffu, srcWords[0], srcWords[1] }));

        EXPECT_EQ(w.raised([&] { copy(t, src, rectangle(w, 0, 0, -1, 1), point(w, 0, 0)); }), "ArgumentError #1508");
        // The left edge is still a valid int, but 2147483000 + 1000 goes beyond INT_MAX.
        EXPECT_EQ(w.raised([&] { copy(t, src, rectangle(w, 2147483000.0, 0, 1000, 1), point(w, 0, 0)); }), "ArgumentError #1508");
        EXPECT_EQ(w.raised([&] { copy(t, src, rectangle(w, 0, 0, 1, 1), kNull); }), "TypeError #2007");
        // The source is used by all the checks above, so it can be disposed of only here. Copying
        // from it afterwards raises an error instead of doing nothing.
        w.call(src, "dispose");
        EXPECT_EQ(w.raised([&] { copy(t, src, rectangle(w, 0, 0, 1, 1), point(w, 0, 0)); }), "ArgumentError #2015");
    });
}

// ---- copyChannel, fillRect, colorTransform, scroll ----

TEST(BitmapDataChannelsAndRectangles, CopyChannelFillTransformScroll)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom src = bitmapOf(w, 2, 1, false, { 0xff123456u, 0xffabcdefu });
        // The channels are given as bits: 1 is red, 2 green, 4 blue and 8 alpha. Source and target
        // may differ, so red 0x12 copied to blue gives 0xff000012.
        auto channel = [&](Atom dst, uint32_t from, uint32_t to) {
            w.call(dst, "copyChannel", { src, rectangle(w, 0, 0, 2, 1), point(w, 0, 0), w.num(from), w.num(to) });
            return wordsOf(dst);
        };
        EXPECT_EQ(channel(bitmapData(w, 2, 1, false, 0xff000000u), 1, 4), (Words { 0xff000012u, 0xff0000abu }));
        EXPECT_EQ(channel(bitmapData(w, 2, 1, false, 0xff000000u), 4, 2), (Words { 0xff005600u, 0xff00ef00u }));
        // Writing alpha into an opaque bitmap changes nothing.
        EXPECT_EQ(channel(bitmapData(w, 2, 1, false, 0xff000000u), 2, 8), (Words { 0xff000000u, 0xff000000u }));
        // A source value of 3 names two channels at once and is no valid choice. The target is
        // then set to 0, which turns 0x778899 into 0x008899.
        EXPECT_EQ(channel(bitmapData(w, 2, 1, false, 0xff778899u), 3, 1), (Words { 0xff008899u, 0xff008899u }));
        EXPECT_EQ(channel(bitmapData(w, 2, 1, true, 0xffffffffu), 4, 8),
                  (Words { render::scalePixelByAlpha(0xffffffffu, 0x56), render::scalePixelByAlpha(0xffffffffu, 0xef) }));

        Atom fill = bitmapData(w, 4, 3, true, 0);
        // The rectangle is ten wide but starts at x = 1 in a bitmap four wide, so it is clipped to
        // x 1 to 3 of row 1, which are the indices 5 to 7 below.
        w.call(fill, "fillRect", { rectangle(w, 1, 1, 10, 1), w.num(0x80ff0000u) });
        Words expected(12, 0);
        for (int x = 1; x < 4; ++x)
            expected[size_t(4 + x)] = render::scalePixelByAlpha(0xffff0000u, 0x80);
        EXPECT_EQ(wordsOf(fill), expected);
        EXPECT_EQ(w.raised([&] { w.call(fill, "fillRect", { kNull, w.num(0) }); }), "TypeError #2007");

        Atom ct = bitmapData(w, 2, 1, false, 0xff204060u);
        // The arguments are four multipliers followed by four offsets. Red becomes 0x20 * 2 =
        // 0x40, green 0x40 + 16 = 0x50 and blue 0x60 / 2 = 0x30; the first pixel lies outside the
        // rectangle and stays.
        Atom transform = w.make("zolvo.geom.ColorTransform", { w.num(2), w.num(1), w.num(0.5), w.num(1), w.num(0), w.num(16), w.num(0), w.num(0) });
        w.call(ct, "colorTransform", { rectangle(w, 1, 0, 1, 1), transform });
        EXPECT_EQ(wordsOf(ct), (Words { 0xff204060u, 0xff405030u }));
        EXPECT_EQ(w.raised([&] { w.call(ct, "colorTransform", { rectangle(w, 0, 0, 1, 1), kNull }); }), "TypeError #2007");

        Atom sc = bitmapOf(w, 3, 2, false, { 1, 2, 3, 4, 5, 6 });
        w.call(sc, "scroll", { w.num(1), w.num(1) });
        // The pixels uncovered by scrolling keep their old values: the top row and the 4 at the
        // left remain, and only 1 and 2 move diagonally.
        EXPECT_EQ(wordsOf(sc), (Words { 0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u, 0xff000001u, 0xff000002u }));
        // Scrolling by the full width of 3 leaves no overlap, so nothing is moved.
        w.call(sc, "scroll", { w.num(3), w.num(0) });
        EXPECT_EQ(wordsOf(sc)[4], 0xff000001u);
    });
}

// What a bitmap's reporter hears, one line a report.
struct RecordedBitmapRegions final : BitmapRegions {
    // The clock advances by one on each call, so the start values in the lines show the order of
    // the operations and that time is asked for once for each copy or draw.
    uint64_t now() override { return ++clock; }
    uint32_t nextBitmapId() override { return ++ids; }
    void bitmapRegion(const char* label, const render::SRECT& r, uint32_t id, std::optional<uint64_t> start) override
    {
        // The line gives xmin, xmax, ymin, ymax in that order, not a position and size. The start
        // time is optional and is left out for a new bitmap.
        lines.push_back(std::string(label) + " " + std::to_string(r.xmin) + "," + std::to_string(r.xmax) + "," +
            std::to_string(r.ymin) + "," + std::to_string(r.ymax) + " #" + std::to_string(id) +
            (start ? " from " + std::to_string(*start) : ""));
    }
    uint64_t clock = 0;
    uint32_t ids = 0;
    std::vector<std::string> lines;
};

TEST(BitmapDataRegions, NewBitmapsCopiesAndDrawsReportWhatTheyTouch)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // This bitmap is made before a reporter is attached, so its creation leaves no line and it
        // has no claim to number 1.
        Atom early = bitmapData(w, 2, 2, true, 0);
        RecordedBitmapRegions regions;
        // The tree keeps a plain pointer to this local object, so it has to be reset before the
        // object goes out of scope.
        w.player->displayTree().bitmapRegions = &regions;
        Atom a = bitmapData(w, 8, 6, true, 0);
        // A copy reports the source rectangle's size at the destination point
        // (here partly outside), numbering a bitmap made before the reporter.
        w.call(a, "copyPixels", { early, rectangle(w, 0, 0, 2, 2), point(w, 7, 1) });
        w.call(a, "draw", { early });
        // The last argument is the clip rectangle: x 1, y 2, width 3 and height 1 are reported as
        // 1,4,2,3. Without one the whole bitmap is reported.
        w.call(a, "draw", { early, qorex::kNullObjectAtom, qorex::kNullObjectAtom, qorex::kNullObjectAtom,
                               rectangle(w, 1, 2, 3, 1) });
        // The Sprite is empty, yet the whole 2 x 2 target is reported. As the target, early now
        // appears under number 2.
        w.call(early, "draw", { w.make("Sprite") });
        w.player->displayTree().bitmapRegions = nullptr;
        // With the reporter detached again, this bitmap must add no sixth line.
        bitmapData(w, 3, 3, true, 0);
        EXPECT_EQ(regions.lines, (std::vector<std::string> {".player.bitmapdata 0,8,0,6 #1",
                                     ".rend.bitmapdata.copypixels 7,9,1,3 #1 from 1", ".rend.bitmapdata.draw 0,8,0,6 #1 from 2",
                                     ".rend.bitmapdata.draw 1,4,2,3 #1 from 3", ".rend.bitmapdata.draw 0,2,0,2 #2 from 4"}));
    });
}

} // namespace
} // namespace coreplayer::test
