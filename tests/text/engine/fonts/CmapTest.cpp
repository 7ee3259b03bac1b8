// cmap subtables of every lookup format against the fontTools fixtures, the
// search windows, variation sequences and the refusals.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/cmap/CmapTable.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::Bytes;
using testing::ErrorParts;
using testing::parts;

using FixtureFace = testing::OpenedFace;

TEST(CmapFormats, EveryCodePointMatchesTheFixturesMapping)
{
    const char* const fixtures[] = {
        "cmap-format0", "cmap-format2", "cmap-format4", "cmap-format6", "cmap-format8", "cmap-format10",
        "cmap-format12", "cmap-format4-windows", "cmap-format4-upper", "cmap-format12-wide-glyph",
        "cmap-two-3-1",
    };
    for (const char* name : fixtures) {
        FixtureFace f(name);
        ASSERT_NE(f.face, nullptr) << name << " " << testing::parts(f.error).site;
        auto expected = testing::readExpectedCmap(name);
        ASSERT_FALSE(expected.empty()) << name;
        uint32_t mismatches = 0;
        for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
            auto it = expected.find(c);
            uint16_t want = it == expected.end() ? 0 : it->second;
            uint16_t got = f.face->glyphForChar(&f.error, c);
            if (got != want && mismatches++ < 5)
                ADD_FAILURE() << name << ": U+" << std::hex << c << " gives " << std::dec << got << ", not " << want;
        }
        EXPECT_EQ(mismatches, 0u) << name;
        // Backwards, each mapped character with the ones 128 and 256 above
        // it (the same two-entry set of the face's cache of recent answers,
        // one more than it holds) twice over.
        for (auto it = expected.rbegin(); it != expected.rend() && mismatches < 5; ++it)
            for (uint32_t c : {it->first, it->first + 128, it->first + 256, it->first, it->first + 128,
                               it->first + 256, it->first}) {
                auto want = expected.find(c);
                uint16_t got = f.face->glyphForChar(&f.error, c);
                if (got != (want == expected.end() ? 0 : want->second) && mismatches++ < 5)
                    ADD_FAILURE() << name << ": again U+" << std::hex << c << " gives " << std::dec << got;
            }
        EXPECT_EQ(mismatches, 0u) << name;
        // With the error word already set the answer is 0, cached or not.
        for (auto it = expected.upper_bound(127); it != expected.end(); ++it)
            if (it->second) {
                uint32_t failed = 1;
                EXPECT_EQ(f.face->glyphForChar(&failed, it->first), 0) << name;
                break;
            }
        EXPECT_EQ(f.error, 0u) << name;
    }
}

TEST(CmapFormats, EdgeCasesOfTheFormats)
{
    uint32_t error = 0;
    {
        // U+00E9 lies in the segment that starts at 0x41; no segment starts
        // in 128-255, so w2 stays 0 and that window is [1, 1].
        FixtureFace f("cmap-format4-windows");
        EXPECT_EQ(f.face->glyphForChar(&error, 0xE9), 2 + 0xE9 - 0x41);
        // Segment three's array entry 5 is 0: no glyph, whatever its idDelta.
        EXPECT_EQ(f.face->glyphForChar(&error, 0x4E05), 0);
        EXPECT_EQ(f.face->glyphForChar(&error, 0x4E06), 300 + 6 + 7);
        EXPECT_EQ(f.face->glyphForChar(&error, 0xFFFF), 0);
    }
    {
        FixtureFace f("cmap-format0");
        EXPECT_EQ(f.face->glyphForChar(&error, 255), 1 + 255 % 250);
        EXPECT_EQ(f.face->glyphForChar(&error, 256), 0);
    }
    {
        // Format 12 results are 16-bit: glyph 70000 is 4464.
        FixtureFace f("cmap-format12-wide-glyph");
        EXPECT_EQ(f.face->glyphForChar(&error, 0x10400), 4464);
        EXPECT_EQ(f.face->glyphForChar(&error, 0x10402), 65535);
        EXPECT_EQ(f.face->glyphForChar(&error, 0x10403), 0);  // 65536 wraps to 0
        EXPECT_EQ(f.face->glyphForChar(&error, 0x10404), 1);
    }
    {
        FixtureFace f("cmap-two-3-1");  // the later (3, 1) record is used
        EXPECT_EQ(f.face->glyphForChar(&error, 'A'), 50);
    }
    EXPECT_EQ(error, 0u);
}

TEST(CmapFormats, VariationSequences)
{
    FixtureFace f("cmap-format14");
    ASSERT_NE(f.face, nullptr);
    uint32_t error = 0;
    // A default sequence gives the base character's own glyph.
    EXPECT_EQ(f.face->glyphForVariation(&error, 0x41, 0xFE00), 5);
    EXPECT_EQ(f.face->glyphForVariation(&error, 0x42, 0xFE00), 77);
    EXPECT_EQ(f.face->glyphForVariation(&error, 0x4E00, 0xE0100), 99);
    EXPECT_EQ(f.face->glyphForVariation(&error, 0x4E01, 0xE0100), 8);
    EXPECT_EQ(f.face->glyphForVariation(&error, 0x41, 0xE0100), 0);
    EXPECT_EQ(f.face->glyphForVariation(&error, 0x43, 0xFE00), 0);
    EXPECT_EQ(error, 0u);

    // A face without variation sequences answers 0 without an error; the
    // subtable call itself refuses a null subtable.
    FixtureFace plain("cmap-format4");
    EXPECT_EQ(plain.face->glyphForVariation(&error, 0x41, 0xFE00), 0);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(CmapVariations::glyphFor(nullptr, &error, nullptr, 0x41, 0xFE00), 0);
    EXPECT_EQ(error, errors::kVariationsNullSubtable);
}

// A cmap table of hand-made records over one subtable.
struct HandCmap : testing::MemoryTable {
    explicit HandCmap(const Bytes& b) : MemoryTable(b.data)
    {
        table = CmapTable::open(systemHeapContext(), &error, reader);
    }
    ~HandCmap()
    {
        if (table)
            table->close();
    }
    CmapTable* table;
};

TEST(CmapTable, RefusesBadHeadersFormatsAndLengths)
{
    struct Case {
        const char* name;
        Bytes cmap;
        bool tableOpens;
        bool subtableOpens;
        ErrorParts error;
    };
    auto oneRecord = [](const Bytes& subtable) {
        Bytes b;
        b.u16(0).u16(1).u16(3).u16(1).u32(12).append(subtable.data);
        return b;
    };
    Bytes format0;
    format0.u16(0).u16(262).u16(0).zeros(256);
    Bytes format13;
    format13.u16(13).u16(0).u32(28).zeros(20);
    Bytes format4Long;
    format4Long.u16(4).u16(400).zeros(20);   // declares 400 bytes, has 24
    Bytes zeroLength;
    zeroLength.u16(6).u16(0).zeros(8);
    Bytes version1;
    version1.u16(1).u16(1).u16(3).u16(1).u32(12).append(format0.data);
    Bytes noRecords;
    noRecords.u16(0).u16(0);
    Bytes recordOutside;
    recordOutside.u16(0).u16(1).u16(3).u16(1).u32(5000);
    const Case cases[] = {
        {"format 0", oneRecord(format0), true, true, {0, 0, 0}},
        {"format 13", oneRecord(format13), true, false, {5, 4, 569}},
        {"declared length past the table", oneRecord(format4Long), true, false, {5, 6, 579}},
        {"length 0", oneRecord(zeroLength), true, false, {0, 0, 0}},
        {"version 1", version1, false, false, {5, 7, 72}},
        {"no records", noRecords, false, false, {5, 7, 72}},
        {"record offset outside", recordOutside, false, false, {2, 6, 60}},
    };
    for (const auto& c : cases) {
        HandCmap h(c.cmap);
        EXPECT_EQ(h.table != nullptr, c.tableOpens) << c.name;
        CmapSubtable* sub = h.table ? CmapSubtable::open(h.table, &h.error, 0) : nullptr;
        EXPECT_EQ(sub != nullptr, c.subtableOpens) << c.name;
        EXPECT_EQ(parts(h.error), c.error) << c.name;
        if (sub)
            CmapSubtable::close(h.table, sub);
        if (h.table) {
            EXPECT_EQ(h.reader->activeMappings(), 0) << c.name;
        }
    }

    uint32_t error = 0;
    EXPECT_EQ(CmapTable::open(systemHeapContext(), &error, nullptr), nullptr);
    EXPECT_EQ(error, errors::kCmapArguments);
    error = 0;
    EXPECT_EQ(CmapSubtable::open(nullptr, &error, 0), nullptr);
    EXPECT_EQ(error, errors::kSubtableNoTable);
}

TEST(CmapTable, HostileCountsStopAtTheSubtablesEnd)
{
    // Format 12 claiming 2^31 groups in a 28-byte subtable: the window scan
    // stops at the first read past it instead of walking the count.
    Bytes sub;
    sub.u16(12).u16(0).u32(28).u32(0).u32(0x7FFFFFFF).u32(0x41).u32(0x41).u32(9);
    Bytes cmap;
    cmap.u16(0).u16(1).u16(3).u16(10).u32(12).append(sub.data);
    HandCmap h(cmap);
    ASSERT_NE(h.table, nullptr);
    EncodingMatch match = h.table->findEncoding(&h.error, 3, 10);
    ASSERT_EQ(match.index, 0);
    CmapSubtable* s = CmapSubtable::open(h.table, &h.error, 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(errorKind(h.error), 6u);

    EXPECT_EQ(h.table->findEncoding(&h.error, 3, 10).index, -1);  // the error word is set
}

} // namespace
} // namespace fontengine
