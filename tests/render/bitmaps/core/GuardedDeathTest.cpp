// A flipped bit in a guarded field of a bitmap core, in the value or in its
// twin, ends the process at the next read, with the cookie 0 and with a
// random cookie.

#include "tests/render/bitmaps/core/BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/wait.h>

namespace coreplayer::test {
namespace {

// Each parameterised case builds a 3x2 bitmap, then in a child process flips one bit behind the
// guard's back and reads a pixel. The child has to die by a signal before it reaches _exit(0). The
// heap is created before any guarded value, because its cookie goes into the twin at each write.
// The last test checks the twin's formula directly, with no process ending.
enum class Field { Width, RowBytes, Bits, LockedBits };
enum class Word { Value, Twin };

struct Case {
    Field field;
    Word word;
    // Must lie below the width of the word: 0 to 31 for the integer fields, 0 to 63 for the
    // pointers, where bits 40 and 44 need a 64-bit build.
    int bit;
    bool randomCookie;
};

uint32_t randomCookie()
{
    std::random_device random;
    uint32_t cookie;
    // Zero is drawn again, since it is the other kind of case and would fail the cookie check at
    // the start of the test.
    do
        cookie = random();
    while (cookie == 0);
    return cookie;
}

void flip(render::SBitmapCore& bitmap, const Case& c)
{
    // Writes one raw word and leaves the other as it was, so the two stop matching. Shifting 1u
    // keeps bit 31 well defined.
    auto flipInt = [&](render::GuardedInt& g) {
        if (c.word == Word::Value)
            render::GuardedFieldAccess::value(g) ^= int32_t(1u << c.bit);
        else
            render::GuardedFieldAccess::twin(g) ^= 1u << c.bit;
    };
    auto flipPtr = [&](render::GuardedPtr<uint8_t>& g) {
        if (c.word == Word::Value)
            render::GuardedFieldAccess::value(g) = reinterpret_cast<uint8_t*>(
                reinterpret_cast<uintptr_t>(render::GuardedFieldAccess::value(g)) ^ (uintptr_t(1) << c.bit));
        else
            render::GuardedFieldAccess::twin(g) ^= uintptr_t(1) << c.bit;
    };
    switch (c.field) {
    case Field::Width: flipInt(render::SBitmapCoreTestAccess::width(bitmap)); break;
    case Field::RowBytes: flipInt(render::SBitmapCoreTestAccess::rowBytes(bitmap)); break;
    case Field::Bits: flipPtr(render::SBitmapCoreTestAccess::bits(bitmap)); break;
    case Field::LockedBits: flipPtr(render::SBitmapCoreTestAccess::lockedBits(bitmap)); break;
    }
}

// EXPECT_EXIT passes the raw wait status. Any signal is accepted; a normal exit, such as _exit(0)
// after an unnoticed flip, is not.
bool endedBySignal(int status)
{
    return WIFSIGNALED(status);
}

class GuardedFieldDeath : public ::testing::TestWithParam<Case> { };

TEST_P(GuardedFieldDeath, EndsTheProcessAtTheNextRead)
{
    // This style runs the test again from its start in the child, so a random cookie is drawn anew
    // there and the bitmap is rebuilt with it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case c = GetParam();
    HeapWithCookie heap(c.randomCookie ? randomCookie() : 0);
    ASSERT_EQ(render::guardCookie() != 0, c.randomCookie);
    render::SBitmapCore bitmap;
    ASSERT_TRUE(bitmap.setup(render::kBitmap32, 3, 2, nullptr, false, false));
    bitmap.lockBits(true);
    // Word 4 is pixel (1, 1) in rows of three words: 1 * 3 + 1.
    reinterpret_cast<uint32_t*>(bitmap.getBits())[4] = 0xff102030;

    // The pattern also requires that the child writes nothing to stderr.
    EXPECT_EXIT(
        {
            flip(bitmap, c);
            render::PixelSample s;
            bitmap.read(1, 1, s);
            _exit(0);
        },
        endedBySignal, "^$");

    // The parent's bitmap is intact.
    render::PixelSample s;
    bitmap.read(1, 1, s);
    EXPECT_EQ(s, (render::PixelSample { 0x30, 0x20, 0x10, 0xff }));
    bitmap.unlockBits();
}

// Each field is flipped once in its value and once in its twin, one of the two with cookie 0 and
// the other with a random one.
INSTANTIATE_TEST_SUITE_P(Fields, GuardedFieldDeath,
    ::testing::Values(Case { Field::Width, Word::Value, 0, false }, Case { Field::Width, Word::Twin, 31, true },
        Case { Field::RowBytes, Word::Value, 2, true }, Case { Field::RowBytes, Word::Twin, 0, false },
        Case { Field::Bits, Word::Value, 3, false }, Case { Field::Bits, Word::Twin, 44, true },
        Case { Field::LockedBits, Word::Value, 40, true }, Case { Field::LockedBits, Word::Twin, 4, false }));

TEST(GuardedValues, TwinFollowsTheCookieOfEachWrite)
{
    uint32_t cookie = randomCookie();
    HeapWithCookie heap(cookie);
    render::GuardedInt size(-7);
    EXPECT_EQ(render::GuardedFieldAccess::twin(size), uint32_t(-7) ^ cookie);
    EXPECT_EQ(size.get(), -7);
    int marker = 0;
    render::GuardedPtr<int> pointer;
    pointer.set(&marker);
    EXPECT_EQ(render::GuardedFieldAccess::twin(pointer), reinterpret_cast<uintptr_t>(&marker) ^ render::pointerCookie(cookie));
    EXPECT_EQ(pointer.get(), &marker);
    // The pointer cookie has to reach the upper 32 bits as well, or the high half of a pointer's
    // twin would equal the pointer's.
    EXPECT_NE(render::pointerCookie(cookie) >> 32, 0u);
}

} // namespace
} // namespace coreplayer::test
