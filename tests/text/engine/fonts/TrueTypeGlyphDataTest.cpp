// The TrueType glyph readers on hand-built loca, glyf and maxp bytes: the
// lookup with decreasing entries, headers, simple glyphs with wrapping
// coordinates and repeated flags, every coordinate form on either axis,
// component records, and their codes; and
// the emission of contours with implied midpoints.

#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/scaler/OutlineRecorder.h"
#include "text/engine/fonts/truetype/TrueTypeGlyphData.h"
#include "text/engine/fonts/truetype/TrueTypePathEmission.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::Bytes;
using testing::MemoryTable;
using testing::parts;

MaxpLimits limits(uint16_t points = 100, uint16_t contours = 10)
{
    MaxpLimits m;
    m.version = 0x10000;
    m.numGlyphs = 8;
    m.maxPoints = points;
    m.maxContours = contours;
    m.maxCompositePoints = points;
    m.maxCompositeContours = contours;
    return m;
}

struct Glyf {
    MemoryTable loca, glyf;
    TrueTypeGlyphTables tables;
    Glyf(std::vector<uint8_t> locaBytes, std::vector<uint8_t> glyfBytes, bool longLoca, uint32_t count)
        : loca(std::move(locaBytes)), glyf(std::move(glyfBytes)), tables(loca.reader, glyf.reader, longLoca, count) {}
};

std::vector<uint8_t> longLoca(std::initializer_list<uint32_t> entries)
{
    Bytes b;
    for (uint32_t e : entries)
        b.u32(e);
    return b.data;
}

struct Points {
    std::vector<uint8_t> on = std::vector<uint8_t>(100);
    std::vector<int32_t> xs = std::vector<int32_t>(100), ys = std::vector<int32_t>(100);
    std::vector<int32_t> starts = std::vector<int32_t>(10), ends = std::vector<int32_t>(10);
    SimpleGlyphOut out() { return {on.data(), xs.data(), ys.data(), starts.data(), ends.data(), 100, 10}; }
};

TEST(TrueTypeGlyphData, MaxpMustBeVersionOneOf32Bytes)
{
    Bytes good;
    good.u32(0x10000).u16(8).u16(100);
    good.zeros(32 - good.size());
    MemoryTable table(good.data);
    MaxpLimits m;
    uint32_t error = 0;
    ASSERT_TRUE(readMaxp(&error, table.reader, m));
    EXPECT_EQ(m.numGlyphs, 8);
    EXPECT_EQ(m.maxPoints, 100);

    Bytes cff;  // the 6-byte version 0.5 of CFF fonts
    cff.u32(0x5000).u16(8);
    MemoryTable half(cff.data);
    std::vector<uint8_t> shortBytes(good.data.begin(), good.data.begin() + 31);
    MemoryTable shortTable(shortBytes);
    for (MemoryTable* bad : {&half, &shortTable}) {
        error = 0;
        EXPECT_FALSE(readMaxp(&error, bad->reader, m));
        EXPECT_EQ(parts(error).kind, 7u);
    }
    error = 0;
    EXPECT_FALSE(readMaxp(&error, nullptr, m));
    EXPECT_EQ(parts(error).kind, 5u);
}

TEST(TrueTypeGlyphData, LocaLookup)
{
    // Long entries 0, 20, 10, 30, 40 over 40 bytes of glyf: glyph 1's next
    // entry decreases, so its length runs to the next larger one (30).
    Glyf g(longLoca({0, 20, 10, 30, 40}), std::vector<uint8_t>(40), true, 4);
    uint32_t offset, length;
    struct Case {
        uint32_t glyph, offset, length;
    } cases[] = {{0, 0, 20}, {1, 20, 10}, {2, 10, 20}, {3, 30, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(g.tables.locateGlyph(c.glyph, &offset, &length), 0);
        EXPECT_EQ(offset, c.offset) << c.glyph;
        EXPECT_EQ(length, c.length) << c.glyph;
    }
    // Past glyf's end: cut to it; at or beyond it: empty.
    Glyf past(longLoca({0, 50, 60}), std::vector<uint8_t>(40), true, 2);
    EXPECT_EQ(past.tables.locateGlyph(0, &offset, &length), 0);
    EXPECT_EQ(length, 40u);
    EXPECT_EQ(past.tables.locateGlyph(1, &offset, &length), 0);
    EXPECT_EQ(length, 0u);

    // Short entries that decrease keep their negative length, which the
    // header refuses as shorter than itself.
    Bytes shortLoca;
    shortLoca.u16(10).u16(5).u16(20);
    Glyf s(shortLoca.data, std::vector<uint8_t>(40), false, 2);
    GlyphFragment fragment;
    GlyphHeader header;
    EXPECT_EQ(s.tables.readGlyphHeader(0, fragment, header), ttcodes::kPastFragment);

    // No loca or no glyf.
    TrueTypeGlyphTables none(nullptr, nullptr, true, 1);
    EXPECT_EQ(none.locateGlyph(0, &offset, &length), ttcodes::kMissingTable);
    MemoryTable locaOnly(longLoca({0, 12}));
    TrueTypeGlyphTables noGlyf(locaOnly.reader, nullptr, true, 1);
    EXPECT_EQ(noGlyf.readGlyphHeader(0, fragment, header), 0);  // glyf length 0: empty
    EXPECT_EQ(header.kind, GlyphKind::Empty);
}

std::vector<uint8_t> header(int32_t contours, int32_t xMin = 0, int32_t yMin = 0, int32_t xMax = 10,
                            int32_t yMax = 10)
{
    Bytes b;
    b.u16(uint16_t(contours)).u16(uint16_t(xMin)).u16(uint16_t(yMin)).u16(uint16_t(xMax)).u16(uint16_t(yMax));
    return b.data;
}

// One glyph in glyf; the long loca around it.
struct OneGlyph : Glyf {
    explicit OneGlyph(const std::vector<uint8_t>& glyph)
        : Glyf(longLoca({0, uint32_t(glyph.size())}), glyph, true, 1) {}
};

TEST(TrueTypeGlyphData, TablesReadInPlaceAnswerAsTheirFragmentsDo)
{
    // The fragment form over two byte arrays, once through the callbacks
    // and once reading the arrays in place: every glyph (and one past the
    // count) gets the same code, offset, length, header and bytes, and the
    // in-place form maps nothing.
    struct Tables {
        std::vector<uint8_t> loca, glyf;
        uint32_t gets = 0;
    };
    auto get = [](uint32_t tag, uint32_t offset, uint32_t length, void* client) -> const uint8_t* {
        Tables& t = *static_cast<Tables*>(client);
        ++t.gets;
        const std::vector<uint8_t>& bytes = tag == makeTag("loca") ? t.loca : t.glyf;
        return uint64_t(offset) + length <= bytes.size() ? bytes.data() + offset : nullptr;
    };
    auto release = [](const uint8_t*, void*) {};
    Bytes shortPast;  // short entries whose second glyph runs past glyf's end
    shortPast.u16(0).u16(6).u16(20);
    Bytes shortDown;
    shortDown.u16(10).u16(5).u16(20);
    std::vector<uint8_t> glyphs = header(1, 0, 0, 10, 10);
    glyphs.resize(24);
    std::vector<uint8_t> badBox = header(1, 10, 0, 0, 10);
    glyphs.insert(glyphs.end(), badBox.begin(), badBox.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> loca;
        bool longLoca;
        uint32_t count;
    } cases[] = {
        {"decreasing long entries", longLoca({0, 20, 10, 30, 34}), true, 4},
        {"long entries past glyf", longLoca({0, 24, 60, 70}), true, 3},
        {"short entries past glyf", shortPast.data, false, 2},
        {"decreasing short entries", shortDown.data, false, 2},
        {"a loca shorter than the count", longLoca({0, 24}), true, 3},
    };
    for (const Case& c : cases) {
        Tables tables{c.loca, glyphs};
        TableFragments fragments{get, release, &tables};
        auto answers = [&](bool inPlace) {
            TrueTypeGlyphTables t(fragments, uint32_t(c.loca.size()), uint32_t(glyphs.size()), c.longLoca, c.count);
            if (inPlace)
                t.readInPlace(tables.loca.data(), tables.glyf.data());
            std::vector<int64_t> v;
            for (uint32_t glyph = 0; glyph <= c.count; ++glyph) {
                uint32_t offset = 0, length = 0;
                v.push_back(t.locateGlyph(glyph, &offset, &length));
                v.insert(v.end(), {offset, length});
                GlyphFragment fragment;
                GlyphHeader h;
                v.push_back(t.readGlyphHeader(glyph, fragment, h));
                v.insert(v.end(), {int64_t(h.kind), h.contours, h.xMin, h.yMin, h.xMax, h.yMax, fragment.end,
                                   fragment.position});
                if (fragment.bytes)
                    v.insert(v.end(), fragment.bytes, fragment.bytes + fragment.end);
                t.release(fragment);
            }
            return v;
        };
        std::vector<int64_t> mapped = answers(false);
        uint32_t mappedGets = tables.gets;
        tables.gets = 0;
        EXPECT_EQ(answers(true), mapped) << c.name;
        EXPECT_EQ(tables.gets, 0u) << c.name;
        EXPECT_GT(mappedGets, 0u) << c.name;
    }
}


TEST(TrueTypeGlyphData, HeadersAndTheirCodes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t code;
        GlyphKind kind;
    } cases[] = {
        {"0 contours in exactly 10 bytes: empty", header(0), 0, GlyphKind::Empty},
        {"-1: composite", Bytes().append(header(-1)).zeros(4).data, 0, GlyphKind::Composite},
        {"-2", header(-2), ttcodes::kBadContourCount, GlyphKind::Empty},
        {"xMin above xMax", header(1, 20, 0, 10, 10), ttcodes::kBadBox, GlyphKind::Empty},
        {"shorter than a header", std::vector<uint8_t>(9), ttcodes::kPastFragment, GlyphKind::Empty},
    };
    for (const Case& c : cases) {
        OneGlyph g(c.bytes);
        GlyphFragment fragment;
        GlyphHeader h;
        EXPECT_EQ(g.tables.readGlyphHeader(0, fragment, h), c.code) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(h.kind, c.kind) << c.what;
        }
        g.tables.release(fragment);
        EXPECT_EQ(g.glyf.reader->activeMappings(), 0) << c.what;
    }

    // 0 contours with more than 10 bytes is read as simple and refused.
    OneGlyph g(Bytes().append(header(0)).zeros(6).data);
    GlyphFragment fragment;
    GlyphHeader h;
    ASSERT_EQ(g.tables.readGlyphHeader(0, fragment, h), 0);
    EXPECT_EQ(h.kind, GlyphKind::Simple);
    Points p;
    SimpleGlyphOut out = p.out();
    uint32_t points = 0, contours = 0;
    EXPECT_EQ(readSimpleGlyph(fragment, h, limits(), out, &points, &contours), ttcodes::kBadContours);
    g.tables.release(fragment);

    // An empty glyph reads as one contour of the origin, no point counted.
    OneGlyph e(header(0));
    ASSERT_EQ(e.tables.readGlyphHeader(0, fragment, h), 0);
    EXPECT_EQ(readSimpleGlyph(fragment, h, limits(), out, &points, &contours), 0);
    EXPECT_EQ(out.contours, 1u);
    EXPECT_EQ(out.points, 0u);
    EXPECT_EQ(points, 0u);
    EXPECT_EQ(p.on[0], 1);
}

TEST(TrueTypeGlyphData, SimpleGlyphs)
{
    // Two contours (points 0-2 and 3-4), two instruction bytes, flags with a
    // repeat, x deltas of 20000 twice (the running x wraps past 32767), one
    // short positive and one short negative delta, y repeated.
    Bytes b;
    b.append(header(2, 0, 0, 100, 100)).u16(2).u16(4).u16(2).u8(0xAA).u8(0xBB);
    b.u8(0x01 | 0x08).u8(1);          // points 0-1: on curve, 16-bit x, 16-bit y
    b.u8(0x00);                       // point 2: off curve
    b.u8(0x01 | 0x02 | 0x10 | 0x20);  // point 3: short positive x, same y
    b.u8(0x01 | 0x02 | 0x20);         // point 4: short negative x, same y
    b.u16(20000).u16(20000).u16(uint16_t(-5)).u8(7).u8(9);
    b.u16(10).u16(uint16_t(-3)).u16(0);
    OneGlyph g(b.data);
    GlyphFragment fragment;
    GlyphHeader h;
    ASSERT_EQ(g.tables.readGlyphHeader(0, fragment, h), 0);
    Points p;
    SimpleGlyphOut out = p.out();
    uint32_t points = 0, contours = 0;
    ASSERT_EQ(readSimpleGlyph(fragment, h, limits(), out, &points, &contours), 0);
    EXPECT_EQ(out.points, 5u);
    EXPECT_EQ(out.contours, 2u);
    EXPECT_EQ(p.starts[1], 3);
    EXPECT_EQ(p.ends[1], 4);
    EXPECT_EQ(out.instructionLength, 2u);
    EXPECT_EQ(out.instructions[1], 0xBB);
    EXPECT_EQ(std::vector<int32_t>(p.xs.begin(), p.xs.begin() + 5),
              (std::vector<int32_t>{20000, 40000 - 65536, 40000 - 65536 - 5, 40000 - 65536 + 2, 40000 - 65536 - 7}));
    EXPECT_EQ(std::vector<int32_t>(p.ys.begin(), p.ys.begin() + 5), (std::vector<int32_t>{10, 7, 7, 7, 7}));
    EXPECT_EQ(std::vector<uint8_t>(p.on.begin(), p.on.begin() + 5), (std::vector<uint8_t>{1, 1, 0, 1, 1}));
    g.tables.release(fragment);

    // The same glyph cut anywhere short of its last byte: in the end
    // points, the instructions, a flag or its repeat count, a one-byte or
    // a two-byte coordinate (one of whose bytes may be there).
    for (size_t length = 10; length < b.data.size(); ++length) {
        OneGlyph cut(std::vector<uint8_t>(b.data.begin(), b.data.begin() + std::ptrdiff_t(length)));
        ASSERT_EQ(cut.tables.readGlyphHeader(0, fragment, h), 0) << length;
        points = contours = 0;
        EXPECT_EQ(readSimpleGlyph(fragment, h, limits(), out, &points, &contours), ttcodes::kPastFragment)
            << "cut to " << length << " bytes";
        cut.tables.release(fragment);
    }

    // Refusals: ends not increasing, more points than maxp, a repeat left
    // over, data cut short, too many contours.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        MaxpLimits maxp;
        int32_t code;
    } cases[] = {
        {"ends not increasing", Bytes().append(header(2)).u16(3).u16(3).u16(0).data, limits(), ttcodes::kBadPoints},
        {"beyond maxPoints", Bytes().append(header(1)).u16(10).u16(0).zeros(40).data, limits(5), ttcodes::kBadPoints},
        {"repeat left over", Bytes().append(header(1)).u16(1).u16(0).u8(0x09).u8(5).zeros(8).data, limits(),
         ttcodes::kBadPoints},
        {"coordinates cut short", Bytes().append(header(1)).u16(1).u16(0).u8(1).u8(1).u8(0).data, limits(),
         ttcodes::kPastFragment},
        {"more contours than maxp", Bytes().append(header(3)).u16(0).u16(1).u16(2).u16(0).zeros(9).data,
         limits(100, 2), ttcodes::kBadContours},
    };
    for (const Case& c : cases) {
        OneGlyph bad(c.bytes);
        ASSERT_EQ(bad.tables.readGlyphHeader(0, fragment, h), 0) << c.what;
        points = contours = 0;
        EXPECT_EQ(readSimpleGlyph(fragment, h, c.maxp, out, &points, &contours), c.code) << c.what;
        bad.tables.release(fragment);
    }
}

TEST(TrueTypeGlyphData, EveryCoordinateFormOnEitherAxisUpToTheGlyphsLastByte)
{
    // Each pairing of an x form and a y form, the flag repeated over three
    // points, in a glyph that ends at its last coordinate byte: the running
    // values, and every cut short of that byte refused.
    struct Form {
        const char* what;
        uint8_t xFlag, yFlag;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> values;
    } forms[] = {
        {"long", 0x00, 0x00, Bytes().u16(300).u16(uint16_t(-100)).u16(7).data, {300, 200, 207}},
        {"short positive", 0x12, 0x24, {5, 200, 1}, {5, 205, 206}},
        {"short negative", 0x02, 0x04, {5, 200, 1}, {-5, -205, -206}},
        {"same", 0x10, 0x20, {}, {0, 0, 0}},
    };
    for (const Form& x : forms)
        for (const Form& y : forms) {
            Bytes b;
            b.append(header(1)).u16(2).u16(0).u8(0x01 | 0x08 | x.xFlag | y.yFlag).u8(2);
            const size_t flagsEnd = b.size();
            b.data.insert(b.data.end(), x.bytes.begin(), x.bytes.end());
            b.data.insert(b.data.end(), y.bytes.begin(), y.bytes.end());
            const std::string what = std::string("x ") + x.what + ", y " + y.what;
            for (size_t length = flagsEnd; length <= b.size(); ++length) {
                OneGlyph g(std::vector<uint8_t>(b.data.begin(), b.data.begin() + std::ptrdiff_t(length)));
                GlyphFragment fragment;
                GlyphHeader h;
                ASSERT_EQ(g.tables.readGlyphHeader(0, fragment, h), 0) << what;
                Points p;
                SimpleGlyphOut out = p.out();
                uint32_t points = 0, contours = 0;
                const int32_t code = readSimpleGlyph(fragment, h, limits(), out, &points, &contours);
                g.tables.release(fragment);
                if (length < b.size()) {
                    EXPECT_EQ(code, ttcodes::kPastFragment) << what << " cut to " << length << " bytes";
                    continue;
                }
                ASSERT_EQ(code, 0) << what;
                EXPECT_EQ(std::vector<int32_t>(p.xs.begin(), p.xs.begin() + 3), x.values) << what;
                EXPECT_EQ(std::vector<int32_t>(p.ys.begin(), p.ys.begin() + 3), y.values) << what;
            }
        }
}

TEST(TrueTypeGlyphData, ComponentRecords)
{
    Bytes b;
    b.append(header(-1));
    // Word offsets (-300, 400), a 2x2 matrix, both offset-scaling bits
    // (unscaled wins), USE_MY_METRICS, more components.
    b.u16(0x0001 | 0x0002 | 0x0080 | 0x0800 | 0x1000 | 0x0200 | 0x0020).u16(7);
    b.u16(uint16_t(-300)).u16(400).u16(0x4000).u16(0x2000).u16(uint16_t(-0x2000)).u16(0x4000);
    // Byte point numbers 3 and 200, one scale, scaled offsets, instructions.
    b.u16(0x0008 | 0x0800 | 0x0100).u16(9).u8(3).u8(200).u16(0x6000);
    b.u16(3).u8(1).u8(2).u8(3);
    OneGlyph g(b.data);
    GlyphFragment fragment;
    GlyphHeader h;
    ASSERT_EQ(g.tables.readGlyphHeader(0, fragment, h), 0);
    ComponentRecord first, second;
    ASSERT_EQ(readComponent(fragment, first), 0);
    EXPECT_EQ(first.glyph, 7);
    EXPECT_TRUE(first.offsets);
    EXPECT_EQ(first.arg1, -300);
    EXPECT_EQ(first.arg2, 400);
    EXPECT_FALSE(first.scaledOffsets);
    EXPECT_TRUE(first.useMyMetrics);
    EXPECT_TRUE(first.hasMatrix);
    EXPECT_EQ(first.xx, 0x10000);
    EXPECT_EQ(first.xy, 0x8000);
    EXPECT_EQ(first.yx, -0x8000);
    EXPECT_FALSE(first.last);
    ASSERT_EQ(readComponent(fragment, second), 0);
    EXPECT_FALSE(second.offsets);
    EXPECT_EQ(second.arg1, 3);
    EXPECT_EQ(second.arg2, 200);
    EXPECT_TRUE(second.scaledOffsets);
    EXPECT_EQ(second.xx, 0x18000);
    EXPECT_EQ(second.yy, 0x18000);
    EXPECT_TRUE(second.hasInstructions);
    EXPECT_TRUE(second.last);
    const uint8_t* instructions = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(readCompositeInstructions(fragment, &instructions, &length), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(instructions[2], 3);
    EXPECT_EQ(readCompositeInstructions(fragment, &instructions, &length), ttcodes::kPastFragment);
    EXPECT_EQ(readComponent(fragment, second), ttcodes::kPastFragment);
    g.tables.release(fragment);

    // The CVT widened, at most the capacity.
    Bytes cvt;
    cvt.u16(uint16_t(-7)).u16(300).u16(5);
    MemoryTable cvtTable(cvt.data);
    int32_t values[2];
    uint32_t count = 0;
    EXPECT_EQ(readCvt(cvtTable.reader, values, 2, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(values[0], -7);
    EXPECT_EQ(values[1], 300);
    EXPECT_EQ(readCvt(nullptr, values, 2, &count), 0);
    EXPECT_EQ(count, 0u);
}

TEST(TrueTypeGlyphData, ContoursOfOffCurvePointsAndSinglePoints)
{
    // Four off-curve points: the contour starts and ends at the midpoint of
    // the last and the first. A lone point draws nothing. A contour whose
    // first point is off curve starts at its last point.
    constexpr int32_t u = 0x10000;
    int32_t xs[] = {0, 2 * u, 2 * u, 0, 9 * u, 5 * u, 6 * u, 5 * u};
    int32_t ys[] = {0, 0, 2 * u, 2 * u, 9 * u, 0, 1 * u, 2 * u};
    uint8_t on[] = {0, 0, 0, 0, 1, 0, 1, 1};
    int32_t ends[] = {3, 4, 7};
    uint32_t error = 0;
    OutlineRecorder recorder(systemHeapContext(), &error);
    testing::Outline o;
    recorder.begin(o.outline, OutlineMode::Quadratics);
    emitTrueTypeContours({xs, ys, on, ends, 3}, recorder);
    recorder.commit(systemHeapContext(), o.outline);
    auto r = testing::records(o.outline);
    std::vector<std::vector<int32_t>> got;
    for (const auto& rec : r) {
        std::vector<int32_t> v{int32_t(rec.kind)};
        for (PathPoint p : rec.points) {
            v.push_back(p.x / (u / 2));
            v.push_back(p.y / (u / 2));
        }
        got.push_back(v);
    }
    // In half units.
    EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{
                       {1, 0, 2}, {3, 0, 0, 2, 0}, {3, 4, 0, 4, 2}, {3, 4, 4, 2, 4}, {3, 0, 4, 0, 2},
                       {1, 10, 4}, {3, 10, 0, 12, 2}, {2, 10, 4}}));
}

TEST(TrueTypeGlyphData, ContoursRecordedInPlaceEqualTheElementsOneByOne)
{
    // Random contours (single points, all off-curve runs, mixed) recorded
    // straight into the recorder's buffer and through its sink calls one
    // element at a time: the same words, counts and box, and the same
    // buffer growth, for buffers too small for the whole, just large
    // enough, and roomy.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<int32_t> xs, ys, ends;
        std::vector<uint8_t> on;
        uint32_t contours = 1 + next(5);
        for (uint32_t c = 0; c < contours; ++c) {
            uint32_t points = 1 + next(9);
            for (uint32_t i = 0; i < points; ++i) {
                xs.push_back(int32_t(next(4000)) * 97 - 200000);
                ys.push_back(int32_t(next(4000)) * 89 - 150000);
                on.push_back(uint8_t(next(3) == 0 ? 0 : 1));
            }
            ends.push_back(int32_t(xs.size()) - 1);
        }
        const TrueTypeContours contours_{xs.data(), ys.data(), on.data(), ends.data(), contours};
        for (uint32_t capacityWords : {0u, 8u, 40u, uint32_t(6 * contours + 5 * xs.size() + 8), 4096u}) {
            auto run = [&](bool direct) {
                uint32_t error = 0;
                OutlineRecorder recorder(systemHeapContext(), &error);
                testing::Outline o;
                if (capacityWords) {
                    o.outline.words = static_cast<uint32_t*>(std::malloc(capacityWords * 4));
                    o.outline.capacity = capacityWords * 4;
                }
                recorder.begin(o.outline, OutlineMode::Quadratics);
                if (direct)
                    emitTrueTypeContours(contours_, recorder);
                else
                    emitTrueTypeContours(contours_, static_cast<PathSink&>(recorder));
                recorder.commit(systemHeapContext(), o.outline);
                const GlyphOutline& g = o.outline;
                std::vector<int64_t> v{error, g.capacity, g.moveCount, g.lineCount, g.quadCount, g.cubicCount,
                                       g.xMin, g.yMin, g.xMax, g.yMax};
                v.insert(v.end(), g.words, g.words + g.wordCount);
                return v;
            };
            EXPECT_EQ(run(true), run(false)) << "round " << round << ", " << capacityWords << " words";
        }
    }
}

} // namespace
} // namespace fontengine
