// Pixel addresses, copies with clipping, masks and conversion, fills,
// colour transforms and scrolling of pixel stores.

#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/raster/primitives/ColorTransform.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <algorithm>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

// A store whose first image row is its last memory row.
class BottomUpStore final : public render::LockablePixelStore {
public:
    // The pixels are handed over in the body, not through the base constructor, because m_memory
    // is built after the base class and has no storage before that.
    BottomUpStore(base::SpinLock& lock, int32_t width, int32_t height)
        : render::LockablePixelStore(lock, width, height, render::kStoreArgb, kCpuStoreFlag), m_memory(size_t(width) * height)
    {
        // The base pointer is the start of memory and the row size is positive; only isBottomUp
        // says that the rows run the other way. Flipping the row and negating the stride is left
        // to pixelAddress.
        setPixels(reinterpret_cast<uint8_t*>(m_memory.data()), width * 4);
    }
    bool isValid() const override { return true; }
    bool isBottomUp() const override { return true; }
    // Raw memory order: with 8 rows, the first 10 words here are image row 7, not row 0.
    uint32_t* memory() { return m_memory.data(); }

private:
    std::vector<uint32_t> m_memory;
};

// Rectangles are written { xmin, xmax, ymin, ymax }, while points are { x, y }. The address is
// that of the corner (xmin, ymin), and a null result stands for both an offset that does not fit
// in 32 bits and a store without pixels.
TEST(PixelAddress, TopDownBottomUpAndOverflow)
{
    Stores stores;
    auto store = stores.make(10, 8, render::kStoreArgb);
    ASSERT_TRUE(store->lock(nullptr, 0));
    int32_t stride = 0;
    uint8_t* base = store->getPixels();
    EXPECT_EQ(render::pixelAddress(*store, { 3, 4, 2, 3 }, &stride), base + 2 * 40 + 3 * 4);
    EXPECT_EQ(stride, 40);
    // Each of the three cases overflows at a different step. 4 * 0x40000000 is 2^32; 0x4000000 *
    // 40 is 2684354560, above INT32_MAX; in the last one 2147483644 and 2013265920 each fit, and
    // only their sum does not. A check on the products alone would let the third through.
    EXPECT_EQ(render::pixelAddress(*store, { 0x40000000, 0x40000001, 0, 1 }), nullptr);   // 4 * xmin
    EXPECT_EQ(render::pixelAddress(*store, { 0, 1, 0x4000000, 0x4000001 }), nullptr);    // ymin * 40
    EXPECT_EQ(render::pixelAddress(*store, { 0x1fffffff, 0x20000000, 0x3000000, 0x3000001 }), nullptr);   // the sum
    store->unlock(false);
    EXPECT_EQ(render::pixelAddress(*store, { 0, 1, 0, 1 }), nullptr);   // unlocked: no pixels

    // This store shares the lock of the Stores object, so it is locked and unlocked by itself,
    // after the first store has been released.
    BottomUpStore up(stores.lock(), 10, 8);
    ASSERT_TRUE(up.lock(nullptr, 0));
    // Image row 2 of 8 is memory row 5, so the address is 5 * 40 + 4 = 204 bytes in. The stride
    // comes back as -40 because the next image row lies before this one in memory.
    uint8_t* row2 = render::pixelAddress(up, { 1, 2, 2, 3 }, &stride);
    EXPECT_EQ(stride, -40);
    EXPECT_EQ(row2, reinterpret_cast<uint8_t*>(up.memory()) + (8 - 2 - 1) * 40 + 4);
    up.unlock(false);
}

// The source rectangle is clipped to the source store and its image to the destination store, and
// a cut on one side has to shift the other. Otherwise the right number of pixels would be copied
// from the wrong place.
TEST(StoreBlit, ClippingMovesTheOtherRectangleAlong)
{
    struct Case {
        render::SRECT source;
        render::SPOINT point;
        render::SRECT out;          // { 1, 2, 3, 4 }: nothing copied, out untouched
        render::SPOINT firstSource; // the source pixel at the out rectangle's corner
    };
    // In the first case ten columns left of the source are cut, so the target moves from 20 to 30.
    // In the third, the point (-4, -3) cuts four columns and three rows: the source starts at (4,
    // 3) and 6 by 2 pixels remain. In the last, INT32_MAX - 2 + 10 would wrap to a negative end if
    // it did not saturate.
    const Case cases[] = {
        { { -10, 10, 0, 5 }, { 20, 0 }, { 30, 40, 0, 5 }, { 0, 0 } },   // source column 0 lands at 30
        { { 0, 10, 0, 5 }, { 95, 2 }, { 95, 100, 2, 7 }, { 0, 0 } },    // shortened at the right
        { { 0, 10, 0, 5 }, { -4, -3 }, { 0, 6, 0, 2 }, { 4, 3 } },
        { { 0, 10, 0, 5 }, { 200, 0 }, { 1, 2, 3, 4 }, {} },            // wholly outside
        { { 5, 5, 0, 5 }, { 0, 0 }, { 1, 2, 3, 4 }, {} },               // empty source
        { { 0, 10, 0, 5 }, { INT32_MAX - 2, 0 }, { 1, 2, 3, 4 }, {} },  // the end saturates
    };
    Stores stores;
    for (const Case& c : cases) {
        auto src = stores.make(20, 20, render::kStoreArgb);
        auto dst = stores.make(100, 50, render::kStoreArgb);
        fillPattern(*src, 1);
        render::PixelSource from = render::PixelSource::fromStore(*src);
        // This preset is no case's real result, so finding it unchanged afterwards means that the
        // copy returned without reporting a rectangle.
        render::SRECT out { 1, 2, 3, 4 };
        // With replace set, the ARGB words are copied as they are. The pattern's alphas therefore
        // do not matter, and the pixels can be compared directly with the source.
        render::blitPixelStores(from, *dst, c.source, c.point, nullptr, nullptr, true, &out);
        EXPECT_EQ(out, c.out) << c.point.x << "," << c.point.y;
        if (out == render::SRECT { 1, 2, 3, 4 }) {
            // An untouched rectangle is not enough: the destination must also still hold the zeros
            // it started with.
            EXPECT_EQ(snapshot(*dst), std::vector<uint8_t>(100 * 50 * 4, 0));
            continue;
        }
        // Each pixel is traced back through the corner pair. In the third case destination (0, 0)
        // must equal source (4, 3), and (5, 1) must equal (9, 4).
        for (int32_t y = out.ymin; y < out.ymax; ++y)
            for (int32_t x = out.xmin; x < out.xmax; ++x)
                ASSERT_EQ(get32(*dst, x, y), get32(*src, c.firstSource.x + x - out.xmin, c.firstSource.y + y - out.ymin));
    }
}

TEST(StoreBlit, CopyWithConversionForEveryFormatPair)
{
    // One pixel copied to (0, 0) over 'before'; the 16-bit results are
    // dithered with the value 7 of position (0, 0).
    struct Case {
        // Format 0 holds 16 bits a pixel, 1 and 2 hold 32. Format 1 is opaque, and 2 carries a
        // premultiplied alpha.
        int32_t dstFormat, srcFormat;
        uint32_t source, before;
        // This flag changes the outcome only between two stores of format 2. The pairs 0 from 2
        // and 1 from 2 are composited here although it is true.
        bool replace;
        uint32_t after;
    };
    // For the pair 1 from 2, each colour is 0x40 + (0x80 * 128 >> 8) = 0x80, and alpha is 0x80 +
    // (0xff * 128 >> 8) = 0xff. For 2 from 1, the source's alpha byte 0 is ignored and written as
    // 0xff. In the last case a pixel of alpha 0 is skipped even though its colour bytes are set.
    const Case cases[] = {
        { 0, 0, 0x1234, 0, true, 0x1234 },
        { 0, 1, 0xff808080, 0, true, 0x4210 },                        // 0x87 in each channel: 16
        { 0, 2, 0x80000000, 16 << 10, true, 8 << 10 },               // 128 * 128 >> 8 = 64, + 7
        { 1, 0, 0x7fff, 0, true, 0xffffffff },
        { 1, 1, 0xff123456, 0, true, 0xff123456 },
        { 1, 2, 0x80404040, 0xff808080, true, 0xff808080 },
        { 2, 0, 0x3000, 0, true, 0xff5f0000 },
        { 2, 1, 0x00123456, 0, true, 0xff123456 },
        { 2, 2, 0x80404040, 0xff808080, true, 0x80404040 },           // replaced as it is
        { 2, 2, 0x80404040, 0xff808080, false, 0xff808080 },          // composited
        { 2, 2, 0x00ffffff, 0x11223344, false, 0x11223344 },
    };
    Stores stores;
    for (const Case& c : cases) {
        auto src = stores.make(1, 1, c.srcFormat);
        auto dst = stores.make(1, 1, c.dstFormat);
        // The accessor has to follow the store's format on both sides, since a 555 pixel is only
        // two bytes wide.
        if (c.srcFormat == 0)
            set16(*src, 0, 0, uint16_t(c.source));
        else
            set32(*src, 0, 0, c.source);
        if (c.dstFormat == 0)
            set16(*dst, 0, 0, uint16_t(c.before));
        else
            set32(*dst, 0, 0, c.before);
        render::PixelSource from = render::PixelSource::fromStore(*src);
        render::blitPixelStores(from, *dst, { 0, 1, 0, 1 }, { 0, 0 }, nullptr, nullptr, c.replace, nullptr);
        uint32_t after = c.dstFormat == 0 ? get16(*dst, 0, 0) : get32(*dst, 0, 0);
        EXPECT_EQ(after, c.after) << "to " << c.dstFormat << " from " << c.srcFormat;
    }
}

// The source store is opaque, yet the product's alpha 0x7f must reach the destination. An unmasked
// copy from such a store writes 0xff instead, so the mask has to select a different last step.
TEST(StoreBlit, MaskMultipliesBeforeTheCopyAndAlignsThreeRectangles)
{
    Stores stores;
    auto src = stores.make(4, 1, render::kStoreArgbOpaque);
    auto dst = stores.make(4, 1, render::kStoreArgb);
    auto mask = stores.make(8, 1, render::kStoreArgb);
    for (int32_t x = 0; x < 4; ++x)
        set32(*src, x, 0, 0xff804020);
    // Only the mask's alpha counts. 128 halves every byte of the source: 255 * 128 >> 8 = 127,
    // then 64, 32 and 16. Alpha 255 must leave the word exact, where 255 * 255 >> 8 would give
    // 254, and alpha 0 clears it.
    set32(*mask, 5, 0, 0x80000000);
    set32(*mask, 6, 0, 0xff000000);
    set32(*mask, 7, 0, 0x00000000);
    render::PixelSource from = render::PixelSource::fromStore(*src);
    // The mask pixel that lies over the source rectangle's corner, so source columns 0, 1 and 2
    // meet mask columns 5, 6 and 7.
    render::SPOINT maskPoint { 5, 0 };
    render::SRECT out;
    // The mask has room for three pixels after column 5: the copy narrows to them.
    render::blitPixelStores(from, *dst, { 0, 4, 0, 1 }, { 0, 0 }, mask.get(), &maskPoint, true, &out);
    EXPECT_EQ(out, (render::SRECT { 0, 3, 0, 1 }));
    EXPECT_EQ(get32(*dst, 0, 0), 0x7f402010u);
    EXPECT_EQ(get32(*dst, 1, 0), 0xff804020u);
    EXPECT_EQ(get32(*dst, 2, 0), 0u);
    EXPECT_EQ(get32(*dst, 3, 0), 0u);   // untouched
}

TEST(StoreBlit, OnlyCopiesAbove65536PixelsUseWorkers)
{
    Stores stores;
    // 256 * 256 is exactly 65536 and must stay on the calling thread; one more row gives 65792 and
    // crosses the limit.
    for (int32_t height : { 256, 257 }) {
        auto src = stores.make(256, height, render::kStoreArgb);
        auto dst = stores.make(256, height, render::kStoreArgb);
        fillPattern(*src, 3);
        ThreadBandWorkers workers(7);
        render::PixelSource from = render::PixelSource::fromStore(*src);
        render::blitPixelStores(from, *dst, render::storeBounds(*src), { 0, 0 }, nullptr, nullptr, true, nullptr, &workers);
        // The larger copy asks once, for all seven workers. The smaller one must not ask at all.
        EXPECT_EQ(workers.acquisitions, height == 256 ? std::vector<int32_t> {} : std::vector<int32_t> { 7 });
        for (render::BandJobType type : workers.types)
            EXPECT_EQ(type, render::BandJobType::Copy);
        // The picture is checked at both sizes, so the banded copy is held to the same result as
        // the plain one.
        EXPECT_EQ(snapshot(*dst), snapshot(*src));
    }
}

TEST(StoreFill, FillsThirtyTwoBitStoresInsideTheirBounds)
{
    Stores stores;
    auto store = stores.make(5, 4, render::kStoreArgb);
    fillPattern(*store, 5);
    auto before = snapshot(*store);
    // The rectangle reaches past the right edge and above the top; what is left is columns 4 to 5
    // and rows 0 to 1, a single pixel.
    render::fillRect(*store, { 4, 9, -2, 1 }, 0x11223344);   // clipped to the last column of row 0
    render::fillRect(*store, { 1, 3, 2, 4 }, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            uint32_t old;
            // The snapshot is a plain byte vector with rows packed at 5 * 4 bytes, so the word is
            // copied out of it rather than read through a cast pointer.
            memcpy(&old, before.data() + (y * 5 + x) * 4, 4);
            uint32_t want = x == 4 && y == 0 ? 0x11223344u : x >= 1 && x < 3 && y >= 2 ? 0u : old;
            EXPECT_EQ(get32(*store, x, y), want) << x << "," << y;
        }

    // A fill of a 16-bit store is expected to do nothing, even with a rectangle that covers it
    // exactly.
    auto rgb555 = stores.make(4, 4, render::kStoreRgb555);
    fillPattern(*rgb555, 6);
    auto unchanged = snapshot(*rgb555);
    render::fillRect(*rgb555, { 0, 4, 0, 4 }, 0xffffffff);
    EXPECT_EQ(snapshot(*rgb555), unchanged);
}

TEST(StoreColorTransform, FastAndTablePaths)
{
    // The terms are pairs of multiplier and added value in the order alpha, red, green, blue, with
    // 256 standing for 1. In the "tables" case red 0x80 * 128 >> 8 gives 0x40, and green 0x40 + 16
    // gives 0x50.
    auto transform = [](render::ColorTransform::Terms terms) {
        render::ColorTransform ct;
        ct.kind = 3;
        ct.terms = terms;
        return ct;
    };
    struct Case {
        const char* what;
        int32_t format;
        uint32_t before;
        render::ColorTransform ct;
        uint32_t after;
    };
    // A default transform has kind 0, which must leave the pixels alone in both 32-bit and 555
    // stores.
    render::ColorTransform identity;
    const Case cases[] = {
        // Alpha multiplier 512 clamps to 256: premultiplied pixels unchanged.
        { "alpha x2", render::kStoreArgb, 0x80402010, transform({ 512, 0, 256, 0, 256, 0, 256, 0 }), 0x80402010 },
        { "alpha x0.5", render::kStoreArgb, 0xff804020, transform({ 128, 0, 256, 0, 256, 0, 256, 0 }), 0x7f402010 },
        { "kind 0", render::kStoreArgb, 0x80402010, identity, 0x80402010 },
        // Mode 0 (opaque store, alpha kept): every channel through its table.
        { "tables", render::kStoreArgbOpaque, 0xff804020, transform({ 256, 0, 128, 0, 256, 16, 256, 0 }), 0xff405020 },
        // Mode 1: colours unpremultiplied with 65280 / 128 = 510, looked up,
        // premultiplied by the new alpha 64: red 64 -> 127 -> 32, green
        // 32 -> 63 -> 15, blue 16 -> 31 -> 41 -> 10.
        { "premultiplied", render::kStoreArgb, 0x80402010, transform({ 128, 0, 256, 0, 256, 0, 256, 10 }), 0x40200f0a },
        // The alpha table's entry 0 is 0: a clear pixel stays clear.
        { "clear stays clear", render::kStoreArgb, 0x00000000, transform({ 256, 50, 256, 0, 256, 0, 256, 0 }), 0 },
        // 555: channels read as 8v + 7; red multiplied by 0.
        { "555", render::kStoreRgb555, 0x7fff, transform({ 256, 0, 0, 0, 256, 0, 256, 0 }), 0x03ff },
        { "555 kind 0", render::kStoreRgb555, 0x1234, identity, 0x1234 },
    };
    Stores stores;
    for (const Case& c : cases) {
        auto store = stores.make(3, 2, c.format);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                c.format == render::kStoreRgb555 ? set16(*store, x, y, uint16_t(c.before)) : set32(*store, x, y, c.before);
        // The rectangle asks for rows 1 to 5 of a store with two rows, so this also covers
        // clipping at the bottom. Pixel (2, 1) is inside, (0, 1) is to its left and (2, 0) above
        // it.
        render::applyColorTransform(*store, { 1, 3, 1, 5 }, c.ct);
        auto read = [&](int32_t x, int32_t y) { return c.format == render::kStoreRgb555 ? get16(*store, x, y) : get32(*store, x, y); };
        EXPECT_EQ(read(2, 1), c.after) << c.what;
        EXPECT_EQ(read(0, 1), c.before) << c.what;   // outside the rectangle
        EXPECT_EQ(read(2, 0), c.before) << c.what;
    }
}

TEST(StoreScroll, MovesTheAreaAndLeavesExposedStrips)
{
    Stores stores;
    auto store = stores.make(6, 4, render::kStoreArgb);
    fillPattern(*store, 7);
    auto before = snapshot(*store);
    // It captures the snapshot by reference, so taking a new one further down also changes what
    // this returns.
    auto old = [&](int32_t x, int32_t y) {
        uint32_t v;
        memcpy(&v, before.data() + (y * 6 + x) * 4, 4);
        return v;
    };
    // The arguments are the shift in x and y, then the area's height and width. A shift as large
    // as the area in either direction leaves nothing to move: 3 rows up in an area 3 high, then 6
    // columns right in one 6 wide.
    render::scrollPixels(*store, 0, -3, 3, 6);   // everything scrolled out
    EXPECT_EQ(snapshot(*store), before);
    render::scrollPixels(*store, 6, 0, 4, 6);
    EXPECT_EQ(snapshot(*store), before);

    // Source and target overlap. Moving down, the rows have to be taken from the bottom up, or row
    // 1 would be overwritten before it was copied to row 2. Row 0 and columns 0 and 1 are exposed
    // and keep their old pixels.
    render::scrollPixels(*store, 2, 1, 4, 6);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(get32(*store, x, y), x >= 2 && y >= 1 ? old(x - 2, y - 1) : old(x, y)) << x << "," << y;

    // The store now holds the scrolled picture, so both the pattern and its snapshot are renewed
    // before the opposite direction is tried.
    fillPattern(*store, 8);
    before = snapshot(*store);
    // Moving up and left needs the opposite order of rows. Pixel (0, 0) takes the old (1, 2);
    // column 5 and rows 2 and 3 stay as they were.
    render::scrollPixels(*store, -1, -2, 4, 6);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(get32(*store, x, y), x < 5 && y < 2 ? old(x + 1, y + 2) : old(x, y)) << x << "," << y;
}

// The same picture whatever the number of workers.
TEST(StoreBands, MillionPixelOperationsAreIndependentOfTheWorkers)
{
    Stores stores;
    render::ColorTransform ct;
    ct.kind = 3;
    ct.terms = { 200, -10, 300, 5, 128, 40, 256, -20 };
    auto run = [&](render::BandWorkers* workers) {
        auto store = stores.make(1024, 1024, render::kStoreArgb);
        fillPattern(*store, 11);
        // 1018 rows do not divide evenly by 3 or 7, so the bands differ in height and start at a
        // row other than 0.
        render::applyColorTransform(*store, { 0, 1024, 3, 1021 }, ct, workers);
        auto src = stores.make(1024, 1024, render::kStoreArgbOpaque);
        auto mask = stores.make(1030, 1030, render::kStoreArgb);
        auto dst = stores.make(1024, 1024, render::kStoreArgb);
        fillPattern(*src, 12);
        fillPattern(*mask, 13);
        fillPattern(*dst, 14);
        render::PixelSource from = render::PixelSource::fromStore(*src);
        // The mask offset differs in x and y, and 1030 pixels leave room for all 1024 from there.
        // Each band must therefore step source, mask and destination by the same rows, or its part
        // of the picture shifts.
        render::SPOINT maskPoint { 3, 5 };
        render::blitPixelStores(from, *dst, { 0, 1024, 0, 1024 }, { 0, 0 }, mask.get(), &maskPoint, false, nullptr, workers);
        auto out = snapshot(*store);
        auto copy = snapshot(*dst);
        // Both pictures go into one vector, so a single comparison covers the transform and the
        // masked blend.
        out.insert(out.end(), copy.begin(), copy.end());
        return out;
    };
    const auto reference = run(nullptr);
    for (int32_t n : { 1, 3, 7 }) {
        render::InlineBandWorkers inlineWorkers(n);
        EXPECT_EQ(run(&inlineWorkers), reference) << n << " inline workers";
        ThreadBandWorkers threads(n);
        EXPECT_EQ(run(&threads), reference) << n << " threads";
        // One acquisition belongs to the transform and one to the copy. The pool has one worker
        // more than n because one is held in reserve.
        EXPECT_EQ(threads.acquisitions, (std::vector<int32_t> { n, n }));        ManagerPool pool(n + 1);
        EXPECT_EQ(run(&pool.workers), reference) << n << " background workers";
        // Asking for 16, the reserve included, yields the whole pool only if neither operation
        // kept a worker.
        EXPECT_EQ(pool.manager.acquireThreads(16, nullptr, true), n + 1) << "every worker handed back";
    }
}

// Bands run on the pool's workers, one per taken worker, and the calling
// thread runs the last; a worker taken but given no band is handed back.
TEST(StoreBands, BackgroundWorkersRunOneBandEachAndAreHandedBack)
{
    ManagerPool pool(3);   // two workers and the reserved one
    // One slot per row. Bands cover separate rows and so write separate elements without a lock;
    // reading them afterwards relies on runInBands returning only when every band is done.
    std::vector<std::thread::id> owners(300);
    auto band = [&](int32_t top, int32_t bottom) {
        for (int32_t y = top; y < bottom; ++y)
            owners[size_t(y)] = std::this_thread::get_id();
    };
    // Without the reserved worker there are two workers and the caller, so 300 rows fall into
    // three bands of 100.
    render::runInBands(&pool.workers, render::BandJobType::Filter, false, 0, 300, band);
    std::vector<std::thread::id> distinct;
    for (int32_t y = 0; y < 300; y += 100) {
        EXPECT_TRUE(std::all_of(owners.begin() + y, owners.begin() + y + 100, [&](auto id) { return id == owners[size_t(y)]; }));
        distinct.push_back(owners[size_t(y)]);
    }
    EXPECT_EQ(distinct[2], std::this_thread::get_id());
    EXPECT_NE(distinct[0], distinct[1]);
    EXPECT_NE(distinct[0], distinct[2]);
    EXPECT_NE(distinct[1], distinct[2]);

    // The flag says whether the reserved worker counts: 2 without it, 3 with it. After two are
    // taken, one remains until waitAll gives them back.
    EXPECT_EQ(pool.workers.available(15, false), 2);
    EXPECT_EQ(pool.workers.acquire(2, true), 2);
    EXPECT_EQ(pool.workers.available(15, true), 1);
    pool.workers.waitAll();
    EXPECT_EQ(pool.workers.available(15, true), 3);

    pool.manager.setDisabled(true);
    // A default thread id belongs to no running thread, so a row that no band reached would fail
    // the check below.
    std::fill(owners.begin(), owners.end(), std::thread::id());
    render::runInBands(&pool.workers, render::BandJobType::Copy, true, 0, 300, band);
    EXPECT_TRUE(std::all_of(owners.begin(), owners.end(), [](auto id) { return id == std::this_thread::get_id(); }));
}

} // namespace
} // namespace coreplayer::test
