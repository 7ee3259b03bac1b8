// CFF font programs: hand-made programs for the DICT, INDEX, real-number and
// FDSelect rules, and the CID-keyed CFF of Noto Sans CJK against fontTools'
// reading of it (charstring extents, FDSelect, Private DICT values).

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/cff/CffNumbers.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::Bytes;
using testing::ErrorParts;
using testing::parts;
using Type = CffOperandStack::Type;

// An INDEX of the given entries with 'offSize'-byte offsets.
std::vector<uint8_t> cffIndex(const std::vector<std::vector<uint8_t>>& entries, uint32_t offSize = 1)
{
    Bytes b;
    b.u16(uint32_t(entries.size()));
    if (entries.empty())
        return b.data;
    b.u8(offSize);
    uint32_t offset = 1;
    auto putOffset = [&](uint32_t v) {
        for (int i = int(offSize) - 1; i >= 0; --i)
            b.u8(i < 4 ? v >> (8 * i) : 0);  // offSize 5 has a zero top byte
    };
    putOffset(offset);
    for (const auto& e : entries) {
        offset += uint32_t(e.size());
        putOffset(offset);
    }
    for (const auto& e : entries)
        b.append(e);
    return b.data;
}

// A DICT operand in the 5-byte integer form, so sizes stay fixed.
void integer(std::vector<uint8_t>& d, int32_t v)
{
    d.push_back(29);
    for (int i = 3; i >= 0; --i)
        d.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

struct Program {
    std::vector<std::vector<uint8_t>> names = {{'T'}};
    std::vector<uint8_t> extraTop;      // more Top DICT operators
    std::vector<uint8_t> privateDict = {0x8b, 0x8b, 20};  // defaultWidthX 0... placeholder operands
    uint32_t nameOffSize = 1;
    uint32_t glyphs = 3;
    std::vector<std::vector<uint8_t>> charstrings;  // replaces 'glyphs' endchars
    std::vector<std::vector<uint8_t>> globalSubrs;
};

// Header, Name, Top DICT (CharStrings, Private), empty String and Global
// Subr INDEXes, then the CharStrings INDEX and the Private DICT.
std::vector<uint8_t> buildCff(const Program& p)
{
    std::vector<uint8_t> head = {1, 0, 4, 1};
    std::vector<uint8_t> names = cffIndex(p.names, p.nameOffSize);
    std::vector<uint8_t> charstrings = cffIndex(
        p.charstrings.empty() ? std::vector<std::vector<uint8_t>>(p.glyphs, std::vector<uint8_t>{14}) : p.charstrings);
    std::vector<uint8_t> globals = cffIndex(p.globalSubrs, 2);
    // The Top DICT's size does not depend on the offsets (5-byte integers).
    auto top = [&](uint32_t charStringsAt, uint32_t privateAt) {
        std::vector<uint8_t> d;
        integer(d, int32_t(charStringsAt));
        d.push_back(17);
        integer(d, int32_t(p.privateDict.size()));
        integer(d, int32_t(privateAt));
        d.push_back(18);
        d.insert(d.end(), p.extraTop.begin(), p.extraTop.end());
        return d;
    };
    uint32_t topIndexSize = uint32_t(cffIndex({top(0, 0)}).size());
    uint32_t charStringsAt = uint32_t(head.size() + names.size() + topIndexSize + 2 + globals.size());
    uint32_t privateAt = charStringsAt + uint32_t(charstrings.size());
    Bytes out;
    out.append(head).append(names).append(cffIndex({top(charStringsAt, privateAt)}));
    out.u16(0).append(globals);  // String and Global Subr INDEXes
    out.append(charstrings).append(p.privateDict);
    return out.data;
}

struct OpenedCff : testing::MemoryTable {
    explicit OpenedCff(std::vector<uint8_t> data) : MemoryTable(std::move(data))
    {
        font = CffFont::open(systemHeapContext(), &error, reader);
    }
    ~OpenedCff()
    {
        if (font)
            font->release();
    }
    CffFont* font;
};

TEST(CffFont, OpensAPlainProgramAndRefusesMalformedOnes)
{
    OpenedCff plain(buildCff({}));
    ASSERT_NE(plain.font, nullptr) << parts(plain.error).site;
    EXPECT_EQ(plain.font->glyphCount(), 3u);
    CffRange g = plain.font->charstring(2);
    EXPECT_EQ(g.length, 1u);
    EXPECT_EQ(plain.bytes[g.start], 14);
    EXPECT_EQ(plain.font->fontMatrix()[0], 1073742);  // 0.001
    EXPECT_EQ(plain.font->privateDict().blueScale, 2597);
    EXPECT_EQ(plain.error, 0u);
    EXPECT_EQ(plain.font->charstring(3).length, 0u);  // past the count
    EXPECT_EQ(plain.error, errors::kCffIndexEntry);

    struct Case {
        const char* name;
        Program program;
        uint32_t code;
    };
    Program twoNames;
    twoNames.names = {{'A'}, {'B'}};
    Program offSize5;
    offSize5.nameOffSize = 5;
    Program synthetic;
    synthetic.extraTop = {0x8b, 12, 20};
    Program charstringType1;
    charstringType1.extraTop = {0x8c, 12, 6};
    Program badByte;
    badByte.extraTop = {0x8b, 255};
    Program badEscape;
    badEscape.extraTop = {12, 42};
    Program overrun;
    overrun.extraTop = {28, 0};  // a 3-byte operand cut by the DICT's end
    const Case cases[] = {
        {"two names", twoNames, errors::kCffNameCount},
        {"offSize 5", offSize5, errors::kCffOffSize},
        {"synthetic font", synthetic, errors::kCffUnsupportedFlavour},
        {"charstring type 1", charstringType1, errors::kCffCharstringType},
        {"byte 255", badByte, errors::kCffDictByte},
        {"escape 42", badEscape, errors::kCffDictEscape},
        {"operand past the end", overrun, errors::kCffDictOverrun},
    };
    for (const auto& c : cases) {
        OpenedCff f(buildCff(c.program));
        EXPECT_EQ(f.font, nullptr) << c.name;
        EXPECT_EQ(parts(f.error), parts(c.code)) << c.name;
    }
}

TEST(CffFont, PrivateDictValuesAndRealNumbers)
{
    // BlueValues -20 0 500 520 as deltas (-20, 20, 500, 20), BlueScale -1
    // (refused: the default stays), StdHW 50, StdVW 120, BlueShift as the
    // real 1.5, BlueFuzz 0.
    Program p;
    p.privateDict = {0x8b - 20, 0x8b + 20, 0xf8, 0x88, 0x8b + 20, 6,  // 500 = (248 - 247) x 256 + 136 + 108
                     0x8a, 12, 9,                                    // BlueScale -1
                     0x8b + 50, 10, 0xf7, 0x0c, 11,                  // StdHW 50, StdVW 120
                     30, 0x1a, 0x5f, 12, 10,                         // BlueShift 1.5
                     0x8b, 12, 11};
    OpenedCff f(buildCff(p));
    ASSERT_NE(f.font, nullptr) << parts(f.error).site;
    const CffPrivateDict& d = f.font->privateDict();
    ASSERT_EQ(d.blueValues.count, 4u);
    EXPECT_EQ(d.blueValues.values[0], -20 << 16);
    EXPECT_EQ(d.blueValues.values[1], 0);
    EXPECT_EQ(d.blueValues.values[2], 500 << 16);
    EXPECT_EQ(d.blueValues.values[3], 520 << 16);
    EXPECT_EQ(d.blueScale, 2597);
    EXPECT_EQ(d.stdHW, 50 << 16);
    EXPECT_EQ(d.stdVW, 120 << 16);
    EXPECT_TRUE(f.font->hasLowContrast());
    EXPECT_EQ(d.blueShift, 0x18000);
    EXPECT_EQ(d.blueFuzz, 0);

    struct Real {
        std::vector<uint8_t> nibbles;
        int32_t value;
        Type type;
    } const reals[] = {
        {{0x1a, 0x5f}, 0x18000, Type::Fixed},                 // 1.5
        {{0x0a, 0x00, 0x1f}, 1073742, Type::Fraction},        // 0.001
        {{0x40, 0x00, 0x0f}, 40000, Type::Integer},           // 40000
        {{0xe2, 0xa2, 0x5f}, -0x24000, Type::Fixed},          // -2.25
        {{0x1c, 0x3f}, 1073742, Type::Fraction},              // 1E-3
        {{0x2b, 0x3f}, 2000 << 16, Type::Fixed},              // 2E3: below 32768, so 16.16
        {{0x0a, 0x03, 0x96, 0x25, 0xff}, 42547020, Type::Fraction},  // .039625
    };
    for (const auto& r : reals) {
        Bytes bytes;
        bytes.append(r.nibbles);
        uint32_t error = 0;
        FontTableReader* reader =
            FontTableReader::createFromMemory(systemHeapContext(), &error, bytes.data.data(), int32_t(bytes.size()));
        uint32_t used = 0;
        CffNumber n = parseCffReal(&error, reader, 0, &used);
        EXPECT_EQ(n.value, r.value) << int(r.nibbles[0]);
        EXPECT_EQ(n.type, r.type) << int(r.nibbles[0]);
        EXPECT_EQ(used, r.nibbles.size());
        EXPECT_EQ(error, 0u);
        reader->release();
    }
}

TEST(CffFont, FdSelectAndFdArrayOfACidKeyedProgram)
{
    // ROS, an FDArray of two dictionaries (each with its own Private DICT)
    // and FDSelect format 3: (0 -> 0), (10 -> 1), sentinel 20.
    Program p;
    p.glyphs = 20;
    // After the program: FDSelect, the FDArray, the two Private DICTs. The
    // Top DICT gains ROS, FDArray and FDSelect as 5-byte integers, so its
    // size is known before the offsets are.
    auto withOffsets = [&](uint32_t fdArrayAt, uint32_t fdSelectAt) {
        Program q = p;
        q.extraTop = {0x8c, 0x8d, 0x8b, 12, 30};
        integer(q.extraTop, int32_t(fdArrayAt));
        q.extraTop.push_back(12);
        q.extraTop.push_back(36);
        integer(q.extraTop, int32_t(fdSelectAt));
        q.extraTop.push_back(12);
        q.extraTop.push_back(37);
        return buildCff(q);
    };
    std::vector<uint8_t> program = withOffsets(0, 0);
    uint32_t fdSelectAt = uint32_t(program.size());
    Bytes fdSelect;
    fdSelect.u8(3).u16(2).u16(0).u8(0).u16(10).u8(1).u16(20);
    uint32_t fdArrayAt = fdSelectAt + fdSelect.size();
    auto fontDict = [](uint32_t privateSize, uint32_t privateAt) {
        std::vector<uint8_t> d;
        integer(d, int32_t(privateSize));
        integer(d, int32_t(privateAt));
        d.push_back(18);
        return d;
    };
    std::vector<uint8_t> private0 = {0x8b + 30, 11};  // StdVW 30
    std::vector<uint8_t> private1 = {0x8b + 90, 11};  // StdVW 90
    uint32_t fdArraySize = uint32_t(cffIndex({fontDict(0, 0), fontDict(0, 0)}).size());
    uint32_t private0At = fdArrayAt + fdArraySize;
    uint32_t private1At = private0At + uint32_t(private0.size());
    program = withOffsets(fdArrayAt, fdSelectAt);
    Bytes all;
    all.append(program).append(fdSelect.data);
    all.append(cffIndex({fontDict(uint32_t(private0.size()), private0At),
                         fontDict(uint32_t(private1.size()), private1At)}));
    all.append(private0).append(private1);

    OpenedCff f(all.data);
    ASSERT_NE(f.font, nullptr) << parts(f.error).site;
    EXPECT_TRUE(f.font->isCid());
    EXPECT_EQ(f.font->fontDictCount(), 2u);
    EXPECT_EQ(f.font->fontDictOf(12), 1u);
    EXPECT_EQ(f.font->fontDictOf(9), 0u);
    EXPECT_TRUE(f.font->selectFontDict(12));
    EXPECT_EQ(f.font->stdVW(), 90 << 16);
    EXPECT_FALSE(f.font->selectFontDict(15));  // the same dictionary
    EXPECT_TRUE(f.font->selectFontDict(3));
    EXPECT_EQ(f.font->stdVW(), 30 << 16);
    EXPECT_EQ(f.error, 0u);
    // Glyph 20 lies past the sentinel.
    EXPECT_EQ(f.font->fontDictOf(20), 0u);
    EXPECT_EQ(f.error, errors::kCffFdSelectRange);
}

TEST(CffFont, RefusesAnFdArrayOf257Dictionaries)
{
    Program p;
    p.extraTop = {0x8c, 0x8d, 0x8b, 12, 30};
    std::vector<uint8_t> probe = buildCff(p);
    integer(p.extraTop, int32_t(probe.size() + 6));  // the FDArray follows the program
    p.extraTop.push_back(12);
    p.extraTop.push_back(36);
    std::vector<uint8_t> program = buildCff(p);
    std::vector<std::vector<uint8_t>> dicts(257, std::vector<uint8_t>{0x8b, 0x8b, 18});
    Bytes all;
    all.append(program);
    // Align: the offset written above assumed 6 more bytes in the Top DICT.
    while (all.size() < probe.size() + 6)
        all.u8(0);
    all.data.resize(probe.size() + 6);
    all.append(cffIndex(dicts, 2));
    OpenedCff f(all.data);
    EXPECT_EQ(f.font, nullptr);
    EXPECT_EQ(f.error, errors::kCffFdArrayCount);
}

// Path calls as text: "M x y", "L x y", "C ...", "Z", whole font units.
struct PathText : CffPathSink {
    std::string text;
    void put(const char* op, std::initializer_list<int32_t> v)
    {
        text += op;
        for (int32_t c : v)
            text += " " + std::to_string(c / 65536);
        text += ";";
    }
    void moveTo(int32_t x, int32_t y) override { put("M", {x, y}); }
    void lineTo(int32_t x, int32_t y) override { put("L", {x, y}); }
    void curveTo(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        put("C", {a, b, c, d, e, f});
    }
    void closePath() override { text += "Z;"; }
};

// Runs glyph 0 of a program with the given charstring and global subrs.
struct GlyphRun {
    GlyphRun(std::vector<uint8_t> charstring, std::vector<std::vector<uint8_t>> globals = {})
    {
        Program p;
        p.charstrings = {std::move(charstring)};
        p.globalSubrs = std::move(globals);
        // nominalWidthX 100, defaultWidthX 500.
        p.privateDict = {0xf8, 0x88, 20, 0x8b + 100, 21};
        OpenedCff f(buildCff(p));
        if (f.font) {
            CffCharStringInterpreter interpreter(systemHeapContext(), &f.error);
            ok = interpreter.run(f.font, &path, 0, &width);
            width /= 65536;
        }
        error = f.error;
    }
    uint32_t error = 0;
    bool ok = false;
    PathText path;
    int32_t width = 0;
};

// Type 2 bytes for a small integer.
uint8_t n(int v) { return uint8_t(v + 139); }

TEST(CffCharStringInterpreter, WidthsPathsAndTheirLimits)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> charstring;
        std::string path;
        int32_t width;
        uint32_t error;
    };
    const Case cases[] = {
        {"rmoveto with three operands takes the width", {n(50), n(10), n(20), 21, n(30), 6, 14},
         "M 10 20;L 40 20;Z;", 150, 0},
        {"no width operand keeps defaultWidthX", {n(10), n(20), 21, 14}, "M 10 20;Z;", 500, 0},
        {"arithmetic clears the stack", {n(1), n(2), 12, 10, n(30), n(40), 21, 14}, "M 30 40;Z;", 500, 0},
        {"no endchar ends as if it were there", {n(5), n(6), 21, n(10), 7}, "M 5 6;L 5 16;Z;", 500, 0},
        {"endchar with four operands is refused", {n(1), n(2), n(3), n(4), 14}, "", 500,
         errors::kCharstringComposition},
        {"endchar with one operand is the width", {n(-20), 14}, "", 80, 0},
        {"hvcurveto with a final operand",
         {n(0), n(0), 21, n(10), n(20), n(30), n(40), n(5), 31, 14}, "M 0 0;C 10 0 30 30 35 70;Z;", 500, 0},
        {"hflex", {n(0), n(0), 21, n(10), n(10), n(5), n(10), n(10), n(10), n(10), 12, 34, 14},
         "M 0 0;C 10 0 20 5 30 5;C 40 5 50 0 60 0;Z;", 500, 0},
        {"a return at the top level", {11}, "", 500, errors::kCharstringReturnAtTop},
    };
    for (const auto& c : cases) {
        GlyphRun r(c.charstring);
        EXPECT_EQ(r.path.text, c.path) << c.name;
        EXPECT_EQ(r.width, c.width) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
    }
}

TEST(CffCharStringInterpreter, SubroutineNestingAndBiases)
{
    // Global subr 0 calls itself down to a depth: each level pushes nothing
    // and calls subr 0 again while the main charstring's counter... Type 2
    // has no counters, so chain subrs 0 -> 1 -> ... -> k with k returning.
    auto chain = [](int levels) {
        std::vector<std::vector<uint8_t>> subrs;
        for (int i = 0; i < levels; ++i) {
            if (i + 1 < levels)
                subrs.push_back({n(i + 1 - 107), 29, 11});
            else
                subrs.push_back({n(7), n(8), 21, 11});
        }
        return subrs;
    };
    GlyphRun ten({n(-107), 29, 14}, chain(10));
    EXPECT_EQ(ten.error, 0u);
    EXPECT_EQ(ten.path.text, "M 7 8;Z;");
    GlyphRun eleven({n(-107), 29, 14}, chain(11));
    EXPECT_EQ(errorKind(eleven.error), 15u);

    // The bias follows the INDEX size: subr 0 is reached through -bias.
    struct Bias {
        uint32_t count;
        int32_t bias;
    } const biases[] = {{1239, 107}, {1240, 1131}, {33900, 32768}};
    for (auto b : biases) {
        EXPECT_EQ(CffCharStringInterpreter::subroutineBias(b.count), b.bias);
        std::vector<std::vector<uint8_t>> subrs(b.count, std::vector<uint8_t>{11});
        subrs[0] = {n(3), n(4), 21, 11};
        std::vector<uint8_t> main = {28, uint8_t(uint32_t(-b.bias) >> 8), uint8_t(-b.bias), 29, 14};
        GlyphRun r(main, subrs);
        EXPECT_EQ(r.error, 0u) << b.count;
        EXPECT_EQ(r.path.text, "M 3 4;Z;") << b.count;
    }
}

} // namespace
} // namespace fontengine
