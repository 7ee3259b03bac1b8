// Set-up, readers, locking, freeing and handles of the bitmap core.

#include "tests/render/bitmaps/core/BitmapTestSupport.h"

#include "render/bitmaps/core/BitmapCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

// Drives one SBitmapCore at a time through its states: described by setup, holding bits, locked,
// freed and built again. Pixels are written through getBits, which returns null unless a lock is
// held, and are read back through readAt as samples. The later tests attach a cache item with a
// builder, so that locking a bitmap without bits has to produce them, by building, by purging the
// cache or by waiting for a decode on another thread. Expected values are spelled out in tables of
// cases, with size and format printed on failure where several share a loop.
constexpr render::PixelSample kOpaqueBlack { 0, 0, 0, 255 };
// Sample fields run blue, green, red, alpha. The two constants differ only in alpha, which tells a
// bitmap with an empty side (opaque black) from one that has no pixels to offer (clear).
constexpr render::PixelSample kClear { 0, 0, 0, 0 };

render::PixelSample readAt(render::SBitmapCore& b, int32_t x, int32_t y)
{
    render::PixelSample s;
    b.read(x, y, s);
    return s;
}

// A colour table: count, then entries.
std::vector<uint32_t> table(std::initializer_list<uint32_t> entries)
{
    // The count takes slot 0, so the colour of index i is at t[i + 1]; callers that look up a
    // colour themselves must add the 1.
    std::vector<uint32_t> t { uint32_t(entries.size()) };
    t.insert(t.end(), entries.begin(), entries.end());
    return t;
}

size_t mallocedBytes()
{
    // Both figures are needed: uordblks counts heap blocks in use, while hblkhd counts blocks that
    // malloc maps separately, which is where a very large request would show up.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(SBitmapCoreSetup, RefusedSizesAllocateNothingAndReadOpaqueBlackWhenEmpty)
{
    struct Case {
        int32_t format, width, height;
        bool result;
        render::PixelSample read;   // at (0, 0), unlocked and locked
    };
    // The first two sizes fit their int32_t sides but not a 32-bit signed byte count, so the size
    // must be computed in wider arithmetic to be refused. A zero side is refused too, yet reads
    // differently from a refused or negative size.
    const Case cases[] = {
        { render::kBitmap32, 65536, 65536, false, kClear },   // 2^34 bytes
        { render::kBitmap8, 0x7ffffffc, 2, false, kClear },    // 2^32 - 8 bytes
        { render::kBitmap32, 0, 10, false, kOpaqueBlack },
        { render::kBitmap8, 10, 0, false, kOpaqueBlack },
        { render::kBitmap32, -3, 2, false, kClear },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.width << "x" << c.height);
        render::SBitmapCore b;
        size_t before = mallocedBytes();
        EXPECT_EQ(b.setup(c.format, c.width, c.height, nullptr, false, false), c.result);
        // 64 KiB leaves room for small bookkeeping while still catching an attempt at the pixel
        // buffer. The difference is unsigned, so a drop in memory use would wrap and fail as well.
        EXPECT_LT(mallocedBytes() - before, size_t(1) << 16);
        EXPECT_FALSE(b.hasBits());
        // A refused setup still records the size and format it was asked for.
        EXPECT_EQ(b.width(), c.width);
        EXPECT_EQ(b.format(), c.format);
        EXPECT_EQ(readAt(b, 0, 0), c.read);
        b.lockBits(false);
        EXPECT_EQ(b.getBits(), nullptr);
        EXPECT_EQ(readAt(b, 5, 5), c.read);
        b.unlockBits();
    }
}

// A row is rounded up to whole 32-bit words: 33 one-bit pixels need 33 bits, hence two words or 8
// bytes. With alignRows it is rounded on to a multiple of 32 bytes, so 40 becomes 64 and a single
// 8-bit pixel takes 32. An unknown format such as 9 gets 0.
TEST(SBitmapCoreSetup, RowBytesOfEachFormat)
{
    struct Case {
        int32_t format, width;
        bool alignRows;
        int32_t rowBytes;
    };
    const Case cases[] = {
        { render::kBitmap1, 33, false, 8 }, { render::kBitmap1, 32, false, 4 }, { render::kBitmap2, 17, false, 8 },
        { render::kBitmap4, 9, false, 8 },  { render::kBitmap8, 5, false, 8 },  { render::kBitmap16, 3, false, 8 },
        { render::kBitmap32, 10, false, 40 }, { render::kBitmap32, 10, true, 64 }, { render::kBitmap8, 1, true, 32 },
        { render::kBitmapExternal, 7, false, 28 }, { 9, 10, false, 0 },
    };
    for (const Case& c : cases) {
        render::SBitmapCore b;
        b.setup(c.format, c.width, 2, nullptr, c.alignRows, false);
        EXPECT_EQ(b.rowBytes(), c.rowBytes) << c.format << " " << c.width;
    }
}

// Encodes the position in the colour, x in the blue byte and y in the green, so a read shows which
// coordinates reached the source. The count only records retain and release; the object lives on
// the test's stack and never deletes itself.
class FixedFrame final : public render::ExternalFrameSource {
public:
    void retain() override { ++references; }
    void release() override { --references; }
    uint32_t copyFrameRgb(int32_t x, int32_t y) override { return 0xff000000u | uint32_t(y) << 8 | uint32_t(x); }
    int references = 0;
};

// Each format, a 3 x 2 bitmap: the pixels written through the bits read back.
TEST(SBitmapCoreSetup, BitsPerPixel)
{
    // Numbers outside the known formats, 7 and -1 here, give 0 bits instead of failing.
    const std::pair<int32_t, int32_t> cases[] = { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 8 }, { 4, 16 }, { 5, 32 },
                                                  { 6, 32 }, { 7, 0 }, { -1, 0 } };
    for (auto [format, bits] : cases)
        EXPECT_EQ(render::bitsPerPixelOfFormat(format), bits) << format;
}

TEST(SBitmapCoreSetup, EachFormatReadsBackThePixelsWritten)
{
    const std::vector<uint32_t> palette = table({ 0xff0000ff, 0x80004000, 0xffffffff, 0x00000000, 0xff102030,
        0x40404040, 0xff00ff00, 0xffff0000, 0x10101010, 0x20202020, 0x30303030, 0x40000040, 0x50005000,
        0x60600000, 0x70707070, 0xfffefdfc });
    // Palette indices of the six pixels, row by row.
    const uint8_t indices[6] = { 1, 0, 1, 0, 0, 1 };
    const uint8_t indices2[6] = { 3, 1, 2, 0, 2, 1 };
    const uint8_t indices4[6] = { 15, 4, 9, 0, 12, 7 };
    const uint8_t indices8[6] = { 15, 4, 9, 0, 12, 7 };

    // Four bytes hold a full row of three pixels in every palette format: even at 8 bits, 24 bits
    // round up to one 32-bit word.
    struct Row {
        uint8_t bytes[4];
    };
    struct Case {
        int32_t format;
        Row rows[2];              // the bits as stored
        const uint8_t* indices;   // palette formats
        render::PixelSample direct[6];    // other formats
    };
    const Case cases[] = {
        // 1 bit: 1 0 1 / 0 0 1, most significant bit first.
        { render::kBitmap1, { { { 0xa0 } }, { { 0x20 } } }, indices, {} },
        // 2 bits: 3 1 2 / 0 2 1.
        { render::kBitmap2, { { { 0xd8 } }, { { 0x24 } } }, indices2, {} },
        // 4 bits: 15 4 9 / 0 12 7, high nibble first.
        { render::kBitmap4, { { { 0xf4, 0x90 } }, { { 0x0c, 0x70 } } }, indices4, {} },
        { render::kBitmap8, { { { 15, 4, 9 } }, { { 0, 12, 7 } } }, indices8, {} },
        // 5-5-5 words, little-endian: white, red 1, green 31 / blue 2, 0, bit 15 only.
        { render::kBitmap16, { { { 0xff, 0x7f, 0x00, 0x04 } }, { { 0x00, 0x00, 0x00, 0x00 } } }, nullptr,
          { { 255, 255, 255, 255 }, { 0, 0, 15, 255 }, {}, {}, {}, {} } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        render::SBitmapCore b;
        ASSERT_TRUE(b.setup(c.format, 3, 2, palette.data(), false, false));
        b.lockBits(true);
        uint8_t* bits = b.getBits();
        ASSERT_NE(bits, nullptr);
        memcpy(bits, c.rows[0].bytes, 4);
        memcpy(bits + b.rowBytes(), c.rows[1].bytes, 4);
        // Three 16-bit pixels take 6 bytes, more than a Row holds, so this format writes all six
        // words again, pixel by pixel.
        if (c.format == render::kBitmap16) {
            // Row 0 pixel 2: green 31; row 1: blue 2, zero, bit 15 alone.
            const uint16_t words[6] = { 0x7fff, 0x0400, 0x03e0, 0x0002, 0x0000, 0x8000 };
            for (int i = 0; i < 6; ++i)
                memcpy(bits + (i / 3) * b.rowBytes() + (i % 3) * 2, &words[i], 2);
            // Five-bit channels widen to v * 8 + 7, so 1 gives 15, 2 gives 23 and 31 gives 255,
            // except that 0 stays 0. Bit 15 is ignored: 0x8000 reads as opaque black.
            const render::PixelSample expected[6] = { { 255, 255, 255, 255 }, { 0, 0, 15, 255 }, { 0, 255, 0, 255 },
                                              { 23, 0, 0, 255 },     { 0, 0, 0, 255 },  { 0, 0, 0, 255 } };
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(readAt(b, i % 3, i / 3), expected[i]) << i;
        } else {
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(readAt(b, i % 3, i / 3), render::sampleOfArgb(palette[1 + c.indices[i]])) << i;
        }
        b.unlockBits();
    }

    render::SBitmapCore argb;
    ASSERT_TRUE(argb.setup(render::kBitmap32, 3, 2, nullptr, false, false));
    argb.lockBits(true);
    const uint32_t words[6] = { 0xff112233, 0x80402010, 0x00000000, 0x01010101, 0xfffefdfc, 0x7f7f007f };
    for (int i = 0; i < 6; ++i)
        memcpy(argb.getBits() + (i / 3) * argb.rowBytes() + (i % 3) * 4, &words[i], 4);
    // The 32-bit format returns its bytes unchanged, with blue in the lowest byte of the word and
    // alpha in the highest.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readAt(argb, i % 3, i / 3), (render::PixelSample { uint16_t(words[i] & 0xff), uint16_t((words[i] >> 8) & 0xff),
                                                   uint16_t((words[i] >> 16) & 0xff), uint16_t(words[i] >> 24) }));
    argb.unlockBits();

    render::SBitmapCore external;
    FixedFrame frame;
    // An external bitmap sets up successfully without bits of its own; its pixels are fetched from
    // the source on each read, so no lock is taken here.
    EXPECT_TRUE(external.setup(render::kBitmapExternal, 3, 2, nullptr, false, false));
    EXPECT_FALSE(external.hasBits());
    EXPECT_EQ(readAt(external, 2, 1), kClear);   // no source yet
    external.setExternalSource(&frame);
    EXPECT_EQ(frame.references, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readAt(external, i % 3, i / 3), render::sampleOfArgb(0xff000000u | uint32_t(i / 3) << 8 | uint32_t(i % 3)));
    EXPECT_EQ(readAt(external, 9, -4), render::sampleOfArgb(0xff000002u));   // clamped to (2, 0)
    // Freeing also drops the reference that setExternalSource took, which must happen before frame
    // goes out of scope.
    external.freeBits(false);
    EXPECT_EQ(frame.references, 0);
}

TEST(SBitmapCoreReaders, ClampToEdgesAndTreatMissingEntriesAsTransparent)
{
    render::SBitmapCore b;
    const std::vector<uint32_t> two = table({ 0xff0000ff, 0xff00ff00 });
    ASSERT_TRUE(b.setup(render::kBitmap8, 4, 3, two.data(), false, false));
    b.lockBits(true);
    uint8_t* bits = b.getBits();
    bits[0] = 1;                      // (0, 0)
    bits[3] = 0;                      // (3, 0)
    bits[2 * b.rowBytes() + 3] = 7;   // (3, 2): past the table's two entries
    struct Case {
        int32_t x, y;
        render::PixelSample expected;
    };
    // Coordinates clamp to the nearest edge pixel before the lookup: (6, 0) reads (3, 0), and
    // (100, 100) reads (3, 2), whose index 7 has no entry. (1, 1) was never written and reads
    // entry 0, so setup has to hand out zeroed bits.
    const Case cases[] = {
        { -5, 0, render::sampleOfArgb(0xff00ff00) }, { 0, -9, render::sampleOfArgb(0xff00ff00) }, { 3 + 3, 0, render::sampleOfArgb(0xff0000ff) },
        { 3, 2, kClear }, { 100, 100, kClear }, { 1, 1, render::sampleOfArgb(0xff0000ff) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAt(b, c.x, c.y), c.expected) << c.x << "," << c.y;
    // Both table entries are opaque, so the answer is false even though the pixel at (3, 2) reads
    // as clear: the pixels are not consulted.
    EXPECT_FALSE(b.hasAlpha());
    b.unlockBits();
    // Unlocked, a reader has no pixels to address.
    EXPECT_EQ(readAt(b, 0, 0), kClear);

    render::SBitmapCore oneBit;
    const std::vector<uint32_t> mono = table({ 0xff000000, 0x80808080 });
    ASSERT_TRUE(oneBit.setup(render::kBitmap1, 33, 1, mono.data(), false, false));
    // True before any pixel uses the half-transparent second entry; its presence in the table is
    // enough.
    EXPECT_TRUE(oneBit.hasAlpha());
    oneBit.lockBits(true);
    oneBit.getBits()[1] = 0x80;   // pixel 8 is bit 7 of the second byte
    // Pixels 7 and 9 are the neighbouring bits, the last of byte 0 and the second of byte 1.
    // Checking them as well catches a wrong bit order or an offset by one.
    EXPECT_EQ(readAt(oneBit, 8, 0), render::sampleOfArgb(0x80808080));
    EXPECT_EQ(readAt(oneBit, 7, 0), render::sampleOfArgb(0xff000000));
    EXPECT_EQ(readAt(oneBit, 9, 0), render::sampleOfArgb(0xff000000));
    oneBit.unlockBits();
}

// The border result and the flag saying that it is current are separate. Locking for writing
// clears only the flag, so readers go on treating edge pixels as clear until
// checkTransparentBorder runs again.
TEST(SBitmapCoreReaders, TransparentBorderHoldsUntilCheckedAgain)
{
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 4, 4, nullptr, false, false));
    b.lockBits(true);
    // Usable only while b is locked, since getBits returns null otherwise.
    auto put = [&](int x, int y, uint32_t v) { memcpy(b.getBits() + y * b.rowBytes() + x * 4, &v, 4); };
    put(1, 1, 0xff0000ff);
    put(2, 2, 0xff00ff00);
    b.unlockBits();
    b.checkTransparentBorder();
    EXPECT_TRUE(b.borderChecked());
    EXPECT_TRUE(b.transparentBorder());

    b.lockBits(true);   // clears borderChecked
    // x = 3 is the last column, so this write makes the stored border opaque while the earlier
    // result still says transparent.
    put(3, 2, 0xffffffff);
    EXPECT_FALSE(b.borderChecked());
    EXPECT_EQ(readAt(b, 3, 2), kClear);   // still taken as transparent
    EXPECT_EQ(readAt(b, 2, 2), render::sampleOfArgb(0xff00ff00));
    b.unlockBits();
    b.checkTransparentBorder();
    EXPECT_FALSE(b.transparentBorder());
    b.lockBits(false);
    EXPECT_EQ(readAt(b, 3, 2), render::sampleOfArgb(0xffffffff));
    b.unlockBits();

    // Too many pixels to examine: never transparent.
    render::SBitmapCore big;
    // 513 * 512 is 262656 pixels, just over 512 * 512. Nothing is drawn, so a check that ran would
    // find a clear border; the false below comes from the size alone.
    ASSERT_TRUE(big.setup(render::kBitmap32, 513, 512, nullptr, false, false));
    big.checkTransparentBorder();
    EXPECT_FALSE(big.transparentBorder());
    EXPECT_FALSE(big.borderChecked());
}

// Read and write locks share one count, and the bits must stay at the same address until the last
// unlock, because an outer holder may have kept the pointer.
TEST(SBitmapCoreLocking, CountsNestAndUnlockedBitmapsHandOutNothing)
{
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 2, 2, nullptr, false, false));
    EXPECT_EQ(b.getBits(), nullptr);
    b.lockBits(false);
    uint8_t* bits = b.getBits();
    EXPECT_NE(bits, nullptr);
    b.lockBits(true);
    EXPECT_EQ(b.lockCount(), 2);
    EXPECT_EQ(b.getBits(), bits);
    b.unlockBits();
    EXPECT_EQ(b.getBits(), bits);
    b.unlockBits();
    EXPECT_EQ(b.lockCount(), 0);
    EXPECT_EQ(b.getBits(), nullptr);
    b.unlockBits();   // unmatched: ignored
    EXPECT_EQ(b.lockCount(), 0);
    // Pins are counted apart from locks: two pins and one unpin leave 1, although the lock count
    // is 0.
    b.pin();
    b.pin();
    b.unpin();
    EXPECT_EQ(b.pinCount(), 1);
}

// A free requested during a background decode is only remembered, since the decoder may be writing
// to the bits; endBackgroundDecode carries it out. After that rowBytes is 0, so it cannot serve as
// a stride until the next setup.
TEST(SBitmapCoreFreeing, FreeDuringDecodeWaitsForItsEnd)
{
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 2, 2, nullptr, false, false));
    b.beginBackgroundDecode();
    b.freeBits(false);
    EXPECT_TRUE(b.hasBits());
    b.endBackgroundDecode();
    EXPECT_FALSE(b.hasBits());
    EXPECT_EQ(b.width(), 2);   // size and format survive a free
    EXPECT_EQ(b.rowBytes(), 0);

    // A decode that sets the bitmap up again keeps what it made.
    ASSERT_TRUE(b.setup(render::kBitmap32, 2, 2, nullptr, false, false));
    b.beginBackgroundDecode();
    // The new setup replaces bits in the middle of a decode. The end of the decode must not take
    // that replacement for a pending free, or the 8-byte rows just made would be lost.
    ASSERT_TRUE(b.setup(render::kBitmap8, 5, 3, nullptr, false, false));
    b.endBackgroundDecode();
    EXPECT_TRUE(b.hasBits());
    EXPECT_EQ(b.rowBytes(), 8);
}

TEST(SBitmapCoreHandle, LastHolderDecidesTheBitmapsLife)
{
    // From two references to one, a removed character's bitmap frees its bits.
    auto* b = new render::SBitmapCore;
    ASSERT_TRUE(b->setup(render::kBitmap32, 2, 2, nullptr, false, false));
    // The first handle starts at two references, one for the bitmap and one for the caller. Asking
    // again returns the same handle and adds a third.
    render::SBitmapCoreHandle* h = b->acquireHandle();
    EXPECT_EQ(h->references, 2);
    EXPECT_EQ(b->acquireHandle(), h);
    render::SBitmapCoreHandle::release(h, false);   // 3 -> 2
    EXPECT_TRUE(b->hasBits());
    b->markReleaseWhenUnused();
    render::SBitmapCoreHandle::release(h, false);   // 2 -> 1
    EXPECT_FALSE(b->hasBits());
    EXPECT_EQ(h->bitmap, b);
    // The owner lets go instead of deleting: the bitmap dies with the handle.
    render::SBitmapCoreHandle::release(h, false);

    // A bitmap deleted while held: the holder keeps a handle with no bitmap.
    auto* c = new render::SBitmapCore;
    render::SBitmapCoreHandle* held = c->acquireHandle();
    // The destructor clears the handle's pointer and gives up the bitmap's own reference, which
    // leaves only the caller's. Holders must therefore check bitmap for null before using it.
    delete c;
    EXPECT_EQ(held->bitmap, nullptr);
    EXPECT_EQ(held->references, 1);
    render::SBitmapCoreHandle::release(held, false);
}

// Bits built on demand: a builder that succeeds only while the cache holds
// at most 'budget' bytes.
TEST(SBitmapCoreRequireBits, PurgesTheCacheOnceAndRetries)
{
    struct Case {
        uint32_t budget;
        int expectedBuilds;
        bool built;
        bool otherPurged;
    };
    // The other bitmap takes 64 bytes, this one 16.
    const Case cases[] = {
        { 100, 1, true, false },   // room at once
        { 40, 2, true, true },     // room after the purge
        { 8, 2, false, true },     // no room even then: no third try
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        // Declared ahead of both bitmaps so that it is destroyed after them; their items were
        // given its address.
        render::BitmapCache cache(4);
        // Attaching after a successful setup is what makes the cache count the bytes, here 4 * 4 *
        // 4 = 64.
        FunctionBuilder plain([](render::SBitmapCore& b) {
            if (b.setup(render::kBitmap32, 4, 4, nullptr, false, false))
                b.cacheItem()->attach();
        });
        render::SBitmapCore other;
        other.setCacheItem(new render::BitmapCharacterItem(&cache, &other, &plain));
        other.requireBits();
        ASSERT_EQ(cache.totalBytes(), 64u);

        render::SBitmapCore b;
        // With the other bitmap cached, the first try sees 64 + 16 = 80: within a budget of 100,
        // but over 40 and 8. After the purge it sees 0 + 16 = 16, which fits 40 but still not 8.
        FunctionBuilder limited([&](render::SBitmapCore& bitmap) {
            if (cache.totalBytes() + 16 > c.budget)
                return;
            if (bitmap.setup(render::kBitmap32, 2, 2, nullptr, false, false))
                bitmap.cacheItem()->attach();
        });
        b.setCacheItem(new render::BitmapCharacterItem(&cache, &b, &limited));
        // Leaves the size and format known but no bits, so the lockBits below has to go to the
        // builder.
        b.setup(render::kBitmap32, 2, 2, nullptr, false, false);   // described, then purged
        b.freeBits(false);
        b.lockBits(false);
        EXPECT_EQ(limited.builds, c.expectedBuilds);
        EXPECT_EQ(b.getBits() != nullptr, c.built);
        EXPECT_EQ(other.hasBits(), !c.otherPurged);
        EXPECT_EQ(cache.totalBytes(), (c.built ? 16u : 0u) + (c.otherPurged ? 0u : 64u));
        b.unlockBits();
    }
}

TEST(SBitmapCoreRequireBits, WaitsForAPendingBackgroundDecode)
{
    render::BitmapCache cache(4);
    render::SBitmapCore b;
    // Builds nothing, so any bits found at the end must come from the decoder thread.
    FunctionBuilder never([](render::SBitmapCore&) { });
    b.setCacheItem(new render::BitmapCharacterItem(&cache, &b, &never));
    b.setup(render::kBitmap32, 2, 2, nullptr, false, false);
    b.freeBits(false);
    // Set before the thread starts; otherwise lockBits could run first, see no decode on its way
    // and return without bits.
    b.setDecodePending(true);
    std::thread decoder([&] {
        // The delay lets lockBits get through both builder calls, the first and the one after the
        // purge, before pixels exist. That is why builds is expected to be 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        b.beginBackgroundDecode();
        b.setup(render::kBitmap32, 2, 2, nullptr, false, false);
        b.endBackgroundDecode();
    });
    b.lockBits(false);
    // The thread captures b by reference, so it must have finished before b is examined further or
    // goes out of scope.
    decoder.join();
    EXPECT_NE(b.getBits(), nullptr);
    EXPECT_EQ(never.builds, 2);
    b.unlockBits();
}

} // namespace
} // namespace coreplayer::test
