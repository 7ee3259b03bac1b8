// The metric, kerning, naming and BASE readers over hand-made tables.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/tables/BaseTable.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/KernTable.h"
#include "text/engine/fonts/tables/MetricTables.h"
#include "text/engine/fonts/tables/NameTable.h"
#include "tests/text/engine/fonts/FontTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::Bytes;
using testing::ErrorParts;
using testing::parts;

// A memory reader that releases itself.
struct Table : testing::MemoryTable {
    explicit Table(const Bytes& b) : MemoryTable(b.data) {}
};

TEST(MetricsTable, GlyphsPastTheLongMetricsShareTheLastAdvance)
{
    // Two long metrics, then the left side bearings of glyphs 2, 3, 4, 5.
    Bytes hmtx;
    hmtx.u16(500).u16(10).u16(620).u16(uint16_t(-20)).u16(1).u16(2).u16(3).u16(uint16_t(-4));
    Table table(hmtx);
    uint32_t error = 0;
    MetricsTable* metrics = MetricsTable::create(systemHeapContext(), &error, table.reader, 2);
    EXPECT_EQ(metrics->advance(&error, 0), 500);
    EXPECT_EQ(metrics->sideBearing(&error, 1), -20);
    EXPECT_EQ(metrics->advance(&error, 5), 620);
    EXPECT_EQ(metrics->sideBearing(&error, 5), -4);  // read at 4 x 2 + 2 x 3 = 14
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(metrics->sideBearing(&error, 6), 0);   // past the table
    EXPECT_EQ(errorKind(error), 6u);
    metrics->destroy();

    Bytes hhea;
    hhea.u16(2).zeros(32).u16(9);
    Table badVersion(hhea);
    error = 0;
    EXPECT_EQ(readHheaCount(&error, badVersion.reader), 0);
    EXPECT_EQ(error, errors::kHheaVersion);
    error = 0;
    EXPECT_EQ(readHheaCount(&error, nullptr), 0);
    EXPECT_EQ(error, errors::kHheaNoReader);
}

TEST(Os2Table, HeightsNeedVersionTwoAndNinetySixBytes)
{
    struct Case {
        uint16_t version;
        uint32_t length;
        int32_t xHeight;
    } const cases[] = {{1, 96, 0}, {2, 78, 0}, {2, 95, 0}, {2, 96, 500}, {4, 100, 500}};
    for (auto c : cases) {
        Bytes os2;
        os2.u16(c.version).zeros(84).u16(500).u16(700);
        os2.zeros(c.length > os2.size() ? c.length - os2.size() : 0);
        os2.data.resize(c.length);
        Table table(os2);
        uint32_t error = 0;
        Os2Values v = readOs2(&error, table.reader);
        EXPECT_EQ(v.xHeight, c.xHeight) << c.version << "/" << c.length;
        EXPECT_EQ(v.capHeight, c.xHeight ? 700 : 0) << c.version << "/" << c.length;
        EXPECT_EQ(error, 0u);
    }
}

// Version 0 kern subtable of format 0 with the given pairs.
Bytes msFormat0(uint16_t coverage, const std::vector<std::array<int, 3>>& pairs)
{
    Bytes b;
    b.u16(0).u16(uint16_t(6 + 8 + 6 * pairs.size())).u16(coverage);
    b.u16(uint16_t(pairs.size())).u16(0).u16(0).u16(0);
    for (auto [l, r, v] : pairs)
        b.u16(l).u16(r).u16(uint16_t(v));
    return b;
}

Bytes msKern(const std::vector<Bytes>& subtables)
{
    Bytes b;
    b.u16(0).u16(uint16_t(subtables.size()));
    for (const auto& s : subtables)
        b.append(s.data);
    return b;
}

TEST(KernTable, UsesOnlyPlainHorizontalSubtablesAndSumsThem)
{
    const std::vector<std::array<int, 3>> pairs = {{3, 4, -50}, {3, 9, 20}, {7, 1, -5}};
    struct Case {
        const char* name;
        Bytes table;
        bool opens;
        int32_t value34;
    };
    Bytes format1;
    format1.u16(0).u16(14).u16(0x0101).zeros(8);
    const Case cases[] = {
        {"coverage 0x0001", msKern({msFormat0(0x0001, pairs)}), true, -50},
        {"minimum values", msKern({msFormat0(0x0003, pairs)}), false, 0},
        {"cross-stream", msKern({msFormat0(0x0005, pairs)}), false, 0},
        {"override bit is still plain", msKern({msFormat0(0x0009, pairs)}), true, -50},
        {"only format 1", msKern({format1}), false, 0},
        {"two usable subtables add", msKern({msFormat0(1, pairs), msFormat0(0x0003, pairs), msFormat0(1, {{3, 4, 7}})}),
         true, -43},
    };
    for (const auto& c : cases) {
        Table table(c.table);
        uint32_t error = 0;
        KernTable* kern = KernTable::open(systemHeapContext(), &error, table.reader);
        EXPECT_EQ(kern != nullptr, c.opens) << c.name;
        EXPECT_EQ(error, 0u) << c.name;
        if (!kern)
            continue;
        EXPECT_EQ(kern->pairValue(&error, 3, 4), c.value34) << c.name;
        EXPECT_EQ(kern->pairValue(&error, 4, 3), 0) << c.name;
        EXPECT_EQ(error, 0u) << c.name;
        kern->close();
    }
}

TEST(KernTable, ClassSubtablesAndTheVersionOneLayout)
{
    // Version 1.0, one format-2 subtable: left classes for glyphs 10-11,
    // right classes for glyphs 20-21, a 2 x 2 array of values.
    Bytes sub;
    uint32_t header = 8, format2 = 8, left = format2 + 8, right = left + 8, array = right + 8;
    sub.u32(array + 8).u16(0x0002).u16(0);                // length, coverage (format 2), tuple index
    sub.u16(4).u16(left).u16(right).u16(array);           // row width, the three offsets
    sub.u16(10).u16(2).u16(array).u16(array + 4);         // left classes: pre-multiplied rows
    sub.u16(20).u16(2).u16(0).u16(2);                     // right classes: column offsets
    sub.u16(uint16_t(-10)).u16(uint16_t(-20)).u16(uint16_t(-30)).u16(uint16_t(-40));
    (void)header;
    Bytes kern;
    kern.u32(0x00010000).u32(1).append(sub.data);
    Table table(kern);
    uint32_t error = 0;
    KernTable* k = KernTable::open(systemHeapContext(), &error, table.reader);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->pairValue(&error, 10, 20), -10);
    EXPECT_EQ(k->pairValue(&error, 11, 21), -40);
    EXPECT_EQ(k->pairValue(&error, 10, 22), 0);  // right glyph outside its class table
    EXPECT_EQ(k->pairValue(&error, 9, 20), 0);
    EXPECT_EQ(error, 0u);
    k->close();

    // A vertical subtable of the same layout is unusable.
    kern.data[8 + 4] = 0x80;
    Table vertical(kern);
    EXPECT_EQ(KernTable::open(systemHeapContext(), &error, vertical.reader), nullptr);
    EXPECT_EQ(error, 0u);
}

TEST(KernTable, RefusesCountsTheTableCannotHoldBeforeAllocating)
{
    struct Case {
        const char* name;
        Bytes table;
        ErrorParts error;
        int64_t allocations;
    };
    Bytes hugeApple, hugeMs, badVersion, justOver;
    hugeApple.u32(0x00010000).u32(0x0FFFFFFF).zeros(4);  // 12 bytes asking for 268 million
    hugeMs.u16(0).u16(0xFFFF).zeros(8);
    badVersion.u32(0x00020000).zeros(8);
    // A count the length allows but the bytes do not hold: the third
    // header's read fails inside the table.
    justOver.u16(0).u16(3).append(msFormat0(1, {}).data).append(msFormat0(1, {}).data);
    const Case cases[] = {
        {"version 1.0 count", hugeApple, parts(errors::kKernCount), 0},
        {"version 0 count", hugeMs, parts(errors::kKernCount), 0},
        {"version 2", badVersion, parts(errors::kKernVersion), 0},
        {"one more than present", justOver, parts(errors::kReaderOutOfBounds), 2},
    };
    for (const auto& c : cases) {
        testing::FailingContext counting;
        counting.failAt = int64_t(1) << 40;
        Table table(c.table);
        uint32_t error = 0;
        EXPECT_EQ(KernTable::open(counting.get(), &error, table.reader), nullptr) << c.name;
        EXPECT_EQ(parts(error), c.error) << c.name;
        EXPECT_EQ(counting.calls, c.allocations) << c.name;
        EXPECT_EQ(counting.live, 0) << c.name;
    }
}

TEST(VorgAndHdmx, LookupsAndTheirFallbacks)
{
    Bytes vorg;
    vorg.u16(1).u16(0).u16(880).u16(3).u16(5).u16(900).u16(9).u16(uint16_t(-10)).u16(40).u16(700);
    Table v(vorg);
    uint32_t error = 0;
    EXPECT_EQ(vertOrigin(&error, v.reader, 9), -10);
    EXPECT_EQ(vertOrigin(&error, v.reader, 40), 700);
    EXPECT_EQ(vertOrigin(&error, v.reader, 6), 880);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(vertOrigin(&error, nullptr, 1), 0);
    EXPECT_EQ(error, errors::kVorgNoReader);
    vorg.data[1] = 2;
    Table badVersion(vorg);
    error = 0;
    vertOrigin(&error, badVersion.reader, 9);
    EXPECT_EQ(error, errors::kVorgVersion);

    // Three records of 3 glyphs (size 2 + 3, padded to 8) for 10, 12, 16 ppem.
    Bytes hdmx;
    hdmx.u16(0).u16(3).u32(8);
    for (uint8_t ppem : {10, 12, 16})
        hdmx.u8(ppem).u8(ppem).u8(ppem / 2).u8(ppem / 2 + 1).u8(ppem / 2 + 2).zeros(3);
    Table h(hdmx);
    EXPECT_EQ(hdmxWidth(h.reader, 1, 12), 7);
    EXPECT_EQ(hdmxWidth(h.reader, 0, 16), 8);
    EXPECT_EQ(hdmxWidth(h.reader, 0, 11), -1);  // no record for 11 ppem
    EXPECT_EQ(hdmxWidth(h.reader, 6, 10), -1);  // glyph not below size - 2
    hdmx.data[1] = 1;
    Table badHdmx(hdmx);
    EXPECT_EQ(hdmxWidth(badHdmx.reader, 1, 12), -1);
}

TEST(GlyphLocator, RangesAndBoxesInBothFormats)
{
    Bytes glyf;
    glyf.u16(1).u16(uint16_t(-5)).u16(uint16_t(-6)).u16(300).u16(400).zeros(2);  // glyph 0: 12 bytes
    Bytes shortLoca, longLoca;
    shortLoca.u16(0).u16(6).u16(6);   // glyph 1 is empty
    longLoca.u32(0).u32(12).u32(12);
    Table g(glyf), s(shortLoca), l(longLoca);
    uint32_t error = 0;
    for (auto [loca, longFormat] : {std::pair{s.reader, false}, std::pair{l.reader, true}}) {
        GlyphLocator* locator = GlyphLocator::create(systemHeapContext(), &error, loca, g.reader);
        GlyphRange range = locator->glyphRange(&error, 0, longFormat);
        EXPECT_EQ(range.offset, 0u);
        EXPECT_EQ(range.length, 12);
        GlyphBox box = glyphBox(&error, locator, 0, longFormat);
        EXPECT_EQ(box.xMin, -5);
        EXPECT_EQ(box.yMax, 400);
        box = glyphBox(&error, locator, 1, longFormat);
        EXPECT_EQ(box.xMax, 0);
        EXPECT_EQ(error, 0u);
        locator->destroy();
    }
    glyphBox(&error, nullptr, 0, false);
    EXPECT_EQ(error, errors::kGlyphBoxNoLocator);
    error = 0;
    EXPECT_EQ(GlyphLocator::create(systemHeapContext(), &error, nullptr, g.reader), nullptr);
    EXPECT_EQ(error, errors::kLocatorArguments);
}

TEST(NameTable, WalksFindsAndRefusesStringsOutsideTheBlock)
{
    // Three records: (1,0,0,1) "Fo\xBD" in Mac Roman, (3,1,0x409,1) "Fo" in
    // UTF-16, (3,1,0x409,4) pointing past the block.
    Bytes name;
    name.u16(0).u16(3).u16(6 + 36);
    name.u16(1).u16(0).u16(0).u16(1).u16(3).u16(0);
    name.u16(3).u16(1).u16(0x409).u16(1).u16(4).u16(3);
    name.u16(3).u16(1).u16(0x409).u16(4).u16(40).u16(3);
    name.u8('F').u8('o').u8(0xBD).u16('F').u16('o');
    uint32_t error = 0;
    NameTable table(&error, name.data.data(), name.size());
    ASSERT_TRUE(table.valid());

    std::vector<uint16_t> seen;
    table.forEachName(&error, 0xFFFF, [](const NameRecord& r, void* user) {
        static_cast<std::vector<uint16_t>*>(user)->push_back(r.nameId);
        return 1;
    }, &seen);
    EXPECT_EQ(seen, (std::vector<uint16_t>{1, 1}));   // the third ends the walk
    EXPECT_EQ(error, errors::kNameStringOutside);

    error = 0;
    seen.clear();
    table.forEachName(&error, 1, [](const NameRecord& r, void* user) {
        static_cast<std::vector<uint16_t>*>(user)->push_back(r.platform);
        return 0;  // stop at the first
    }, &seen);
    EXPECT_EQ(seen, (std::vector<uint16_t>{1}));
    EXPECT_EQ(error, 0u);

    NameRecord found;
    ASSERT_TRUE(table.findName(&error, 1, 0, 0, 1, &found));
    char16_t decoded[3];
    macRomanToUtf16(found.string, found.length, decoded);
    EXPECT_EQ(std::u16string(decoded, 3), u"Fo\u2126");
    ASSERT_TRUE(table.findName(&error, 3, 1, 0x409, 1, &found));
    EXPECT_EQ(found.length, 4u);
    EXPECT_FALSE(table.findName(&error, 3, 1, 0x411, 1, &found));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(table.findName(&error, 3, 1, 0x409, 4, &found));
    EXPECT_EQ(error, errors::kNameStringOutside);

    const uint8_t apple = 0xF0;
    macRomanToUtf16(&apple, 1, decoded);
    EXPECT_EQ(decoded[0], u'\uE0F0');

    for (uint32_t length : {5u, 41u}) {
        error = 0;
        NameTable shortBlock(&error, name.data.data(), length);
        EXPECT_FALSE(shortBlock.valid()) << length;
        EXPECT_EQ(error, errors::kNameHeader) << length;
    }
}

// A BASE table with a horizontal axis: tags (ideo, romn), one script record
// (tag 'latn', which DFLT takes anyway) with coordinates for both.
Bytes baseTable(uint16_t romanFormat, bool romanOffsetZero, uint16_t version = 1)
{
    Bytes b;
    uint32_t axis = 8;
    b.u16(version).u16(0).u16(axis).u16(0);
    // Axis: tag list at +4, script list at +14.
    b.u16(4).u16(14);
    b.u16(2).tag("ideo").tag("romn");
    // Script list: one record; its BaseScript at +8 from the list.
    b.u16(1).tag("latn").u16(8);
    // BaseScript: base values at +6 (after the two other offsets and count).
    b.u16(6).u16(0).u16(0);
    // BaseValues: default index, count 2, the two coordinate offsets.
    b.u16(0).u16(2).u16(8).u16(romanOffsetZero ? 0 : 12);
    b.u16(1).u16(uint16_t(-120));
    b.u16(romanFormat).u16(15).zeros(4);
    return b;
}

TEST(BaseTable, DefaultScriptTakesTheFirstRecord)
{
    struct Case {
        const char* name;
        Bytes table;
        uint32_t tag;
        bool vertical;
        bool found;
        int32_t value;
        ErrorParts error;
    };
    const Case cases[] = {
        {"ideographic", baseTable(1, false), makeTag("ideo"), false, true, -120, {0, 0, 0}},
        {"roman format 3", baseTable(3, false), makeTag("romn"), false, true, 15, {0, 0, 0}},
        {"absent tag", baseTable(1, false), makeTag("idtp"), false, false, 0, {0, 0, 0}},
        {"no vertical axis", baseTable(1, false), makeTag("ideo"), true, false, 0, {0, 0, 0}},
        {"coordinate offset 0", baseTable(1, true), makeTag("romn"), false, false, 0, {4, 7, 129}},
        {"coordinate format 4", baseTable(4, false), makeTag("romn"), false, true, 0, {4, 7, 79}},
        {"version 2", baseTable(1, false, 2), makeTag("ideo"), false, false, 0, {4, 7, 33}},
    };
    for (const auto& c : cases) {
        Table table(c.table);
        uint32_t error = 0;
        int32_t value = 0;
        EXPECT_EQ(baseCoordinate(&error, table.reader, c.tag, c.vertical, &value), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(parts(error), c.error) << c.name;
    }
}

} // namespace
} // namespace fontengine
