/*
 * Checks the conversions between UTF-8 and UTF-16 and the single-character encoder and decoder
 * beneath the same header, using tables of hex byte strings and one walk over every code point.
 * The string converters are called twice: with a null output they return the length needed, then
 * with a buffer of that length they must return the same number. A result of -1 means refused
 * input, an output that is too small or a length that does not fit, while the single-character
 * functions answer 0 for refusal. The tables also pin down what happens to malformed input, which
 * UTF-8 decoding either refuses (strict) or turns into units byte by byte (lenient).
 */
#include "vm/core/unicode/UtfConversion.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace qorex;

namespace {

using Units = std::vector<char16_t>;

// "C3 A9" -> the two bytes.
std::string bytesOf(const char* hex)
{
    std::string out;
    std::istringstream in(hex);
    unsigned value;
    // Extraction fails at the end of the text and ends the loop, so an empty string gives no bytes
    // at all. A "00" in the text becomes a real zero byte, since std::string keeps its own length.
    while (in >> std::hex >> value)
        out += static_cast<char>(value);
    return out;
}

std::string hexOf(const std::string& bytes)
{
    std::string out;
    char buffer[4];
    // The loop variable is unsigned so that a byte such as 0xC3 prints as C3; a signed char would
    // be widened to a negative int and print as FFFFFFC3. Four bytes of buffer hold the space, two
    // digits and the terminating zero.
    for (unsigned char b : bytes) {
        snprintf(buffer, sizeof buffer, "%s%02X", out.empty() ? "" : " ", b);
        out += buffer;
    }
    return out;
}

std::string toUtf8(const Units& units)
{
    int32_t size = static_cast<int32_t>(units.size());
    int32_t needed = convertUtf16ToUtf8(units.data(), size, nullptr, 0);
    // The measured length must not be negative here: -1 cast to size_t would ask for an enormous
    // string. Use this helper only for input whose length can be measured.
    std::string out(static_cast<size_t>(needed), '\0');
    EXPECT_EQ(convertUtf16ToUtf8(units.data(), size, out.data(), needed), needed);
    return out;
}

// The units, or {0xDEAD, 0xBEEF} standing for -1.
Units toUtf16(const std::string& bytes, bool strict)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    int32_t needed = convertUtf8ToUtf16(bytes.data(), size, nullptr, 0, strict);
    // Failure has to be caught before the cast below, and it is reported as a value so that a
    // table row can hold it like any other result.
    if (needed < 0)
        return { 0xDEAD, 0xBEEF };
    Units out(static_cast<size_t>(needed));
    EXPECT_EQ(convertUtf8ToUtf16(bytes.data(), size, out.data(), needed, strict), needed);
    return out;
}

// Must stay equal to what toUtf16 returns on failure. No row of the table expects these two units
// as a real result, so they cannot be confused with decoded text.
const Units kFailed = { 0xDEAD, 0xBEEF };

} // namespace

struct Utf16Case { Units units; const char* utf8; };
// A surrogate pair joins into one code point: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600, hence four bytes. A surrogate without its partner becomes U+FFFD, and scanning goes on
// with the very next unit. In the last row the first D800 is therefore replaced, while the second
// still pairs with DC00 to give U+10000.
const Utf16Case kUtf16Cases[] = {
    { {}, "" },
    { { 0x41 }, "41" },
    { { 0x00 }, "00" },
    { { 0xE9 }, "C3 A9" },
    { { 0x7FF }, "DF BF" },
    { { 0x800 }, "E0 A0 80" },
    { { 0x20AC }, "E2 82 AC" },
    { { 0xFFFF }, "EF BF BF" },
    { { 0xD83D, 0xDE00 }, "F0 9F 98 80" },
    { { 0xDBFF, 0xDFFF }, "F4 8F BF BF" },
    { { 0xDC00 }, "EF BF BD" },                       // lone low surrogate
    { { 0xD800 }, "EF BF BD" },                       // high surrogate as the last unit
    { { 0xD800, 0x41 }, "EF BF BD 41" },
    { { 0xDC00, 0xD800 }, "EF BF BD EF BF BD" },      // pair in the wrong order
    { { 0xD800, 0xD800, 0xDC00 }, "EF BF BD F0 90 80 80" },
};

TEST(ConvertUtf16ToUtf8, Vectors)
{
    for (const Utf16Case& c : kUtf16Cases) {
        std::string expected = bytesOf(c.utf8);
        int32_t size = static_cast<int32_t>(c.units.size());
        EXPECT_EQ(convertUtf16ToUtf8(c.units.data(), size, nullptr, 0), static_cast<int32_t>(expected.size())) << c.utf8;
        EXPECT_EQ(hexOf(toUtf8(c.units)), hexOf(expected));
        // One byte too few must give -1. For a one-byte result the capacity passed is 0 with a
        // non-null pointer, so it is the null pointer and not the zero capacity that asks for a
        // measurement. Empty results are skipped because their capacity would be negative.
        if (!expected.empty()) {
            std::string small(expected.size(), '\0');
            EXPECT_EQ(convertUtf16ToUtf8(c.units.data(), size, small.data(), static_cast<int32_t>(small.size()) - 1), -1)
                << c.utf8;
        }
    }
}

// With room for two bytes, the 'A' is written and one byte is left, too little for the three bytes
// of U+20AC. That character must not be started, so the second byte keeps its filler.
TEST(ConvertUtf16ToUtf8, TooSmallOutputKeepsWhatFitted)
{
    const char16_t units[] = { 0x41, 0x20AC };
    char out[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ(convertUtf16ToUtf8(units, 2, out, 2), -1);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[1], 'x');
    // A negative unit count is treated as empty input, not as an error.
    EXPECT_EQ(convertUtf16ToUtf8(units, -5, nullptr, 0), 0);
}

TEST(ConvertUtf16ToUtf8, NeededLengthAboveInt32IsRefused)
{
    // 0x2AAAAAAB units of U+4E00 need 3 bytes each: 1 more than INT32_MAX.
    // The units are one 1 MiB page of a memfd mapped over and over.
    constexpr size_t kChunk = 1 << 20;
    // 0x2AAAAAAB is 715827883, and three times that is 2147483649, past the int32_t maximum of
    // 2147483647. One unit fewer would need 2147483646 bytes and still fit, so this is the
    // smallest count of such units that has to be refused.
    constexpr size_t kUnits = 0x2AAAAAAB;
    // Rounds the size up to whole chunks, since the loop below maps whole chunks only: 1431655766
    // bytes become 1366 chunks.
    constexpr size_t kBytes = (kUnits * 2 + kChunk - 1) / kChunk * kChunk;
    int fd = memfd_create("utf16-units", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kChunk), 0);
    void* chunk = mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(chunk, MAP_FAILED);
    // The chunk is filled through a writable shared mapping, so the data lands in the memfd itself
    // and shows up in every later mapping of it.
    std::fill_n(static_cast<char16_t*>(chunk), kChunk / 2, u'\x4E00');
    munmap(chunk, kChunk);

    // Reserves the whole address range first, without access. MAP_FIXED replaces whatever is
    // mapped at its address, so the loop may only use it inside a range this test already owns.
    char* base = static_cast<char*>(mmap(nullptr, kBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    for (size_t offset = 0; offset < kBytes; offset += kChunk)
        ASSERT_NE(mmap(base + offset, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0), MAP_FAILED);
    // The mappings keep the memory alive after the descriptor is closed.
    close(fd);

    const char16_t* units = reinterpret_cast<const char16_t*>(base);
    EXPECT_EQ(convertUtf16ToUtf8(units, static_cast<int32_t>(kUnits), nullptr, 0), -1);
    munmap(base, kBytes);
}

struct Utf8Case { const char* utf8; Units strict; Units lenient; };
// In lenient mode a byte that starts no valid sequence becomes one unit of the same value, and
// decoding resumes at the next byte: C3 28 gives 0xC3 and then 0x28. For F8 90 80 80 the lead adds
// nothing and 0x90 adds 0x10 << 12, which is 0x10000, hence the pair D800 DC00. F4 90 80 80 would
// be 0x110000 and falls back to four single units.
const Utf8Case kUtf8Cases[] = {
    { "", {}, {} },
    { "41", { 0x41 }, { 0x41 } },
    { "C3 A9", { 0xE9 }, { 0xE9 } },
    { "C3 28", kFailed, { 0xC3, 0x28 } },             // missing continuation
    { "C3", kFailed, { 0xC3 } },                      // truncated
    { "C0 80", kFailed, { 0xC0, 0x80 } },             // overlong
    { "C1 BF", kFailed, { 0xC1, 0xBF } },
    { "E0 80 80", kFailed, { 0xE0, 0x80, 0x80 } },
    { "E0 9F BF", kFailed, { 0xE0, 0x9F, 0xBF } },
    { "E0 A0 80", { 0x800 }, { 0x800 } },
    { "E2 82 AC", { 0x20AC }, { 0x20AC } },
    { "E2 82", kFailed, { 0xE2, 0x82 } },
    { "ED A0 80", { 0xD800 }, { 0xD800 } },           // encoded surrogates pass through
    { "ED BF BF", { 0xDFFF }, { 0xDFFF } },
    { "EF BF BF", { 0xFFFF }, { 0xFFFF } },
    { "F0 9F 98 80", { 0xD83D, 0xDE00 }, { 0xD83D, 0xDE00 } },
    { "F0 90 80 80", { 0xD800, 0xDC00 }, { 0xD800, 0xDC00 } },
    { "F4 8F BF BF", { 0xDBFF, 0xDFFF }, { 0xDBFF, 0xDFFF } },
    { "F0 8F BF BF", kFailed, { 0xF0, 0x8F, 0xBF, 0xBF } },
    { "F0 9F 98", kFailed, { 0xF0, 0x9F, 0x98 } },
    { "F4 90 80 80", kFailed, { 0xF4, 0x90, 0x80, 0x80 } },   // above U+10FFFF
    { "F7 BF BF BF", kFailed, { 0xF7, 0xBF, 0xBF, 0xBF } },
    { "F8 90 80 80", kFailed, { 0xD800, 0xDC00 } },   // lenient: the lead's low 3 bits
    { "F8 88 80 80 80", kFailed, { 0xF8, 0x88, 0x80, 0x80, 0x80 } },
    { "FF", kFailed, { 0xFF } },
    { "80", kFailed, { 0x80 } },
    { "BF 41", kFailed, { 0xBF, 0x41 } },
    { "41 C3 A9 E2 82 AC F0 9F 98 80 00", { 0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0 },
      { 0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0 } },
};

TEST(ConvertUtf8ToUtf16, Vectors)
{
    for (const Utf8Case& c : kUtf8Cases) {
        std::string bytes = bytesOf(c.utf8);
        EXPECT_EQ(toUtf16(bytes, true), c.strict) << "strict " << c.utf8;
        EXPECT_EQ(toUtf16(bytes, false), c.lenient) << "lenient " << c.utf8;
        // The short buffer is tried in lenient mode because strict mode also answers -1 for
        // malformed bytes, which would hide whether the capacity was checked.
        if (!c.lenient.empty()) {
            Units small(c.lenient.size());
            EXPECT_EQ(convertUtf8ToUtf16(bytes.data(), static_cast<int32_t>(bytes.size()), small.data(),
                                         static_cast<int32_t>(small.size()) - 1, false), -1) << c.utf8;
        }
    }
}

// U+1F600 needs two units and there is room for one. The conversion must fail before it writes the
// high surrogate, so the filler stays.
TEST(ConvertUtf8ToUtf16, PairNeverWrittenHalf)
{
    std::string bytes = bytesOf("F0 9F 98 80");
    char16_t out[1] = { 0x1234 };
    EXPECT_EQ(convertUtf8ToUtf16(bytes.data(), 4, out, 1, true), -1);
    EXPECT_EQ(out[0], 0x1234);
}

TEST(UtfConversion, EveryCodePointRoundTrips)
{
    char encoded[6];
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        int32_t length = encodeUtf8Char(cp, encoded);
        ASSERT_EQ(length, cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4) << cp;
        // The start value lies above every code point of the loop, so a decoder that reported a
        // length but stored nothing would be noticed.
        uint32_t decoded = ~0u;
        ASSERT_EQ(decodeUtf8Char(encoded, length, &decoded, true), length) << cp;
        ASSERT_EQ(decoded, cp);

        // Surrogate code points take part up to here: their three bytes decode to a single unit.
        // Only the way back is skipped for them.
        char16_t units[2];
        ASSERT_EQ(convertUtf8ToUtf16(encoded, length, units, 2, true), cp < 0x10000 ? 1 : 2) << cp;
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;   // a lone surrogate unit encodes as U+FFFD
        char back[4];
        int32_t backLength = convertUtf16ToUtf8(units, cp < 0x10000 ? 1 : 2, back, 4);
        ASSERT_EQ(std::string(back, static_cast<size_t>(backLength)), std::string(encoded, static_cast<size_t>(length)))
            << cp;
    }
}

// A length of 0 means refused, and codePoint is then not compared. With allowLongForms off,
// sequences of four bytes or more are refused even when well formed; with it on, values above
// U+10FFFF are accepted too.
struct DecodeCase { const char* utf8; bool allowLongForms; int32_t length; uint32_t codePoint; };
// Each overlong row holds the largest value of the next shorter form: F8 87 BF BF BF would be
// 0x1FFFFF, which fits in four bytes. One step further, F8 88 80 80 80 is 0x200000 and needs all
// five.
constexpr DecodeCase kDecodeCases[] = {
    { "41", false, 1, 0x41 },
    { "C3 A9", false, 2, 0xE9 },
    { "E2 82 AC", false, 3, 0x20AC },
    { "ED A0 80", false, 3, 0xD800 },
    { "F0 9F 98 80", false, 0, 0 },
    { "F0 9F 98 80", true, 4, 0x1F600 },
    { "F4 90 80 80", true, 4, 0x110000 },
    { "F8 88 80 80 80", true, 5, 0x200000 },
    { "F8 88 80 80 80", false, 0, 0 },
    { "FC 84 80 80 80 80", true, 6, 0x4000000 },
    { "FD BF BF BF BF BF", true, 6, 0x7FFFFFFF },
    { "FE 84 80 80 80 80", true, 6, 0x4000000 },   // 0xFE and 0xFF lead like 0xFC and 0xFD
    { "80", true, 0, 0 },                 // continuation byte as lead
    { "C0 80", true, 0, 0 },              // overlong, every length
    { "E0 9F BF", true, 0, 0 },
    { "F0 8F BF BF", true, 0, 0 },
    { "F8 87 BF BF BF", true, 0, 0 },
    { "FC 83 BF BF BF BF", true, 0, 0 },
    { "E2 28 AC", true, 0, 0 },           // missing continuation
    { "E2 82", true, 0, 0 },              // longer than the count
    { "F8 88 80 80", true, 0, 0 },
    { "", true, 0, 0 },
};

TEST(DecodeUtf8Char, Vectors)
{
    for (const DecodeCase& c : kDecodeCases) {
        std::string bytes = bytesOf(c.utf8);
        // A filler that no row expects as its code point. When the decoder refuses, it must leave
        // the caller's variable as it was.
        uint32_t codePoint = 0xABCDEF;
        EXPECT_EQ(decodeUtf8Char(bytes.data(), static_cast<int32_t>(bytes.size()), &codePoint, c.allowLongForms), c.length)
            << c.utf8 << (c.allowLongForms ? " long" : "");
        EXPECT_EQ(codePoint, c.length ? c.codePoint : 0xABCDEF) << c.utf8;
    }
}

struct EncodeCase { uint32_t codePoint; const char* utf8; };
// The values sit on both sides of each length limit, for example 0x1FFFFF with four bytes and
// 0x200000 with five. From 0x80000000 on there is no encoding, and the result is empty.
constexpr EncodeCase kEncodeCases[] = {
    { 0, "00" }, { 0x7F, "7F" }, { 0x80, "C2 80" }, { 0x7FF, "DF BF" }, { 0x800, "E0 A0 80" },
    { 0xFFFF, "EF BF BF" }, { 0x10000, "F0 90 80 80" }, { 0x10FFFF, "F4 8F BF BF" },
    { 0x1FFFFF, "F7 BF BF BF" }, { 0x200000, "F8 88 80 80 80" }, { 0x3FFFFFF, "FB BF BF BF BF" },
    { 0x4000000, "FC 84 80 80 80 80" }, { 0x7FFFFFFF, "FD BF BF BF BF BF" },
    { 0x80000000, "" }, { 0xFFFFFFFF, "" },
};

TEST(EncodeUtf8Char, Vectors)
{
    for (const EncodeCase& c : kEncodeCases) {
        // Six bytes is the longest encoding, so the seventh is always a guard. The byte just after
        // the result must still be '@', and for a refused value that is the first one.
        char out[7] = { '@', '@', '@', '@', '@', '@', '@' };
        int32_t length = encodeUtf8Char(c.codePoint, out);
        EXPECT_EQ(hexOf(std::string(out, static_cast<size_t>(length))), hexOf(bytesOf(c.utf8))) << c.codePoint;
        EXPECT_EQ(out[length], '@');
    }
}
