/*
 * Pins the zero-terminated 16-bit string helpers: length, copy, comparison and case mapping.
 * Inputs are built as vectors with the terminator included, because the functions get bare
 * pointers, and comparisons are checked for their exact value, not just the sign.
 */
#include "base/text/unicode/WideString.h"

#include <gtest/gtest.h>
#include <vector>

using namespace base;

namespace {

using Units = std::vector<uint16_t>;

Units w(std::initializer_list<uint16_t> units)
{
    Units u(units);
    u.push_back(0);
    return u;
}

TEST(WideString, LengthAndCopy)
{
    Units text = w({ 'a', 0x20AC, 'b' });
    EXPECT_EQ(wideStrLen(text.data()), 3u);
    EXPECT_EQ(wideStrLen(w({}).data()), 0u);
    // The fifth unit must keep its fill value, which shows that the copy stops after the
    // terminator.
    Units copy(5, 0xEEEE);
    EXPECT_EQ(wideStrCpy(copy.data(), text.data()), copy.data());
    EXPECT_EQ(copy, (Units { 'a', 0x20AC, 'b', 0, 0xEEEE }));
}

TEST(WideString, ComparisonsUseUnsignedUnitsAndStopAtTheEndOfA)
{
    struct Case { Units a; Units b; size_t n; int full; int bounded; };
    // The result is the difference of the first unequal units, so 0xFFFF against 1 gives 0xFFFE;
    // signed units would make it negative. A shorter text compares as if its zero were a unit.
    const Case cases[] = {
        { w({ 'a', 'b' }), w({ 'a', 'b' }), 5, 0, 0 },
        { w({ 'a', 'b' }), w({ 'a', 'c' }), 1, -1, 0 },
        { w({ 0xFFFF }), w({ 0x0001 }), 1, 0xFFFE, 0xFFFE },
        { w({ 'a' }), w({ 'a', 'b' }), 5, -'b', -'b' },
        { w({ 'a', 'b' }), w({ 'a' }), 5, 'b', 'b' },
        { w({ 'x' }), w({ 'y' }), 0, 'x' - 'y', 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wideStrCmp(c.a.data(), c.b.data()), c.full);
        EXPECT_EQ(wideStrnCmp(c.a.data(), c.b.data(), c.n), c.bounded);
    }
}

TEST(WideString, CaseInsensitiveComparisonAndCaseMapping)
{
    // Folding reaches beyond ASCII, to accented Latin and Greek letters.
    EXPECT_EQ(wideStrnicmp(w({ 0xC0, 'B', 0x0391 }).data(), w({ 0xE0, 'b', 0x03B1 }).data(), 3), 0);
    EXPECT_EQ(wideStrnicmp(w({ 'A', 'B' }).data(), w({ 'a', 'c' }).data(), 1), 0);
    EXPECT_EQ(wideStrnicmp(w({ 'A', 'B' }).data(), w({ 'a', 'c' }).data(), 2), 'b' - 'c');

    Units text = w({ 's', 't', 'r', 'a', 0xDF, 'e', 0xFF });
    wideToUpperInPlace(text.data());
    // 0xDF has no single-unit capital and stays, while 0xFF maps to 0x178, outside Latin-1, and
    // back again.
    EXPECT_EQ(text, w({ 'S', 'T', 'R', 'A', 0xDF, 'E', 0x178 }));
    wideToLowerInPlace(text.data());
    EXPECT_EQ(text, w({ 's', 't', 'r', 'a', 0xDF, 'e', 0xFF }));
}

} // namespace
