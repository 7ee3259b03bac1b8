/*
 * Pins the text, length and capacity of a growable byte string that keeps a null state apart from
 * the empty text. Capacity counts the terminator, so the tests follow it through assignment, which
 * reuses a large enough block, and through appending, which leaves room to grow. Formatting and
 * number output build on the same text, and the later tests cover cutting, encoding, comparison
 * and single-character access.
 */
#include "base/text/strings/ZolvoString.h"

#include "base/vmpi/VMPIAlloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

using base::ZolvoString;

TEST(ZolvoString, AssignCountsBytesBeforeTheFirstZero)
{
    ZolvoString s;
    s.assign("xyz", 2);
    EXPECT_STREQ(s.c_str(), "xy");
    EXPECT_EQ(s.length(), 2);

    const char bytes[] = { 'x', 0, 'y' };
    // The count is an upper limit: the zero at index 1 ends the text first, so the length is 1
    // although 5 was passed.
    s.assign(bytes, 5);
    EXPECT_STREQ(s.c_str(), "x");
    EXPECT_EQ(s.length(), 1);

    for (const char* empty : { static_cast<const char*>(nullptr), "" }) {
        ZolvoString e;
        // A count of -1 means up to the terminator. Null input also becomes the shared empty text
        // with capacity 1, not the null state.
        e.assign(empty, -1);
        EXPECT_TRUE(e.isSharedEmpty());
        EXPECT_EQ(e.capacity(), 1);
        EXPECT_EQ(e.length(), 0);
    }
}

TEST(ZolvoString, AssignReusesALargeEnoughBlock)
{
    ZolvoString s("hello world");
    const char* block = s.c_str();
    s = "hi";
    EXPECT_EQ(s.c_str(), block);
    // "hello world" needs 11 bytes plus the terminator, and the shorter text keeps that block.
    EXPECT_EQ(s.capacity(), 12);
    EXPECT_STREQ(s.c_str(), "hi");

    s = "a longer text than before";
    // Assignment grows to the exact size, 25 characters plus the terminator, with no slack as
    // appending would leave.
    EXPECT_EQ(s.capacity(), 26);
    EXPECT_STREQ(s.c_str(), "a longer text than before");
}

TEST(ZolvoString, CopyAndClear)
{
    ZolvoString a("abc");
    ZolvoString b(a);
    EXPECT_NE(b.c_str(), a.c_str());
    EXPECT_TRUE(b.equals(a));
    b = b;   // self-assignment keeps the text
    EXPECT_STREQ(b.c_str(), "abc");

    ZolvoString null;
    // Copying a null string gives up the old text and leaves the null state with capacity 0, not
    // an empty text.
    b = null;
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(b.capacity(), 0);

    a.clear();
    EXPECT_TRUE(a.isNull());

    ZolvoString sized(16);
    // The constructor argument is the block size with the terminator included; zero gives the null
    // state.
    EXPECT_EQ(sized.capacity(), 16);
    EXPECT_STREQ(sized.c_str(), "");
    EXPECT_TRUE(ZolvoString(0).isNull());
}

TEST(ZolvoString, GrowthFollowsTheAppendRule)
{
    ZolvoString one;
    one.appendChar('a');
    EXPECT_EQ(one.capacity(), 257);

    ZolvoString ten;
    ten.appendN("0123456789", 10);
    // The new block holds the resulting length, the terminator and 256 bytes of slack: 10 + 1 +
    // 256.
    EXPECT_EQ(ten.capacity(), 267);

    // appendChar fills the block to the last byte; appendN keeps one spare.
    ZolvoString small(3);
    small.appendChar('a');
    small.appendChar('b');
    // Two characters and the terminator fill the three bytes exactly, so nothing grows.
    EXPECT_EQ(small.capacity(), 3);
    ZolvoString spare(3);
    spare.appendN("ab", 2);
    // The same text through appendN would leave no spare byte, so the block grows to 2 + 1 + 256.
    EXPECT_EQ(spare.capacity(), 2 + 257);

    // From a capacity of 1024 on, growth is half the capacity.
    ZolvoString big(1024);
    // 1022 characters, the terminator and the spare byte add up to exactly 1024, the largest text
    // that fits without growth.
    big.appendN(std::string(1022, 'x').c_str(), -1);
    EXPECT_EQ(big.capacity(), 1024);
    big.appendN("yz", 2);
    // The new length is 1024; one byte for the terminator and half the old capacity give 1024 + 1
    // + 512 = 1537.
    EXPECT_EQ(big.capacity(), 1024 + 1 + 1024 / 2);
    EXPECT_EQ(big.length(), 1024);
    big.appendChar('!');
    EXPECT_EQ(big.capacity(), 1537);
    big.appendN(std::string(511, 'q').c_str(), -1);
    // The length goes from 1025 to 1536. With terminator and spare that needs 1538 bytes, one more
    // than the block has, so it grows to 1536 + 1 + 768 = 2305.
    EXPECT_EQ(big.capacity(), 1536 + 1 + 1537 / 2);
    EXPECT_EQ(big.c_str()[big.length()], 0);
    // Text written before the last growth must have moved along: index 1023 holds the 'z' appended
    // earlier.
    EXPECT_EQ(big.c_str()[1023], 'z');
}

TEST(ZolvoString, AppendText)
{
    ZolvoString s;
    // Appending null does nothing and does not even turn the null state into an empty text.
    s.append(nullptr);
    s.appendN(nullptr, 3);
    EXPECT_TRUE(s.isNull());
    s.append("ab");
    s.appendN("cdef", 2);
    s.appendN("g", 10);
    s.append3Chars("January");
    s.append3Chars("Ma");   // stops at the terminator
    EXPECT_STREQ(s.c_str(), "abcdgJanMa");
    EXPECT_EQ(s.length(), 10);
}

TEST(ZolvoString, AppendInt)
{
    struct Case { int32_t value; int radix; const char* text; };
    // A minus sign appears in radix 10; in the other radixes shown a negative value is written as
    // its unsigned 32-bit pattern, so -255 becomes ffffff01. A radix outside 2 to 36 appends
    // nothing. INT_MIN matters because its magnitude does not fit in int32_t.
    const Case cases[] = {
        { INT_MIN, 10, "-2147483648" }, { -255, 16, "ffffff01" }, { -12, 10, "-12" }, { 0, 10, "0" },
        { 0, 2, "0" }, { 5, 2, "101" }, { 35, 36, "z" }, { INT_MAX, 10, "2147483647" },
        { -1, 2, "11111111111111111111111111111111" }, { 7, 1, "" }, { 7, 37, "" }, { 7, -10, "" },
    };
    for (auto c : cases) {
        ZolvoString s("=");
        s.appendInt(c.value, c.radix);
        EXPECT_EQ(std::string(s.c_str()), std::string("=") + c.text) << c.value << " radix " << c.radix;
    }

    ZolvoString padded;
    padded.appendIntPadded(7, 3);
    // The width is a minimum: 1234 is not cut to two digits.
    padded.appendIntPadded(1234, 2);
    EXPECT_STREQ(padded.c_str(), "0071234");
}

TEST(ZolvoString, Format)
{
    ZolvoString s;
    s.format("%2:%2", 7, 45);
    EXPECT_STREQ(s.c_str(), "07:45");
    // %b reads an int and writes 'f' for zero or 't' otherwise; %c takes a character code.
    s.format("%b%c%%", 0, 65);
    EXPECT_STREQ(s.c_str(), "fA%");
    // An unknown letter is dropped together with its percent sign, and the text after it goes on.
    s.format("x%qy");
    EXPECT_STREQ(s.c_str(), "xy");
    s.format("%d/%x/%p", -12, 255, 4096);
    EXPECT_STREQ(s.c_str(), "-12/ff/0x1000");
    // The digit decides the argument type: %2 reads an int and pads it with zeros, but %3 reads a
    // text and writes its first three characters. Passing the wrong type would misread the
    // argument list. A null text for %s writes nothing.
    s.format("[%s|%s|%3]", "abc", static_cast<const char*>(nullptr), "Wednesday");
    EXPECT_STREQ(s.c_str(), "[abc||Wed]");
    s.format("%b%d%", 7, 3);   // a '%' at the end ends the format
    EXPECT_STREQ(s.c_str(), "t3");

    s = "at ";
    s.formatAppend("%d", 5);
    EXPECT_STREQ(s.c_str(), "at 5");
    // format replaces the old text, so a null format leaves the null state.
    s.format(nullptr);
    EXPECT_TRUE(s.isNull());
}

TEST(ZolvoString, URLEncodedCopy)
{
    struct Case { const char* in; int mode; const char* out; };
    // Both modes escape bytes above 0x7F. Mode 1 also escapes the space, '/' and '_', but leaves
    // '-' and '.' as they are.
    const Case cases[] = {
        { "\xC3\xA9-x", 1, "%C3%A9-x" }, { "x y", 0, "x y" }, { "a b/c.d_e", 1, "a%20b%2Fc.d%5Fe" },
        { "\xF0\x9F\x98\x80!", 0, "%F0%9F%98%80!" },
        { "x\xE2\x82", 0, "x%E2%82" },   // a sequence cut short by the terminator
        { "\xA9z", 1, "%A9z" },           // a stray continuation byte is a single byte
    };
    for (auto c : cases) {
        char* encoded = ZolvoString(c.in).urlEncodedCopy(c.mode);
        EXPECT_STREQ(encoded, c.out) << c.in;
        // The block outlives the temporary string it came from and belongs to the caller.
        VMPI_free(encoded);
    }
    // Empty and null strings both give null, so a caller must not take null for a failed
    // allocation alone.
    EXPECT_EQ(ZolvoString("").urlEncodedCopy(1), nullptr);
    EXPECT_EQ(ZolvoString().urlEncodedCopy(0), nullptr);
}

TEST(ZolvoString, SetHex)
{
    const uint8_t bytes[] = { 0x00, 0xAB, 0x7F, 0x10 };
    ZolvoString s("old");
    s.setHex(bytes, 4);
    EXPECT_STREQ(s.c_str(), "00ab7f10");
}

TEST(ZolvoString, TruncateAndCase)
{
    ZolvoString s("hello");
    int32_t capacity = s.capacity();
    s.truncate(2);
    EXPECT_STREQ(s.c_str(), "he");
    EXPECT_EQ(s.capacity(), capacity);
    s.truncate(-1);   // unsigned comparison: far past the end
    // 5 was a valid length before the first cut; now it lies past the end and must not bring the
    // old bytes back.
    s.truncate(5);
    EXPECT_STREQ(s.c_str(), "he");

    // E9 and C9 are a letter pair in Latin-1; they stay as they are because ASCII letters alone
    // change case.
    ZolvoString mixed("abZ\xE9\xC9-1");
    mixed.toUpperCase();
    EXPECT_STREQ(mixed.c_str(), "ABZ\xE9\xC9-1");
    mixed.toLowerCase();
    EXPECT_STREQ(mixed.c_str(), "abz\xE9\xC9-1");

    ZolvoString null;
    null.toUpperCase();
    EXPECT_TRUE(null.isNull());
}

TEST(ZolvoString, Substring)
{
    ZolvoString hello("hello");
    struct Case { int first, last; const char* text; };   // null text: null state
    // Both ends are inclusive, and a last index of -1 means the final character. Reversed or
    // out-of-range ends give the null state and are not clamped: for "hello", 0 to 4 is the whole
    // text but 0 to 5 is null.
    const Case cases[] = {
        { 1, -1, "ello" }, { 0, 4, "hello" }, { 2, 2, "l" }, { 3, 1, nullptr }, { -1, 2, nullptr },
        { 5, -1, nullptr }, { 0, 5, nullptr },
    };
    for (auto c : cases) {
        ZolvoString part = ZolvoString::substring(hello, c.first, c.last);
        if (c.text)
            EXPECT_STREQ(part.c_str(), c.text) << c.first << ".." << c.last;
        else
            EXPECT_TRUE(part.isNull()) << c.first << ".." << c.last;
    }
    EXPECT_TRUE(ZolvoString::substring(ZolvoString(), 0, -1).isNull());
}

TEST(ZolvoString, CharAtAsNumber)
{
    ZolvoString s("A\xC3");
    EXPECT_EQ(s.charAtAsNumber(0), 65.0);
    // C3 is 195 unsigned, and 195 - 256 = -61. Index 2 is the terminator and counts as outside,
    // hence NaN.
    EXPECT_EQ(s.charAtAsNumber(1), -61.0);   // bytes are signed
    EXPECT_TRUE(std::isnan(s.charAtAsNumber(2)));
    EXPECT_TRUE(std::isnan(s.charAtAsNumber(-1)));
}

TEST(ZolvoString, EqualityAndOrder)
{
    ZolvoString null;
    ZolvoString empty("");
    ZolvoString a("a");
    ZolvoString b("b");

    EXPECT_FALSE(null.equals(empty));
    EXPECT_TRUE(null.equals(ZolvoString()));
    EXPECT_TRUE(a.equals(ZolvoString("a")));
    EXPECT_FALSE(a.equals(b));

    EXPECT_TRUE(null.equalsCString(nullptr));
    EXPECT_FALSE(null.equalsCString(""));
    EXPECT_TRUE(a.equalsCString("a"));
    EXPECT_FALSE(a.equalsCString(nullptr));

    // Null and empty order as equivalent although equals() tells them apart, so code that sorts or
    // searches with lessThan treats them as the same key.
    EXPECT_FALSE(null.lessThan(empty));
    EXPECT_FALSE(empty.lessThan(null));
    EXPECT_TRUE(null.lessThan(a));
    EXPECT_FALSE(a.lessThan(null));
    EXPECT_TRUE(a.lessThan(b));
    EXPECT_FALSE(b.lessThan(a));
    EXPECT_FALSE(a.lessThan(a));
}
