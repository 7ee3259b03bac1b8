// UTF-16 text buffers: their edge cases, and UTF-8 decoding through a
// buffer into a script string and back, against Python's codecs with the
// surrogatepass handler (which lets encoded lone surrogates through).

#include "player/entry/text/Utf16Text.h"

#include "base/vmpi/VMPIAlloc.h"
#include "tests/player/vm/core/HeadlessCoreFixture.h"
#include "tests/vm/core/numbers/ExternalTool.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/unicode/UtfConversion.h"

#include <cstring>
#include <random>

namespace coreplayer::test {
namespace {

using qorex::testing::hexBytes;
using qorex::testing::runTool;
using qorex::testing::toolAvailable;

std::vector<char16_t> unitsOf(const Utf16Text& text)
{
    return text.units ? std::vector<char16_t>(text.units, text.units + text.length) : std::vector<char16_t>();
}

void release(Utf16Text& text)
{
    VMPI_free(text.units);
    text = {};
}

TEST(Utf16Text, EdgeCases)
{
    HeadlessCore h;
    Utf16Text empty;
    empty.assignScriptString(h.core.strings().newStringLatin1(""));
    ASSERT_NE(empty.units, nullptr);
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.units[0], 0);
    release(empty);

    // From a script string: a closing 0 after the units.
    Utf16Text text;
    const char16_t wide[] = {u'a', 0xD800, u'\u00e9', 0};
    text.assignScriptString(h.core.strings().newStringUTF16(wide, 3));
    EXPECT_EQ(unitsOf(text), (std::vector<char16_t> {u'a', 0xD800, u'\u00e9'}));
    EXPECT_EQ(text.units[3], 0);
    EXPECT_EQ(utf16Length(text.units), 3);
    release(text);

    EXPECT_EQ(text.assignUtf8("", 0), 0);
    EXPECT_EQ(text.length, 0);
    EXPECT_EQ(text.units, nullptr);
    EXPECT_EQ(utf8(text.toScriptString(&h.core)), "");
    EXPECT_EQ(text.assignUtf8("abcd", 4), 4);
    EXPECT_EQ(unitsOf(text), (std::vector<char16_t> {'a', 'b', 'c', 'd'}));
    release(text);
    // A malformed sequence's lead byte reads as Latin-1.
    EXPECT_EQ(text.assignUtf8("\xC3(", 2), 2);
    EXPECT_EQ(unitsOf(text), (std::vector<char16_t> {0xC3, '('}));
    release(text);

    const char16_t zeroFirst[] = {0, 'x', 0};
    EXPECT_EQ(utf16Length(zeroFirst), 0);

    const char16_t codePage[] = {65, char16_t(130 << 8 | 160), 0, 66};
    char* bytes = utf16ToMultiByte(codePage, 0, 4);
    EXPECT_EQ(std::memcmp(bytes, "\x41\x82\xA0\x00\x42\x00", 6), 0);
    VMPI_free(bytes);
    bytes = utf16ToMultiByte(codePage, 1, 1);
    EXPECT_EQ(std::memcmp(bytes, "\x82\xA0\x00", 3), 0);
    VMPI_free(bytes);
}

// Each input line is hex UTF-8; each output line the UTF-16LE units in hex.
constexpr const char* kOracle = R"(python3 -c '
import sys
for line in sys.stdin:
    text = bytes.fromhex(line.strip()).decode("utf-8", "surrogatepass")
    print(text.encode("utf-16-le", "surrogatepass").hex())
')";

std::string hexUnits(const std::vector<char16_t>& units)
{
    std::string bytes;
    for (char16_t u : units) {
        bytes += char(u & 0xff);
        bytes += char(u >> 8);
    }
    return hexBytes(bytes);
}

// Random valid UTF-8 of every length class, with encoded lone surrogates
// and surrogate halves in pairs, decodes as Python decodes it, and the
// script string made of it gives the same units back.
TEST(Utf16Text, DecodesUtf8AsPythonDoes)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    HeadlessCore h;
    std::mt19937 random(41);
    auto codePoint = [&]() -> uint32_t {
        switch (random() % 6) {
        case 0: return random() % 0x80;
        case 1: return 0x80 + random() % (0x800 - 0x80);
        case 2: return 0x800 + random() % (0xD800 - 0x800);
        case 3: return 0xD800 + random() % 0x800;   // a surrogate, alone or meeting its other half
        case 4: return 0xE000 + random() % 0x2000;
        default: return 0x10000 + random() % 0x100000;
        }
    };
    std::vector<std::string> inputs;
    for (int i = 0; i < 400; ++i) {
        std::string bytes;
        for (uint32_t n = 1 + random() % 24; n > 0; --n) {
            char sequence[6];
            bytes.append(sequence, size_t(qorex::encodeUtf8Char(codePoint(), sequence)));
        }
        inputs.push_back(bytes);
    }
    std::vector<std::string> lines;
    for (const std::string& bytes : inputs)
        lines.push_back(hexBytes(bytes));
    auto expected = runTool(kOracle, lines);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        Utf16Text text;
        int32_t written = text.assignUtf8(inputs[i].data(), int32_t(inputs[i].size()));
        EXPECT_EQ(written, text.length);
        std::vector<char16_t> units = unitsOf(text);
        EXPECT_EQ(hexUnits(units), (*expected)[i]);

        Utf16Text again;
        again.assignScriptString(text.toScriptString(&h.core));
        EXPECT_EQ(unitsOf(again), units);
        release(again);
        release(text);
    }
}

} // namespace
} // namespace coreplayer::test
