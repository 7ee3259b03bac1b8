/*
 * Pins the conversions between UTF-8 and UTF-16, including their exact results for malformed input
 * and full buffers. Tables of hand-made cases run through the buffer functions by way of small
 * wrappers, and further tests cover counting mode, capacity limits and the allocating variants. A
 * final round trip compares both directions with random text produced by a Python script. Buffer
 * functions take explicit lengths and so carry embedded zeros; the allocating ones work on
 * zero-terminated text.
 */
#include "base/text/unicode/UnicodeConversion.h"

#include "base/vmpi/VMPIAlloc.h"
#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace base;

namespace {

// Lets unique_ptr release blocks that the allocating conversions took from the VMPI allocator,
// which must not go to delete.
struct VMPIDeleter {
    void operator()(void* p) const { VMPI_free(p); }
};
template<typename T> using VMPIPtr = std::unique_ptr<T, VMPIDeleter>;

using Units = std::vector<uint16_t>;

// Takes ints because values above 0x7F in braces would be a narrowing error where char is signed;
// zeros are kept as ordinary bytes.
std::string bytesOf(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// Reads up to the terminator, so the pointer must not be null and a text with an embedded zero
// would come back cut.
Units unitsOf(const uint16_t* p)
{
    Units u;
    while (*p)
        u.push_back(*p++);
    return u;
}

// One unit per byte is always enough, as even a four-byte sequence gives two units. The extra unit
// leaves room for a truncation mark and keeps the capacity above zero for empty input.
Units decodeAll(const std::string& bytes)
{
    Units out(bytes.size() + 1, 0xEEEE);
    size_t n = utf8ToUTF16Buffer(bytes.data(), bytes.size(), out.data(), out.size());
    out.resize(n);
    return out;
}

// Three bytes per unit is the worst case, since a surrogate pair takes four bytes for two units.
std::string encodeAll(const Units& units)
{
    std::string out(units.size() * 3 + 1, '\xEE');
    size_t n = utf16ToUTF8Buffer(units.data(), units.size(), out.data(), out.size());
    out.resize(n);
    return out;
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    Units units;   // as the buffer conversion reports them
};

// The decoded value decides, not the form, so overlong sequences are accepted: C1 81 is 1 * 64 + 1
// = 0x41. Surrogates and values above U+10FFFF become one U+FFFD for the whole sequence. A trail
// byte is not checked: C3 41 gives 0xC0 + (0x41 - 0x80) = 0x81, where masking would give 0xC1.
// Changing any of these results changes what existing texts decode to.
const DecodeCase kDecodeCases[] = {
    { "two-byte", bytesOf({ 0xC3, 0xA9 }), { 0x00E9 } },
    { "four-byte pair", bytesOf({ 0xF0, 0x9F, 0x98, 0x80 }), { 0xD83D, 0xDE00 } },
    { "highest code point", bytesOf({ 0xF4, 0x8F, 0xBF, 0xBF }), { 0xDBFF, 0xDFFF } },
    { "encoded surrogate", bytesOf({ 0xED, 0xA0, 0x80 }), { 0xFFFD } },
    { "above U+10FFFF", bytesOf({ 0xF4, 0x90, 0x80, 0x80 }), { 0xFFFD } },
    { "five-byte form", bytesOf({ 0xF8, 0x88, 0x80, 0x80, 0x80 }), { 0xFFFD } },
    { "six-byte overlong zero", bytesOf({ 0xFC, 0x80, 0x80, 0x80, 0x80, 0x80 }), { 0x0000 } },
    { "overlong zero", bytesOf({ 0xC0, 0x80 }), { 0x0000 } },
    { "overlong A", bytesOf({ 0xC1, 0x81 }), { 0x0041 } },
    { "three-byte overlong", bytesOf({ 0xE0, 0x81, 0x81, 0x42 }), { 0x0041, 0x0042 } },
    { "stray continuation", bytesOf({ 0xA9, 0x41 }), { 0x00A9, 0x0041 } },
    { "unchecked trail byte", bytesOf({ 0xC3, 0x41 }), { 0x0081 } },
    { "embedded zero", bytesOf({ 0x41, 0x00, 0x42 }), { 0x0041, 0x0000, 0x0042 } },
    // Cut short: the sequence is dropped and a zero unit marks the ending.
    { "truncated after ASCII", bytesOf({ 0x41, 0xC3 }), { 0x0041, 0x0000 } },
    { "truncated three-byte", bytesOf({ 0xE2, 0x82 }), { 0x0000 } },
    { "truncated four-byte", bytesOf({ 0x41, 0xF0, 0x9F, 0x98 }), { 0x0041, 0x0000 } },
};

TEST(UTF8ToUTF16, BufferDecodesTheTable)
{
    for (const auto& c : kDecodeCases)
        EXPECT_EQ(decodeAll(c.bytes), c.units) << c.what;
}

TEST(UTF8ToUTF16, CountingModeGivesUnitsOrZeroWhenTruncated)
{
    std::string pairAndA = bytesOf({ 0xF0, 0x9F, 0x98, 0x80, 0x41 });
    EXPECT_EQ(utf8ToUTF16Buffer(pairAndA.data(), pairAndA.size(), nullptr, 0), 3u);
    std::string truncated = bytesOf({ 0x41, 0xE2, 0x82 });
    // The complete 'A' does not count either: a truncated ending makes the whole count 0, whereas
    // with a buffer the units before it are kept.
    EXPECT_EQ(utf8ToUTF16Buffer(truncated.data(), truncated.size(), nullptr, 0), 0u);
    EXPECT_EQ(utf8ToUTF16Buffer(nullptr, 5, nullptr, 0), 0u);
    EXPECT_EQ(utf8ToUTF16Buffer("abc", 0, nullptr, 0), 0u);
}

TEST(UTF8ToUTF16, FullBufferFailsAndClearsTheFirstUnit)
{
    struct Case { const char* what; std::string bytes; size_t capacity; };
    // In the second case the 'a' leaves one unit free, but the pair needs two, so the whole
    // conversion fails instead of storing half a pair.
    const Case cases[] = {
        { "ASCII past the end", "abc", 2 },
        { "pair with one unit left", "a" + bytesOf({ 0xF0, 0x9F, 0x98, 0x80 }), 2 },
        { "two-byte past the end", "ab" + bytesOf({ 0xC3, 0xA9 }), 2 },
    };
    for (const auto& c : cases) {
        // The array is larger than any capacity passed, so the unit just past the capacity shows a
        // stray write.
        uint16_t out[4] = { 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE };
        EXPECT_EQ(utf8ToUTF16Buffer(c.bytes.data(), c.bytes.size(), out, c.capacity), 0u) << c.what;
        EXPECT_EQ(out[0], 0) << c.what;
        EXPECT_EQ(out[c.capacity], 0xEEEE) << c.what << ": wrote past the capacity";
    }
    uint16_t untouched = 0xEEEE;
    // With no capacity there is no first unit to clear, so nothing may be written.
    EXPECT_EQ(utf8ToUTF16Buffer("a", 1, &untouched, 0), 0u);
    EXPECT_EQ(untouched, 0xEEEE);
}

TEST(UTF8ToUTF16, TruncatedEndingStoresTheZeroUnitOnlyWithinCapacity)
{
    std::string bytes = "ab" + bytesOf({ 0xE2, 0x82 });
    uint16_t out[4] = { 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE };
    // The two units fill the buffer: no zero unit past it.
    EXPECT_EQ(utf8ToUTF16Buffer(bytes.data(), bytes.size(), out, 2), 2u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0xEEEE);

    // One more unit of capacity makes room for the mark, which is included in the returned count.
    EXPECT_EQ(utf8ToUTF16Buffer(bytes.data(), bytes.size(), out, 3), 3u);
    EXPECT_EQ(out[2], 0);

    // Below two units of capacity a truncated ending gives 0.
    std::string lone = bytesOf({ 0xC3 });
    EXPECT_EQ(utf8ToUTF16Buffer(lone.data(), lone.size(), out, 1), 0u);
}

TEST(UTF8ToUTF16, AllocDropsTheTruncationMarkAndTerminates)
{
    struct Case { const char* what; std::string bytes; Units units; };
    const Case cases[] = {
        { "two-byte", bytesOf({ 0xC3, 0xA9 }), { 0x00E9 } },
        { "pair", bytesOf({ 0xF0, 0x9F, 0x98, 0x80 }), { 0xD83D, 0xDE00 } },
        { "surrogate", bytesOf({ 0xED, 0xA0, 0x80 }), { 0xFFFD } },
        { "above range", bytesOf({ 0xF4, 0x90, 0x80, 0x80 }), { 0xFFFD } },
        { "truncated", bytesOf({ 0x41, 0xC3 }), { 0x0041 } },
        { "stray continuation", bytesOf({ 0xA9 }), { 0x00A9 } },
        { "Latin-1 run then UTF-8", bytesOf({ 0x41, 0x80, 0xC3, 0xA9, 0x42 }), { 0x41, 0x80, 0xE9, 0x42 } },
        { "empty", "", {} },
    };
    for (const auto& c : cases) {
        VMPIPtr<uint16_t> units(utf8ToUTF16Alloc(c.bytes.c_str()));
        ASSERT_NE(units, nullptr) << c.what;
        EXPECT_EQ(unitsOf(units.get()), c.units) << c.what;
    }
    // Null and empty text both give a block holding just the terminator. A null result therefore
    // means something else, such as a lone lead byte that yields no unit.
    VMPIPtr<uint16_t> fromNull(utf8ToUTF16Alloc(nullptr));
    ASSERT_NE(fromNull, nullptr);
    EXPECT_EQ(fromNull.get()[0], 0);
    // A non-empty text that yields no unit.
    EXPECT_EQ(utf8ToUTF16Alloc("\xC3"), nullptr);
}

TEST(UTF8ToUTF16, AllocOfLongMultiByteTextKeepsEveryUnit)
{
    // 300 three-byte characters: the block of 901 units shrinks to 301.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += bytesOf({ 0xE2, 0x82, 0xAC });
    VMPIPtr<uint16_t> units(utf8ToUTF16Alloc(text.c_str()));
    ASSERT_NE(units, nullptr);
    // Finding exactly 300 units also proves that the terminator is in place after the shrink.
    EXPECT_EQ(unitsOf(units.get()), Units(300, 0x20AC));
}

struct EncodeCase {
    const char* what;
    Units units;
    std::string bytes;
};

// The values 0x7F, 0x7FF, 0x800 and 0xFFFF sit at the edges where the byte count changes.
// Surrogates are not treated alike: a high one without its partner becomes U+FFFD, EF BF BD, while
// a lone low one is encoded as it stands, DE00 giving ED B8 80.
const EncodeCase kEncodeCases[] = {
    { "ASCII", { 0x41, 0x7F }, "A\x7F" },
    { "two-byte", { 0x00E9, 0x07FF }, bytesOf({ 0xC3, 0xA9, 0xDF, 0xBF }) },
    { "three-byte", { 0x0800, 0x20AC, 0xFFFF }, bytesOf({ 0xE0, 0xA0, 0x80, 0xE2, 0x82, 0xAC, 0xEF, 0xBF, 0xBF }) },
    { "pair", { 0xD83D, 0xDE00 }, bytesOf({ 0xF0, 0x9F, 0x98, 0x80 }) },
    { "lone high surrogate", { 0xD83D }, bytesOf({ 0xEF, 0xBF, 0xBD }) },
    { "high surrogate then ASCII", { 0xD83D, 0x41 }, bytesOf({ 0xEF, 0xBF, 0xBD, 0x41 }) },
    { "lone low surrogate", { 0xDE00 }, bytesOf({ 0xED, 0xB8, 0x80 }) },
    { "reversed pair", { 0xDE00, 0xD83D }, bytesOf({ 0xED, 0xB8, 0x80, 0xEF, 0xBF, 0xBD }) },
};

TEST(UTF16ToUTF8, BufferEncodesTheTable)
{
    for (const auto& c : kEncodeCases)
        EXPECT_EQ(encodeAll(c.units), c.bytes) << c.what;
}

TEST(UTF16ToUTF8, PartnerIsTakenOnlyWithinCount)
{
    const uint16_t pair[] = { 0xD83D, 0xDE00 };
    char out[8] = {};
    // The low surrogate is there in memory but outside the count of 1, so the high one stands
    // alone and gives three bytes, not the four of a pair.
    EXPECT_EQ(utf16ToUTF8Buffer(pair, 1, out, sizeof out), 3u);
    EXPECT_EQ(std::string(out, 3), bytesOf({ 0xEF, 0xBF, 0xBD }));
}

TEST(UTF16ToUTF8, CountingModeIsAnUpperBound)
{
    const uint16_t units[] = { 0x41, 0x7FF, 0x800, 0xD83D, 0xDE00 };
    // Counting charges three bytes for each surrogate, 12 in all, while the real output is 1 + 2 +
    // 3 + 4 = 10. The count is good for sizing a buffer, not for the final length.
    EXPECT_EQ(utf16ToUTF8Buffer(units, 5, nullptr, 0), 1u + 2 + 3 + 3 + 3);
    EXPECT_EQ(utf16ToUTF8Buffer(nullptr, 5, nullptr, 0), 0u);
    EXPECT_EQ(utf16ToUTF8Buffer(units, 0, nullptr, 0), 0u);
}

TEST(UTF16ToUTF8, SequencePastTheEndFailsAndClearsTheFirstByte)
{
    const uint16_t euro[] = { 0x20AC };
    char out[3] = { 'x', 'x', 'x' };
    // The character needs three bytes and two are offered; the third array byte guards against a
    // write past the capacity.
    EXPECT_EQ(utf16ToUTF8Buffer(euro, 1, out, 2), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 'x');

    // An exact fit succeeds and writes no terminator.
    const uint16_t text[] = { 'a', 0x20AC };
    char exact[5] = { 'x', 'x', 'x', 'x', 'x' };
    // 1 + 3 bytes fill the capacity of 4, so a caller that wants a terminated text must reserve a
    // byte and write the zero itself.
    EXPECT_EQ(utf16ToUTF8Buffer(text, 2, exact, 4), 4u);
    EXPECT_EQ(exact[4], 'x');

    char untouched = 'x';
    EXPECT_EQ(utf16ToUTF8Buffer(text, 1, &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST(UTF16ToUTF8, EncodeOneCodePointReportsTheBytesOrZero)
{
    char out[4];
    EXPECT_EQ(encodeUTF8CodePoint(0xD83D, 0xDE00, out, out + 4), 4u);
    // A pair needs four bytes. With three the result is 0, yet the next call succeeds in the same
    // space because an unpaired high surrogate becomes the three-byte U+FFFD.
    EXPECT_EQ(encodeUTF8CodePoint(0xD83D, 0xDE00, out, out + 3), 0u);
    EXPECT_EQ(encodeUTF8CodePoint(0xD83D, 0x0000, out, out + 3), 3u);
    // The second unit is ignored unless the first is a high surrogate.
    EXPECT_EQ(encodeUTF8CodePoint(0x00E9, 0xDE00, out, out + 2), 2u);
}

TEST(UTF16ToUTF8, AllocEncodesSwapsAndTerminates)
{
    const uint16_t pair[] = { 0xD83D, 0xDE00, 0 };
    VMPIPtr<char> plain(utf16ToUTF8Alloc(pair, false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(plain.get()), bytesOf({ 0xF0, 0x9F, 0x98, 0x80 }));

    // The units are byte-swapped before surrogates are looked for: 0x3DD8 becomes 0xD83D and
    // 0x4100 becomes 'A'. The zero terminator is the same in either order.
    const uint16_t swappedPair[] = { 0x3DD8, 0x00DE, 0x4100, 0 };
    VMPIPtr<char> swapped(utf16ToUTF8Alloc(swappedPair, true));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(std::string(swapped.get()), bytesOf({ 0xF0, 0x9F, 0x98, 0x80, 0x41 }));

    const uint16_t empty[] = { 0 };
    for (const uint16_t* units : { empty, static_cast<const uint16_t*>(nullptr) }) {
        VMPIPtr<char> text(utf16ToUTF8Alloc(units, false));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text.get()[0], 0);
    }
}

TEST(UTF8SequenceLength, FollowsTheLeadByte)
{
    // A continuation byte counts as 1, so a loop stepping by this length still advances over stray
    // bytes. The old five- and six-byte forms keep their full lengths, in line with the decoder,
    // which replaces such a sequence as a whole.
    const std::pair<int, int> cases[] = {
        { 0x00, 1 }, { 0x7F, 1 }, { 0x80, 1 }, { 0xBF, 1 }, { 0xC0, 2 }, { 0xDF, 2 }, { 0xE0, 3 },
        { 0xEF, 3 }, { 0xF0, 4 }, { 0xF7, 4 }, { 0xF8, 5 }, { 0xFB, 5 }, { 0xFC, 6 }, { 0xFF, 6 },
    };
    for (auto [lead, length] : cases)
        EXPECT_EQ(utf8SequenceLength(static_cast<uint8_t>(lead)), length) << lead;
}

// Random valid text, encoded by an independent implementation.
struct Vector {
    std::string utf8;
    Units utf16;
};

// Runs the script with the seed and count and turns each output line into one vector. A line holds
// the UTF-8 bytes in hex, a space, and the UTF-16 units in hex. If the process cannot be started
// the list is empty, which the caller detects by its size.
std::vector<Vector> loadPythonVectors(int seed, int count)
{
    std::string command = std::string("python3 ") + UTF_VECTORS_SCRIPT + " " + std::to_string(seed) + " " + std::to_string(count);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(qx::test::openToolOutput(command.c_str(), "r"), qx::test::closeToolOutput);
    std::vector<Vector> vectors;
    if (!pipe)
        return vectors;
    // Reads groups of 2 digits for bytes or 4 for units; "-" stands for an empty text, so the
    // field is never blank.
    auto fromHex = [](const std::string& hex, size_t digits) {
        std::vector<uint32_t> values;
        if (hex == "-")
            return values;
        for (size_t i = 0; i + digits <= hex.size(); i += digits)
            values.push_back(static_cast<uint32_t>(std::stoul(hex.substr(i, digits), nullptr, 16)));
        return values;
    };
    // A line must fit in 4095 characters, as fgets would return a longer one in pieces that no
    // longer parse as vectors.
    char line[4096];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string s(line);
        size_t space = s.find(' ');
        std::string hex8 = s.substr(0, space);
        // The index of the last character before the line ending, minus that of the space, is the
        // field length: for "41 0041" it is 6 - 2 = 4.
        std::string hex16 = s.substr(space + 1, s.find_last_not_of("\r\n") - space);
        Vector v;
        for (uint32_t b : fromHex(hex8, 2))
            v.utf8.push_back(static_cast<char>(b));
        for (uint32_t u : fromHex(hex16, 4))
            v.utf16.push_back(static_cast<uint16_t>(u));
        vectors.push_back(std::move(v));
    }
    return vectors;
}

TEST(UTFRoundTrip, RandomValidTextMatchesPythonCodecs)
{
    auto vectors = loadPythonVectors(20261216, 3000);
    // An assertion on the exact count keeps the test from passing with no vectors when Python is
    // absent.
    ASSERT_EQ(vectors.size(), 3000u) << "python3 did not produce the vectors";
    for (size_t i = 0; i < vectors.size(); ++i) {
        const auto& v = vectors[i];
        EXPECT_EQ(decodeAll(v.utf8), v.utf16) << "vector " << i;
        // For valid text the count is exact, so it must agree with the number of units written.
        EXPECT_EQ(utf8ToUTF16Buffer(v.utf8.data(), v.utf8.size(), nullptr, 0), v.utf16.size()) << "vector " << i;
        EXPECT_EQ(encodeAll(v.utf16), v.utf8) << "vector " << i;
        // The allocating functions would stop at an embedded zero, so such vectors are left to the
        // buffer conversions above.
        if (v.utf8.find('\0') != std::string::npos)
            continue;
        VMPIPtr<uint16_t> units(utf8ToUTF16Alloc(v.utf8.c_str()));
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(unitsOf(units.get()), v.utf16) << "vector " << i;
        VMPIPtr<char> text(utf16ToUTF8Alloc(units.get(), false));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text.get()), v.utf8) << "vector " << i;
    }
}

} // namespace
