// FontFace over the built-in fallback font and the fixture fonts: metric
// choices and their defaults, cmap record choice, symbol fallback,
// baselines, user data, allocation failures and purging.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/tables/FallbackFont.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace fontengine {
namespace {

using testing::ErrorParts;
using testing::OpenedFace;
using testing::parts;

struct Lines {
    int32_t ascender, descender, lineGap;
    bool operator==(const Lines&) const = default;
};
Lines lines(const FontFace* face)
{
    Lines l;
    face->lineMetrics(&l.ascender, &l.descender, &l.lineGap);
    return l;
}

TEST(FontFace, FallbackFontHasRealValuesEverywhere)
{
    uint32_t error = 0;
    FontTableSource* source = FontTableSource::createFallback(systemHeapContext(), &error);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clientValue, 0);
    FontFace* face = FontFace::open(systemHeapContext(), &error, source, 0);
    ASSERT_NE(face, nullptr) << parts(error).site;
    // The checked-in bytes are what tools/fallbackfont/make_fallback_font.py
    // writes today.
    std::vector<uint8_t> built = testing::readFile(testing::fixturePath("fallback.otf"));
    EXPECT_EQ(std::vector<uint8_t>(kFallbackFont, kFallbackFont + kFallbackFontLength), built);

    for (uint32_t c = 0; c <= 0x10FFFF; c += (c < 0x30000 ? 1 : 97))
        ASSERT_EQ(face->glyphForChar(&error, c), 0) << c;
    EXPECT_EQ(face->unitsPerEm(), 1000);
    EXPECT_EQ(face->advanceWidth(&error, 0), 500);
    EXPECT_EQ(face->leftSideBearing(&error, 0), 0);
    EXPECT_EQ(face->verticalAdvance(&error, 0), 700);
    EXPECT_EQ(face->verticalOriginY(&error, 0), 700);
    EXPECT_EQ(lines(face), (Lines{678, -322, 200}));  // from OS/2: its typo ascender exceeds its descender
    EXPECT_EQ(face->hheaDescender(), -322);
    EXPECT_TRUE(face->isCFF());
    EXPECT_TRUE(face->hasVerticalMetrics());
    EXPECT_FALSE(face->hasKerning());
    EXPECT_FALSE(face->isSymbolEncoded());
    EXPECT_EQ(face->xHeight(), 395);
    EXPECT_EQ(face->capHeight(), 615);
    EXPECT_EQ(face->weightClass(), 400);
    EXPECT_EQ(face->fsType(), 8);
    int32_t a, b;
    face->strikeoutMetrics(&a, &b);
    EXPECT_EQ(a, 237);
    EXPECT_EQ(b, 50);
    face->underlineMetrics(&a, &b);
    EXPECT_EQ(a, -75);
    EXPECT_EQ(b, 50);
    EXPECT_EQ(face->subscriptMetrics().v[3], 75);
    EXPECT_EQ(face->superscriptMetrics().v[3], 350);
    EXPECT_EQ(face->boundingBox().v[3], 700);
    EXPECT_EQ(face->pixelAdvance(&error, 0, 12), 6);
    EXPECT_EQ(face->pixelAdvance(&error, 0, 13), 7);  // 6.5 rounds up
    EXPECT_EQ(error, 0u);
    FontFace::close(face);
    source->destroy(source);
}

TEST(FontFace, LineMetricsChooseAndDefault)
{
    struct Case {
        const char* fixture;
        Lines lines;
        int32_t hheaDescender;
    } const cases[] = {
        // Without OS/2 and hhea: 1481, -558 and 410 of 2048 at 1000 units.
        {"metrics-no-os2-hhea", {723, -272, 200}, -272},
        {"metrics-typo-not-greater", {810, -190, 20}, -190},
        // hhea descender -200 and OS/2 typo descender +200: the sign follows hhea.
        {"metrics-positive-typo-descender", {800, -200, 0}, -200},
        {"cmap-format4", {750, -250, 90}, -200},
    };
    for (const auto& c : cases) {
        OpenedFace f(c.fixture);
        ASSERT_NE(f.face, nullptr) << c.fixture;
        EXPECT_EQ(lines(f.face), c.lines) << c.fixture;
        EXPECT_EQ(f.face->hheaDescender(), c.hheaDescender) << c.fixture;
    }

    // The OS/2 and post defaults, scaled to 1000 units.
    OpenedFace f("metrics-no-os2-hhea");
    EXPECT_EQ(f.face->weightClass(), -1);
    EXPECT_EQ(f.face->subscriptMetrics().v[0], 600);
    EXPECT_EQ(f.face->superscriptMetrics().v[3], 350);
    int32_t a, b;
    f.face->strikeoutMetrics(&a, &b);
    EXPECT_EQ(a, 262);
    EXPECT_EQ(b, 50);
    EXPECT_EQ(f.face->xHeight(), 438);
    EXPECT_EQ(f.face->capHeight(), 651);
    EXPECT_EQ(f.face->advanceWidth(&f.error, 3), 0);  // no hmtx without hhea
    EXPECT_EQ(f.face->verticalAdvance(&f.error, 3), 1000);
}

TEST(FontFace, BaselinesWithoutBase)
{
    OpenedFace f("cmap-format4");
    ASSERT_NE(f.face, nullptr);
    uint32_t error = 0;
    const int32_t horizontal[6] = {750, 250, -250, 0, 750, -250};
    const int32_t vertical[6] = {1000, 500, 0, 250, 1000, 0};  // roman = -descender
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(f.face->baseline(&error, i, false), horizontal[i]) << i;
        EXPECT_EQ(f.face->baseline(&error, i, true), vertical[i]) << i;
    }
    FaceMetrics4 box = f.face->ideographicEmBox();
    EXPECT_EQ(box.v[0], 0);
    EXPECT_EQ(box.v[1], -250);
    EXPECT_EQ(box.v[2], 1000);
    EXPECT_EQ(box.v[3], 750);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(f.face->baseline(&error, 6, false), 0);
    EXPECT_EQ(parts(error), (ErrorParts{6, 3, 1479}));
    error = errors::kFaceNoHead;
    f.face->baseline(&error, 7, true);
    EXPECT_EQ(error, errors::kFaceNoHead);  // a pending error stays
}

TEST(FontFace, CmapRecordChoiceAndSymbolFallback)
{
    OpenedFace symbol("cmap-symbol");
    ASSERT_NE(symbol.face, nullptr);
    uint32_t error = 0;
    EXPECT_TRUE(symbol.face->isSymbolEncoded());
    EXPECT_EQ(symbol.face->glyphForChar(&error, 'A'), 0);
    EXPECT_EQ(symbol.face->glyphForCharWithSymbolFallback(&error, 'A'), 0xF041u);
    EXPECT_EQ(symbol.face->glyphForChar(&error, 0xF041), 10);
    EXPECT_EQ(symbol.face->glyphForCharWithSymbolFallback(&error, 'a'), uint32_t('a'));  // nothing maps
    EXPECT_EQ(symbol.face->glyphForCharWithSymbolFallback(&error, 0x141), 0x141u);      // above 255
    EXPECT_EQ(error, 0u);

    OpenedFace plain("cmap-format4");
    EXPECT_FALSE(plain.face->isSymbolEncoded());
    EXPECT_EQ(plain.face->glyphForCharWithSymbolFallback(&error, 'A'), uint32_t('A'));

    // A (1, 0) record alone is no Unicode subtable.
    OpenedFace mac("cmap-mac-only");
    EXPECT_EQ(mac.face, nullptr);
    EXPECT_EQ(parts(mac.error), (ErrorParts{6, 7, 202}));

    OpenedFace both("outlines-cff-and-glyf");  // glyf without loca is no TrueType face
    ASSERT_NE(both.face, nullptr);
    EXPECT_TRUE(both.face->isCFF());
    EXPECT_EQ(both.face->glyphLocator(), nullptr);
}

TEST(FontFace, OpenFailures)
{
    uint32_t error = 0;
    EXPECT_EQ(FontFace::open(systemHeapContext(), &error, nullptr, 0), nullptr);
    EXPECT_EQ(parts(error), (ErrorParts{6, 3, 472}));

    // A font with a cmap but no head.
    std::vector<uint8_t> fixture = testing::readFile(testing::fixturePath("cmap-format4.otf"));
    uint32_t e = 0;
    FontTableSource* source = FontTableSource::createFromMemory(systemHeapContext(), &e, fixture.data(),
                                                                uint32_t(fixture.size()), 0, nullptr);
    source->hasTable = [](uint32_t* e, FontTableSource* s, uint32_t face, uint32_t tag) -> int32_t {
        return tag != 0x68656164 && s->tableLength(e, s, face, tag) != 0;  // hide 'head'
    };
    EXPECT_EQ(FontFace::open(systemHeapContext(), &e, source, 0), nullptr);
    EXPECT_EQ(parts(e), (ErrorParts{6, 7, 258}));
    source->destroy(source);
}

// The review's reproducer: a 12 KB TrueType font (a fixture's tables with
// a small font program and control values added) with one directory
// record's offset (field 8) or length (field 12) replaced.
std::vector<uint8_t> withDirectoryRecord(const char (&tag)[5], uint32_t field, uint32_t value)
{
    std::vector<uint8_t> fixture = testing::readFile(testing::fixturePath("truetype-states.otf"));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tables;
    uint32_t count = uint32_t(fixture[4] << 8 | fixture[5]);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = fixture.data() + 12 + 16 * i;
        auto u32 = [&](int at) { return uint32_t(record[at] << 24 | record[at + 1] << 16 | record[at + 2] << 8 | record[at + 3]); };
        tables.emplace_back(std::string(reinterpret_cast<const char*>(record), 4),
                            std::vector<uint8_t>(fixture.begin() + u32(8), fixture.begin() + u32(8) + u32(12)));
    }
    tables.emplace_back("fpgm", std::vector<uint8_t>{0xB0, 0x00, 0x21});  // PUSHB 0, POP
    tables.emplace_back("cvt ", std::vector<uint8_t>{0x00, 0x40, 0x00, 0x80});
    std::vector<uint8_t> font = testing::makeSfnt(tables);
    font.resize(12 * 1024);
    for (uint32_t i = 0; i < tables.size(); ++i) {
        uint8_t* record = font.data() + 12 + 16 * i;
        if (std::string(reinterpret_cast<char*>(record), 4) != tag)
            continue;
        for (int k = 0; k < 4; ++k)
            record[field + k] = uint8_t(value >> (24 - 8 * k));
    }
    return font;
}

// Every table the face keeps is checked against the file before its length
// sizes anything: a record whose extent leaves the 12 KB file refuses the
// face with the memory source's "table outside the data".
TEST(FontFace, ATableWhoseExtentLeavesTheFileRefusesTheFace)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> font;
    };
    const Case cases[] = {
        {"fpgm of length 0x7FFFFFFF", withDirectoryRecord("fpgm", 12, 0x7FFFFFFF)},
        {"cvt of length 0xFFFFFFFF", withDirectoryRecord("cvt ", 12, 0xFFFFFFFF)},
        {"glyf one byte past the end", withDirectoryRecord("glyf", 12, 12 * 1024)},
        {"hmtx at the file's end", withDirectoryRecord("hmtx", 8, 12 * 1024)},
        {"maxp at offset 0xFFFFFFF0", withDirectoryRecord("maxp", 8, 0xFFFFFFF0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedFace f(c.font);
        EXPECT_EQ(f.face, nullptr);
        EXPECT_EQ(parts(f.error), (ErrorParts{10, 7, 127}));
    }
    // The same font with its directory as written opens, and keeps the
    // font program at its real length.
    OpenedFace intact(withDirectoryRecord("fpgm", 0, 0x6670676D));  // the tag itself: unchanged
    ASSERT_NE(intact.face, nullptr) << intact.error;
    ASSERT_NE(intact.face->table(FaceTable::Fpgm), nullptr);
    EXPECT_EQ(intact.face->table(FaceTable::Fpgm)->length(), 3);
}

// An engine context over the C heap that keeps the most it was ever asked
// to hold at once (each block carries its size in front). It refuses any
// block over 64 MiB, counted all the same, so that an engine that asks for
// gigabytes is seen without the machine giving them.
struct PeakContext {
    FontEngineContext context{};
    size_t live = 0;
    size_t peak = 0;

    static constexpr size_t kHeader = alignof(std::max_align_t);
    static constexpr size_t kRefusedAbove = size_t(64) << 20;
    static PeakContext* of(FontEngineContext* c) { return static_cast<PeakContext*>(c->user); }
    static size_t& sizeOf(void* block) { return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader); }
    // Whether a block of 'bytes' may be made while 'freed' bytes go.
    bool ask(size_t bytes, size_t freed)
    {
        peak = std::max(peak, live - freed + bytes);
        return bytes <= kRefusedAbove;
    }

    PeakContext()
    {
        context.user = this;
        context.allocate = [](FontEngineContext* c, size_t bytes) -> void* {
            char* raw = of(c)->ask(bytes, 0) ? static_cast<char*>(std::malloc(kHeader + bytes)) : nullptr;
            if (!raw)
                return nullptr;
            of(c)->live += bytes;
            sizeOf(raw + kHeader) = bytes;
            return raw + kHeader;
        };
        context.reallocate = [](FontEngineContext* c, void* block, size_t bytes) -> void* {
            const size_t old = block ? sizeOf(block) : 0;
            char* raw = of(c)->ask(bytes, old)
                            ? static_cast<char*>(std::realloc(block ? static_cast<char*>(block) - kHeader : nullptr, kHeader + bytes))
                            : nullptr;
            if (!raw)
                return nullptr;
            of(c)->live += bytes - old;
            sizeOf(raw + kHeader) = bytes;
            return raw + kHeader;
        };
        context.free = [](FontEngineContext* c, void* block) {
            if (!block)
                return;
            of(c)->live -= sizeOf(block);
            std::free(static_cast<char*>(block) - kHeader);
        };
    }
};

// The review's reproducer as a file (the fixture maker's fpgm-past-end.ttf,
// which the face fuzz target replays too): 12 KB whose directory claims
// 0x7FFFFFFF bytes of font program. The face is refused with the memory
// source's error, and the engine never holds more than a small multiple of
// the file. Were the face opened, the scaler below would size its work
// block by the claimed length, which is what the bound catches.
TEST(FontFace, TheFontWhoseProgramClaimsTwoGigabytesIsRefusedInBoundedMemory)
{
    PeakContext counting;
    OpenedFace f(testing::readFile(testing::fixturePath("fpgm-past-end.ttf")), nullptr, &counting.context);
    ASSERT_EQ(f.bytes.size(), 12u * 1024);
    if (f.face) {
        uint32_t error = 0;
        FontScaler* scaler = FontScaler::create(&counting.context, &error, f.face, &counting.context, 1, 3);
        GlyphOutline outline;
        if (scaler)
            scaler->getGlyphOutline(&error, 1, ScalerMatrix{12 << 16, 0, 0, -(12 << 16), 0, 0}, outline);
        counting.context.free(&counting.context, outline.words);
        FontScaler::destroy(scaler);
    }
    EXPECT_EQ(f.face, nullptr);
    EXPECT_EQ(parts(f.error), (ErrorParts{10, 7, 127}));
    EXPECT_LT(counting.peak, size_t(1) << 20) << "bytes asked for at once";
}

TEST(FontFace, EveryAllocationFailureIsReportedAndLeaksNothing)
{
    std::vector<uint8_t> fixture = testing::readFile(testing::fixturePath("cmap-format14.otf"));
    bool opened = false;
    for (int64_t n = 0; n < 200 && !opened; ++n) {
        testing::FailingContext failing;
        failing.failAt = n;
        {
            OpenedFace f(fixture, nullptr, failing.get());
            opened = f.face != nullptr;
            if (!opened) {
                EXPECT_EQ(errorKind(f.error), 1u) << "allocation " << n;
            }
        }
        EXPECT_EQ(failing.live, 0) << "allocation " << n;
        if (!opened)
            continue;
        EXPECT_GT(n, 5);
    }
    EXPECT_TRUE(opened);
}

TEST(FontFace, UserDataStyleAndPurge)
{
    FaceStyle bold{nullptr, 0, true, true};
    OpenedFace f("cmap-format4", &bold);
    ASSERT_NE(f.face, nullptr);
    EXPECT_TRUE(f.face->syntheticBold());
    EXPECT_TRUE(f.face->syntheticItalic());
    EXPECT_EQ(f.face->syntheticBoldStrength(), 30);
    EXPECT_EQ(f.face->syntheticBoldContrastStrength(), 20);
    EXPECT_EQ(f.face->sourceClientValue(), 4);

    static int destroyed = 0;
    int first = 1, second = 2;
    f.face->setUserData(&first, [](void* p) { destroyed += *static_cast<int*>(p); });
    f.face->setUserData(&second, [](void* p) { destroyed += 10 * *static_cast<int*>(p); });
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(f.face->userData(), &second);

    uint32_t error = 0;
    uint16_t before = f.face->glyphForChar(&error, 0x4E03);
    int32_t advance = f.face->advanceWidth(&error, 7);
    f.face->purge();
    EXPECT_EQ(f.face->glyphForChar(&error, 0x4E03), before);
    EXPECT_EQ(f.face->advanceWidth(&error, 7), advance);
    EXPECT_EQ(error, 0u);
    EXPECT_NE(before, 0);

    FontFace::close(f.face);
    f.face = nullptr;
    EXPECT_EQ(destroyed, 21);
}

} // namespace
} // namespace fontengine
