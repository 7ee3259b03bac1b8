// Locking, dirty rectangles, views, clearing and bitmap attachment of pixel
// stores; many threads locking one store.

#include "render/bitmaps/core/LockablePixelStore.h"

#include "render/bitmaps/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

// Locks pixel stores alone, nested and from several threads, and checks the lock count, the dirty
// rectangle and the pixel pointer. The first lock maps the pixels and starts the dirty rectangle,
// nested locks widen it, and the last unlock takes the pointer away again. Views and attached
// bitmaps address the store's own memory, so they are compared by address. Rectangles are written
// x0, x1, y0, y1 with the ends excluded. Each test declares its SpinLock first, so it outlives the
// stores that refer to it.
TEST(PixelStoreLock, FirstLockClipsAndRecordsTheDirtyRectangle)
{
    base::SpinLock globals;
    struct Case {
        render::PixelRect first;
        bool locks;
        render::PixelRect dirty;
    };
    // A refused first lock still records its clipped rectangle: { 20, 30, 60, 70 } has y1 cut to
    // 50 while y0 stays 60, which is empty.
    const Case cases[] = {
        { { -10, 200, 40, 60 }, true, { 0, 100, 40, 50 } },
        { { 10, 10, 0, 50 }, false, { 10, 10, 0, 50 } },    // x0 = x1
        { { 20, 30, 60, 70 }, false, { 20, 30, 60, 50 } },  // below the store
        { { 99, 101, 49, 51 }, true, { 99, 100, 49, 50 } },
    };
    for (const Case& c : cases) {
        render::CpuPixelStore store(globals, 100, 50, render::kStoreArgb);
        ASSERT_TRUE(store.isValid());
        EXPECT_EQ(store.getPixels(), nullptr);
        EXPECT_EQ(store.getRowBytes(), 400);   // answered while unlocked too
        EXPECT_EQ(store.lock(&c.first, 0), c.locks);
        EXPECT_EQ(store.lockCount(), c.locks ? 1 : 0);
        EXPECT_EQ(store.dirtyRect(), c.dirty);
        EXPECT_EQ(store.getPixels() != nullptr, c.locks);
        // A refused lock was not counted, so it has no unlock to match.
        if (c.locks)
            store.unlock(false);
        EXPECT_EQ(store.lockCount(), 0);
        EXPECT_EQ(store.getPixels(), nullptr);
    }
}

TEST(PixelStoreLock, NestedLocksWidenTheDirtyRectangle)
{
    base::SpinLock globals;
    render::CpuPixelStore store(globals, 100, 50, render::kStoreArgb);
    const render::PixelRect a { 10, 20, 10, 20 }, b { 50, 60, 30, 40 }, empty { 5, 5, 5, 5 };
    ASSERT_TRUE(store.lock(&a, 0));
    EXPECT_TRUE(store.lock(&b, 0));
    EXPECT_TRUE(store.lock(&empty, 0));   // counts; adds nothing
    EXPECT_EQ(store.lockCount(), 3);
    // The union of a and b: x from 10 to 60, y from 10 to 40. Uniting with the empty rectangle as
    // well would have pulled both starts down to 5.
    EXPECT_EQ(store.dirtyRect(), (render::PixelRect { 10, 60, 10, 40 }));
    store.unlock(false);
    store.unlock(false);
    store.unlock(false);
    store.unlock(false);   // unmatched: ignored
    EXPECT_EQ(store.lockCount(), 0);
    // Serials go up by one with each store made, and the temporary here is the next one. Making
    // another store in between would break the check.
    EXPECT_EQ(store.serial() + 1, render::CpuPixelStore(globals, 1, 1, render::kStoreArgb).serial());
}

TEST(PixelStoreLock, EightThreadsLeaveTheUnionAndNoLocks)
{
    base::SpinLock globals;
    render::CpuPixelStore store(globals, 640, 480, render::kStoreArgb);
    const render::PixelRect outer { 300, 301, 200, 201 };
    // With this lock held, no thread's lock is a first lock, which would start the dirty rectangle
    // afresh and drop what others had added.
    ASSERT_TRUE(store.lock(&outer, 0));   // keeps the dirty rectangle of this round
    // Each thread writes just its own element, so the vector needs no lock. The zero rectangles
    // are empty and must not pull the union to the origin.
    std::vector<render::PixelRect> unions(8, render::PixelRect { 0, 0, 0, 0 });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Seeding with the thread's index repeats the same rectangles on each run. The
            // interleaving varies, but a union does not depend on order.
            std::mt19937 random(t);
            for (int i = 0; i < 2000; ++i) {
                // Starts run from -80 to 719 and from -60 to 539 with sizes 0 to 99, so some
                // rectangles cross an edge, some are empty and some lie wholly outside.
                int32_t x0 = int32_t(random() % 800) - 80, y0 = int32_t(random() % 600) - 60;
                render::PixelRect r { x0, x0 + int32_t(random() % 100), y0, y0 + int32_t(random() % 100) };
                // Holds for empty rectangles too, as these are nested locks. A failure leaves this
                // thread's function, not the whole test.
                ASSERT_TRUE(store.lock(&r, 0));
                EXPECT_NE(store.getPixels(), nullptr);
                // Can come out inverted, for example x0 700 with x1 cut to 640; unite has to treat
                // that as empty.
                render::PixelRect clipped { std::max(r.x0, 0), std::min(r.x1, 640), std::max(r.y0, 0), std::min(r.y1, 480) };
                unions[t] = render::PixelRect::unite(unions[t], clipped);
                store.unlock(false);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    render::PixelRect expected = outer;
    for (const render::PixelRect& r : unions)
        expected = render::PixelRect::unite(expected, r);
    EXPECT_EQ(store.dirtyRect(), expected);
    EXPECT_EQ(store.lockCount(), 1);
    store.unlock(false);
    EXPECT_EQ(store.lockCount(), 0);
}

// Counts maps and unmaps; the first lock maps, the last unlock unmaps.
class CountingStore final : public render::LockablePixelStore {
public:
    CountingStore(base::SpinLock& globals, int32_t w, int32_t h)
        : render::LockablePixelStore(globals, w, h, render::kStoreArgb, kCpuStoreFlag)
        , m_memory(size_t(w) * h)
    {
        // The base class is given the address of m_memory, so the vector must not be resized
        // afterwards.
        setPixels(reinterpret_cast<uint8_t*>(m_memory.data()), w * 4);
    }
    bool isValid() const override { return true; }
    bool mapPixels() override
    {
        maps.fetch_add(1);
        return render::LockablePixelStore::mapPixels();
    }
    void unmapPixels(bool flag) override { unmaps.fetch_add(1); }
    // Atomic, because different threads may make the first lock and the last unlock.
    std::atomic<int> maps { 0 }, unmaps { 0 };

private:
    std::vector<uint32_t> m_memory;
};

TEST(PixelStoreLock, MapsAtTheFirstLockAndUnmapsAtTheLastUnderContention)
{
    base::SpinLock globals;
    CountingStore store(globals, 8, 8);
    std::vector<std::thread> threads;
    std::atomic<int> locks { 0 };
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                ASSERT_TRUE(store.lock(nullptr, 0));
                locks.fetch_add(1);
                store.unlock(false);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // 8 threads times 3000 rounds. A thread that stopped early at a failed assertion would leave
    // the total short.
    EXPECT_EQ(locks.load(), 24000);
    // The number itself depends on timing: overlapping locks share one mapping, so it may be
    // anything from 1 to 24000, but each map needs its unmap.
    EXPECT_EQ(store.maps.load(), store.unmaps.load());
    EXPECT_GE(store.maps.load(), 1);
    EXPECT_EQ(store.lockCount(), 0);
}

TEST(PixelStoreView, SharesTheParentsPixelsAtItsOffset)
{
    base::SpinLock globals;
    render::CpuPixelStore parent(globals, 100, 30, render::kStoreArgb);
    struct Case {
        render::PixelRect rect;
        int32_t width, height;
        // Bytes from the parent's first pixel: y0 rows of 400 plus x0 pixels of 4, so the first
        // case is 2000 + 40 = 2040.
        ptrdiff_t offset;
    };
    const Case cases[] = {
        { { 10, 20, 5, 15 }, 10, 10, 5 * 400 + 10 * 4 },
        { { 90, 120, 25, 40 }, 10, 5, 25 * 400 + 90 * 4 },   // clipped to the parent
        { { 0, 100, 0, 30 }, 100, 30, 0 },
    };
    for (const Case& c : cases) {
        render::PixelStoreView view(parent, &c.rect);
        EXPECT_EQ(parent.lockCount(), 1);   // held for the view's life
        EXPECT_EQ(view.width(), c.width);
        EXPECT_EQ(view.height(), c.height);
        EXPECT_EQ(view.flags(), 256);
        EXPECT_FALSE(view.ownsPixels());
        // The view has a lock of its own, taken here before its pixels are asked for, although it
        // already holds the parent's.
        ASSERT_TRUE(view.lock(nullptr, 0));
        // The parent's pointer can be read here because the view keeps the parent locked.
        EXPECT_EQ(view.getPixels() - parent.getPixels(), c.offset);
        EXPECT_EQ(view.getRowBytes(), 400);
        view.unlock(false);
    }
    // Each view gave its lock back when it went out of scope at the end of its round.
    EXPECT_EQ(parent.lockCount(), 0);
    render::PixelStoreView whole(parent, nullptr);
    EXPECT_EQ(whole.viewRect(), (render::PixelRect { 0, 100, 0, 30 }));
}

TEST(PixelStoreClear, ZeroesTheRectangleAtTheFormatsDepth)
{
    base::SpinLock globals;
    struct Case {
        int32_t format;
        render::PixelRect rect;
        int bytesPerPixel;
    };
    // The last rectangle covers x 0 to 3 of row 3 alone once it is cut to the 8x4 store.
    const Case cases[] = {
        { render::kStoreRgb555, { 2, 5, 1, 3 }, 2 },
        { render::kStoreArgb, { 2, 5, 1, 3 }, 4 },
        { render::kStoreArgbOpaque, { -4, 3, 3, 9 }, 4 },   // clipped
    };
    for (const Case& c : cases) {
        render::CpuPixelStore store(globals, 8, 4, c.format);
        ASSERT_TRUE(store.lock(nullptr, 0));
        uint8_t* pixels = store.getPixels();
        int32_t rowBytes = store.getRowBytes();
        // A nonzero fill makes cleared bytes stand out and shows any write outside the rectangle.
        memset(pixels, 0xab, size_t(rowBytes) * 4);
        store.clearRect(&c.rect);
        // Whatever clearRect locks for itself it must release, leaving the caller's one lock.
        EXPECT_EQ(store.lockCount(), 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8 * c.bytesPerPixel; ++x) {
                int px = x / c.bytesPerPixel;
                // y1 needs no clipping here, since the loop ends at the store's last row.
                bool inside = px >= std::max(c.rect.x0, 0) && px < c.rect.x1 && y >= c.rect.y0 && y < c.rect.y1;
                EXPECT_EQ(pixels[y * rowBytes + x], inside ? 0 : 0xab) << x << "," << y;
            }
        store.unlock(false);
    }
    // A store that cannot be locked is left alone.
    render::CpuPixelStore empty(globals, 0, 0, render::kStoreArgb);
    EXPECT_FALSE(empty.isValid());
    // A null rectangle stands for the whole store, which here is 0x0; the count must stay at 0.
    empty.clearRect(nullptr);
    EXPECT_EQ(empty.lockCount(), 0);
}

TEST(PixelStoreAttach, BitmapAddressesTheStoreWhichStaysUnlocked)
{
    base::SpinLock globals;
    struct Case {
        int32_t storeFormat, bitmapFormat;
    };
    for (Case c : { Case { render::kStoreRgb555, render::kBitmap16 }, Case { render::kStoreArgbOpaque, render::kBitmap32 }, Case { render::kStoreArgb, render::kBitmap32 } }) {
        render::CpuPixelStore store(globals, 6, 3, c.storeFormat);
        render::SBitmapCore bitmap;
        ASSERT_TRUE(store.attachToBitmapCore(bitmap));
        // The bitmap keeps the address without holding a lock on the store.
        EXPECT_EQ(store.lockCount(), 0);
        EXPECT_EQ(bitmap.format(), c.bitmapFormat);
        EXPECT_EQ(bitmap.rowBytes(), store.getRowBytes());
        // The bitmap has its address already; the lock is for the store, whose getPixels gives
        // null while unlocked.
        ASSERT_TRUE(store.lock(nullptr, 0));
        EXPECT_EQ(bitmap.getBits(), store.getPixels());
        store.unlock(false);
    }
    // One zero side is enough to make the store invalid, and the attach then reports false.
    render::CpuPixelStore invalid(globals, 0, 5, render::kStoreArgb);
    render::SBitmapCore bitmap;
    EXPECT_FALSE(invalid.attachToBitmapCore(bitmap));
    EXPECT_EQ(render::bitDepthOfPixelFormat(0), 16);
    EXPECT_EQ(render::bitDepthOfPixelFormat(2), 32);
    // Format 3 has no depth here and gives 0, so a caller must not divide by the result unchecked.
    EXPECT_EQ(render::bitDepthOfPixelFormat(3), 0);
}

} // namespace
} // namespace coreplayer::test
