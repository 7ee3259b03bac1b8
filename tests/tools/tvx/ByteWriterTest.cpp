#include "tools/tvx/ByteWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

using namespace qorex::tvx;
using Bytes = std::vector<uint8_t>;

TEST(ByteWriter, U30EdgeValues)
{
    struct Case {
        uint32_t value;
        Bytes bytes;
    };
    const Case kCases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {(1u << 21) - 1, {0xFF, 0xFF, 0x7F}},
        {1u << 21, {0x80, 0x80, 0x80, 0x01}},
        {(1u << 28) - 1, {0xFF, 0xFF, 0xFF, 0x7F}},
        {1u << 28, {0x80, 0x80, 0x80, 0x80, 0x01}},
        {(1u << 30) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0x03}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : kCases) {
        ByteWriter w;
        w.writeU30(c.value);
        EXPECT_EQ(w.bytes(), c.bytes) << c.value;
    }
}

TEST(ByteWriter, SignedConstantsUseAllFiveBytes)
{
    struct Case {
        int32_t value;
        Bytes bytes;
    };
    const Case kCases[] = {
        {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {INT32_MIN, {0x80, 0x80, 0x80, 0x80, 0x08}},
        {INT32_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {5, {0x05}},
    };
    for (const Case& c : kCases) {
        ByteWriter w;
        w.writeS32(c.value);
        EXPECT_EQ(w.bytes(), c.bytes) << c.value;
    }
}

TEST(ByteWriter, S24)
{
    struct Case {
        int32_t value;
        Bytes bytes;
    };
    const Case kCases[] = {
        {0, {0x00, 0x00, 0x00}},         {1, {0x01, 0x00, 0x00}},
        {-1, {0xFF, 0xFF, 0xFF}},        {-4, {0xFC, 0xFF, 0xFF}},
        {-(1 << 23), {0x00, 0x00, 0x80}}, {(1 << 23) - 1, {0xFF, 0xFF, 0x7F}},
        {0x123456, {0x56, 0x34, 0x12}},
    };
    for (const Case& c : kCases) {
        ByteWriter w;
        w.writeS24(c.value);
        EXPECT_EQ(w.bytes(), c.bytes) << c.value;
    }
    ByteWriter w;
    w.writeU8(0xAA);
    w.writeS24(0);
    w.patchS24(1, -300);
    EXPECT_EQ(w.bytes(), (Bytes {0xAA, 0xD4, 0xFE, 0xFF}));
}

TEST(ByteWriter, DoublesLittleEndianWithCanonicalNaN)
{
    struct Case {
        double value;
        Bytes bytes;
    };
    const Case kCases[] = {
        {1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
        {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}},
        {std::numeric_limits<double>::denorm_min(), {1, 0, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
        {-std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
        {std::bit_cast<double>(0x7FF0000000000001ull), {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
        {std::bit_cast<double>(0xFFFFFFFFFFFFFFFFull), {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
    };
    for (const Case& c : kCases) {
        ByteWriter w;
        w.writeD64(c.value);
        EXPECT_EQ(w.bytes(), c.bytes) << c.value;
    }
}

TEST(ByteWriter, StringsAndFixedWidths)
{
    ByteWriter w;
    w.writeU16(0x2E10);
    w.writeString("");
    w.writeString("\xC3\xA9");
    EXPECT_EQ(w.bytes(), (Bytes {0x10, 0x2E, 0x00, 0x02, 0xC3, 0xA9}));

    ByteWriter longString;
    longString.writeString(std::string(200, 'x'));
    ASSERT_EQ(longString.size(), 202u);
    EXPECT_EQ(longString.bytes()[0], 0xC8);
    EXPECT_EQ(longString.bytes()[1], 0x01);
    EXPECT_EQ(longString.bytes()[2], 'x');
}
