#include "base/text/charsets/SingleByteCodePages.h"
#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace base;

namespace {

// The code point Python's codec gives each byte 0x80-0xFF, -1 where it has none.
std::vector<int> pythonDecoding(const char* codec)
{
    std::string command = std::string("python3 -c \"for b in range(0x80, 0x100):\n"
                                      "  try: print(ord(bytes([b]).decode('")
        + codec + "')))\n  except UnicodeDecodeError: print(-1)\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(qx::test::openToolOutput(command.c_str(), "r"), qx::test::closeToolOutput);
    std::vector<int> values;
    int v;
    while (pipe && fscanf(pipe.get(), "%d", &v) == 1)
        values.push_back(v);
    return values;
}

TEST(SingleByteCodePages, HighHalfMatchesPythonCodecs)
{
    struct Case { SingleByteCodePage page; const char* codec; };
    for (auto c : { Case { SingleByteCodePage::Windows1252, "cp1252" }, Case { SingleByteCodePage::MacRoman, "mac_roman" } }) {
        std::vector<int> expected = pythonDecoding(c.codec);
        ASSERT_EQ(expected.size(), 128u) << c.codec;
        for (int b = 0x80; b < 0x100; ++b) {
            int want = expected[b - 0x80] < 0 ? b : expected[b - 0x80];   // undefined: the control of the same value
            EXPECT_EQ(singleByteToUnit(c.page, static_cast<uint8_t>(b)), want) << c.codec << " byte " << b;
        }
    }
}

TEST(SingleByteCodePages, EveryByteRoundTripsAndForeignCharactersHaveNone)
{
    for (auto page : { SingleByteCodePage::Windows1252, SingleByteCodePage::MacRoman }) {
        for (int b = 0; b < 0x100; ++b)
            EXPECT_EQ(unitToSingleByte(page, singleByteToUnit(page, static_cast<uint8_t>(b))), b);
        EXPECT_EQ(unitToSingleByte(page, 0x4E2D), -1);
        EXPECT_EQ(unitToSingleByte(page, 0x1F600), -1);
    }
    EXPECT_EQ(unitToSingleByte(SingleByteCodePage::MacRoman, 0x00A4), -1);   // no currency sign
    EXPECT_EQ(unitToSingleByte(SingleByteCodePage::Windows1252, 0x2206), -1);
}

} // namespace
