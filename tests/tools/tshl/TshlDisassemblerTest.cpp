// The disassembler against the assembler: text written from any bytes
// assembles back to exactly those bytes, with names where the names can
// say them and raw lines where they cannot.

#include "tools/tshl/TshlAssembler.h"
#include "tools/tshl/TshlDisassembler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Turns program text into bytes, disassembles the bytes and assembles the written text again,
// which must give the same bytes. Bytes are compared because different spellings can stand for one
// program; a single check pins the exact text. Programs that names can express must come back
// without a raw line, and malformed bytes, built through the assembler's own raw line, must come
// back with a raw or header line. Both helpers report an assembly error and carry on with whatever
// bytes there are.
std::vector<uint8_t> assembled(const std::string& text)
{
    tshltool::AssembleResult result = tshltool::assembleTshl(text);
    // EXPECT is needed in this helper: a failing ASSERT returns without a value, which does not
    // compile in a function that returns a vector.
    EXPECT_TRUE(result.ok()) << result.error << "\n" << text;
    return result.bytes;
}

std::vector<uint8_t> hexBytes(const std::string& hex) { return assembled("raw " + hex); }

TEST(TshlDisassembler, EveryToolProgramComesBackAsItsBytes)
{
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QX_TSHL_PROGRAMS)) {
        std::ifstream in(entry.path());
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<uint8_t> bytes = assembled(text);
        const std::string written = tshltool::disassembleTshl(bytes);
        EXPECT_EQ(assembled(written), bytes) << entry.path() << "\n" << written;
        // The byte comparison would also pass if the disassembler fell back to raw lines, so this
        // check is what demands names.
        EXPECT_EQ(written.find("raw"), std::string::npos) << written;
        ++programs;
    }
    // An empty folder would run no comparison at all and pass, hence the count.
    EXPECT_GT(programs, 0);
}

TEST(TshlDisassembler, WritesNamesOfBothStagesAndTheInternalForm)
{
    struct Case {
        const char* text;  // already in the disassembler's own spelling
    };
    const Case cases[] = {
        {"vertex 2\nmov vt0, va0.x\nmov addr.x, vt0.y\nm44 vo0, va0.yzxw, vc3[addr0.x]\nmov v1.xz, lit0.y\n"},
        {"fragment 3\ntex intt0, v0, fs2 <cube,anisotropic4x,miplinear,repeat,special=8,format=2,bias=248>\n"
         "ife intt0.w, fc1.x\nkil ft0.z\neif\nmov oc0, inl3\nmov fd0.x, intt25.w\n"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = assembled(c.text);
        const std::string written = tshltool::disassembleTshl(bytes);
        EXPECT_EQ(assembled(written), bytes) << written;
        EXPECT_EQ(written.find("raw"), std::string::npos) << written;
    }
    // Pins the spelling: oc gains its number, the full swizzle .xyzw is dropped as the default,
    // while a partial mask and a reordered swizzle stay.
    EXPECT_EQ(tshltool::disassembleTshl(assembled("fragment 1\nmov oc, fc0.xyzw\nsub ft1.yw, v2.wzyx, fc3.z\n")),
              "fragment 1\nmov oc0, fc0\nsub ft1.yw, v2.wzyx, fc3.z\n");
}

TEST(TshlDisassembler, BytesTheNamesCannotSayStayRaw)
{
    // Tokens as opcode, destination, source 1, source 2.
    const std::string fragment = "a001000000a101";
    // Eight bytes, the size of one source operand, used where an instruction leaves its operand
    // empty.
    const std::string zeros = "0000000000000000";
    // One whole instruction of 24 bytes: four of opcode, four of destination and eight for each of
    // two sources. After the 7-byte header it ends at byte 31, so the row with trailing bytes is
    // 33 long.
    const std::string movColour = "00000000" "00000f03" "000000e401000000" + zeros;
    // Most rows put one unusual value into an otherwise regular program. Hex is written low byte
    // first, so 2e000000 is opcode 46.
    const struct {
        const char* name;
        std::string hex;
    } cases[] = {
        {"opcode 46", fragment + "2e000000" "00000f03" "000000e401000000" + zeros},
        {"register type 9", "a001000000a100" "00000000" "00000f09" "000000e400000000" + zeros},
        {"swizzle byte of a sampler", fragment + "28000000" "00000f02" "000000e404000000" "000000e405000000"},
        {"stray flag bits", fragment + "00000000" "00000f03" "000000e401000001" + zeros},
        {"bad header", "a002000000a002" + movColour},
        {"trailing bytes", fragment + movColour + "0102"},
        {"shorter than a header", "a00100"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = hexBytes(c.hex);
        const std::string written = tshltool::disassembleTshl(bytes);
        EXPECT_EQ(assembled(written), bytes) << c.name << "\n" << written;
        // The space after raw and header matches them as line keywords. A header that names cannot
        // express is accepted as a header line at the very start of the text.
        EXPECT_TRUE(written.find("raw ") != std::string::npos || written.starts_with("header ")) << c.name << "\n"
                                                                                                  << written;
    }
}

} // namespace
