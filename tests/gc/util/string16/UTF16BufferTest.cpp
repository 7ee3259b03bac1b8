/*
 * Checks how a UTF16Buffer's capacity and count change as single units, runs of units and a joined
 * string are appended, and that the contents keep their order.
 */
#include "gc/util/string16/UTF16Buffer.h"

#include "gc/util/string16/String16Context.h"
#include "gc/util/string16/StringRep16.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using KKgc::UTF16Buffer;

TEST(UTF16Buffer, AppendGrowsByDoubling)
{
    UTF16Buffer buffer(0);
    EXPECT_EQ(buffer.capacity(), 0);
    uint16_t* slot = buffer.append('a');
    EXPECT_EQ(*slot, 'a');
    EXPECT_EQ(buffer.capacity(), 1);
    buffer.append('b');
    // A single append may fill the buffer exactly: two units sit in a capacity of 2, and only the
    // third brings it to 4.
    EXPECT_EQ(buffer.capacity(), 2);
    buffer.append('c');
    EXPECT_EQ(buffer.capacity(), 4);
    EXPECT_EQ(buffer.count(), 3);
    EXPECT_EQ(buffer.units()[3], 0);   // units past count stay zero
}

TEST(UTF16Buffer, AppendUnitsAndStrings)
{
    KKgc::test::TestCollector gc;
    KKgc::String16Context context(gc.get());
    UTF16Buffer buffer(4);
    const uint16_t abc[] = { 'a', 'b', 'c' };
    EXPECT_EQ(buffer.appendUnits(abc, 3), 3);
    EXPECT_EQ(buffer.capacity(), 4);
    // The returned value is the new count, 3 + 1 = 4. Unlike append, appendUnits grows even when
    // the units would just fit.
    EXPECT_EQ(buffer.appendUnits(abc, 1), 4);   // count + n reaches the capacity
    EXPECT_EQ(buffer.capacity(), 1 + 2 * 4);

    KKgc::StringRep16* joined = KKgc::StringRep16::fromUTF8(context, "xy", 10);
    // The result is ignored because concat extends joined itself, which then reads "xyz" and takes
    // the count from 4 to 7.
    KKgc::StringRep16::concat(joined, KKgc::StringRep16::fromUTF8(context, "z", 10));
    EXPECT_EQ(buffer.appendString(joined), 7);
    std::u16string text(reinterpret_cast<const char16_t*>(buffer.units()), buffer.count());
    EXPECT_EQ(text, u"abcaxyz");
}
