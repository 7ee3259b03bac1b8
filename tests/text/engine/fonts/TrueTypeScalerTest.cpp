// The TrueType scaler context's call sequence and checks, on DejaVu Sans
// and on copies of it with one field changed: the codes of each call out
// of order or without its inputs, the limits of unitsPerEm and of maxp,
// the scaler object's reaction to them, the guard words of the two work
// blocks after every glyph, the hinted path's whole-pixel origin and
// advance, and synthetic bold on a plain stem.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/truetype/TrueTypeScaler.h"
#include "text/engine/fonts/truetype/TrueTypeScalerKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fontengine {
namespace {

using testing::kPx;
using testing::Outline;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The directory record of 'tag': its offset field's position.
size_t recordOf(const std::vector<uint8_t>& font, const char (&tag)[5])
{
    uint32_t count = uint32_t(font[4]) << 8 | font[5];
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 12 + 16 * size_t(i);
        if (std::memcmp(&font[at], tag, 4) == 0)
            return at;
    }
    return 0;
}
uint32_t read32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void write16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

std::vector<uint8_t> withUnitsPerEm(uint32_t units)
{
    std::vector<uint8_t> font = testing::readFile(kDejaVu);
    size_t head = read32(font, recordOf(font, "head") + 8);
    write16(font, head + 18, units);
    return font;
}

// The key's callbacks over a face's own readers.
struct Fragments {
    FontFace* face;
    std::vector<TableMapping> open;
};
const uint8_t* get(uint32_t tag, uint32_t offset, uint32_t length, void* client)
{
    auto* f = static_cast<Fragments*>(client);
    FaceTable which = tag == makeTag("maxp")   ? FaceTable::Maxp
        : tag == makeTag("loca")               ? FaceTable::Loca
        : tag == makeTag("cvt ")               ? FaceTable::Cvt
        : tag == makeTag("fpgm")               ? FaceTable::Fpgm
        : tag == makeTag("prep")               ? FaceTable::Prep
                                               : FaceTable::Glyf;
    TableMapping m;
    m.offset = offset;
    m.length = int32_t(length);
    uint32_t error = 0;
    f->face->table(which)->map(&error, m);
    if (error || uint32_t(m.length) != length)
        return nullptr;
    f->open.push_back(m);
    return m.pointer;
}
void release(const uint8_t*, void*) { }

struct KeyFixture {
    explicit KeyFixture(std::vector<uint8_t> font) : face(std::move(font))
    {
        fragments.face = face.face;
        input.key = &key;
        input.getFragment = get;
        input.releaseFragment = release;
        input.client = &fragments;
        input.face = face.face;
        input.context = systemHeapContext();
        input.caches[0] = &caches[0];
        input.caches[1] = &caches[1];
    }
    ~KeyFixture()
    {
        for (ControlValueCache& c : caches)
            if (c.data)
                systemHeapContext()->free(systemHeapContext(), c.data);
    }
    // The key at 'ppem' pixels per em with its control value cache in
    // 'slot'; the font and its work blocks are set up on the first call.
    void openAt(int32_t ppem, uint32_t slot = 0)
    {
        if (fontBlock.empty()) {
            EXPECT_EQ(ScalerKey::newFont(input, &fontSize, &glyphSize), 0);
            fontBlock.resize(fontSize / 8 + 1);
            glyphBlock.resize(glyphSize / 8 + 1);
            input.fontBlock = reinterpret_cast<uint8_t*>(fontBlock.data());
            input.glyphBlock = reinterpret_cast<uint8_t*>(glyphBlock.data());
        }
        input.matrix = Matrix3();
        input.matrix.m[0][0] = input.matrix.m[1][1] = ppem * kPx;
        input.matrix.m[2][2] = 0x40000000;
        input.cacheSlot = slot;
        uint32_t flags = 0;
        EXPECT_EQ(ScalerKey::newTransformation(input, &flags), 0);
    }
    // A glyph's outline words, grid-fitted with hinting asked for, or plain.
    std::vector<uint32_t> outlineWords(uint32_t glyph, bool gridFit)
    {
        uint32_t error = 0;
        OutlineRecorder recorder(systemHeapContext(), &error);
        GlyphOutputRecord out;
        GlyphRequest request;
        if (gridFit)
            request.flags |= requestflags::kHinting;
        testing::Outline o;
        recorder.begin(o.outline, OutlineMode::Quadratics);
        request.sink = &recorder;
        EXPECT_EQ(ScalerKey::newGlyph(input, glyph, out), 0);
        const int32_t code = gridFit ? ScalerKey::gridFitOutline(input, out, request)
                                     : ScalerKey::plainOutline(input, out, request);
        EXPECT_EQ(code, 0);
        recorder.commit(systemHeapContext(), o.outline);
        return std::vector<uint32_t>(o.outline.words, o.outline.words + o.outline.wordCount);
    }
    ControlValueCache caches[2];
    testing::OpenedFace face;
    Fragments fragments{};
    ScalerKey key;
    ScalerKeyInput input;
    uint64_t fontSize = 0, glyphSize = 0;
    std::vector<uint64_t> fontBlock, glyphBlock;
};

// The composite fixture (truetype-components): glyph ids in its order.
enum FixtureGlyph : uint32_t {
    kSquare = 1, kWide, kMirrored, kMatched, kMetrics, kBothOffsets, kNested, kTooMany, kMinusTwo, kZeroContours,
    kXOnly, kShiftByAdvance
};

// One font unit is 1/64 pixel at 15.625 pixels per em of a 1000-unit font,
// so outlines come out exact: a unit is 1024 in 16.16.
constexpr int32_t kUnit = 1024;
const ScalerMatrix kUnitMatrix{1024000, 0, 0, 1024000, 0, 0};

// In the oversampled mode a hinted glyph whose instructions never anchor
// it along a whole-pixel axis (xOnly: MDAP along x, the wide axis) is
// rendered again without hinting: its outline is the plain one, and no
// anchoring mark is left. Outside that mode it is hinted as asked.
TEST(TrueTypeComponents, OversampledGlyphHintedOnlyAlongTheWideAxisIsRenderedUnhinted)
{
    testing::OpenedFace face("truetype-components");
    ASSERT_NE(face.face, nullptr) << face.error;
    uint32_t error = 0;
    const ScalerMatrix m{17 * kPx, 0, 0, -17 * kPx, kPx / 3, kPx / 7};
    for (uint32_t renderMode : {1u, 0u}) {
        FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), renderMode, 0);
        ASSERT_NE(scaler, nullptr) << error;
        Outline plain, hinted;
        ASSERT_TRUE(scaler->getGlyphOutline(&error, kXOnly, m, plain.outline)) << error;
        scaler->setOptions(&error, scaleroptions::kHinting);
        ASSERT_TRUE(scaler->getGlyphOutline(&error, kXOnly, m, hinted.outline)) << error;
        bool same = plain.outline.wordCount == hinted.outline.wordCount
            && std::equal(plain.outline.words, plain.outline.words + plain.outline.wordCount, hinted.outline.words);
        EXPECT_EQ(same, renderMode == 1) << renderMode;
        // Outside the oversampled mode both factors are 1, so MDAP marks.
        EXPECT_EQ((scaler->trueType()->lastResultFlags() & requestflags::kAnchored) != 0, renderMode == 0)
            << renderMode;
        FontScaler::destroy(scaler);
    }
}

// Hinting rounds the advance point's current x to whole pixels and keeps
// its original where the scaled advance puts it, so SHP from the advance
// point (shiftByAdvance: SRP1 5, SHP[1] on point 2) moves point 2 by that
// rounding: at 17 pixels per em the 150-unit advance scales to 163/64 and
// rounds to 192/64, and point 2 (x 100 units, 109/64) moves by 29/64. The
// other points stay where scaling puts them, and the advance is the
// rounded one.
TEST(TrueTypeComponents, ShiftFromTheAdvancePointMovesByItsRounding)
{
    testing::OpenedFace face("truetype-components");
    ASSERT_NE(face.face, nullptr) << face.error;
    uint32_t error = 0;
    FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 0,
                                            scaleroptions::kHinting);
    ASSERT_NE(scaler, nullptr) << error;
    const ScalerMatrix m{17 * kPx, 0, 0, -17 * kPx, 0, 0};
    struct Case {
        uint32_t glyph;
        std::vector<int32_t> xs;  // the contour's x coordinates in 1/64 pixel, sorted
    } cases[] = {
        {kSquare, {0, 0, 109, 109}},
        {kShiftByAdvance, {0, 0, 109, 138}},
    };
    for (const Case& c : cases) {
        Outline o;
        ASSERT_TRUE(scaler->getGlyphOutline(&error, c.glyph, m, o.outline)) << error;
        std::vector<int32_t> xs;
        for (const auto& r : testing::records(o.outline))
            for (const auto& p : r.points)
                xs.push_back(int32_t(p.x / 1024));
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::vector<int32_t> expected = c.xs;
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(xs, expected) << c.glyph;
        EXPECT_EQ(o.outline.penX, 3 * kPx) << c.glyph;
    }
    FontScaler::destroy(scaler);
}

// In the oversampled modes a hinted glyph of at most 32 pixels gets a
// complexity measure (the result's low byte, per em, so the same at every
// size up to 32 px for these glyphs); when the measure's share of the
// size squared, (measure << 8) / (size x size), is above the threshold
// (128), the glyph is rendered again at twice the size and scaled back,
// unmeasured: at 6 px the outline is then the 12 px one halved. The mono
// mode measures nothing, nor does any mode above 32 px.
TEST(TrueTypeScaler, BusyGlyphsAtSmallOversampledSizesAreRenderedEnlarged)
{
    testing::OpenedFace face(testing::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_NE(face.face, nullptr) << "DejaVu Sans is missing (scripts/setup installs it)";
    auto at = [](int32_t ppem) { return ScalerMatrix{ppem * kPx, 0, 0, -ppem * kPx, 0, 0}; };
    uint32_t enlarged = 0;
    for (uint32_t renderMode : {1u, 2u, 0u}) {
        uint32_t error = 0;
        FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), renderMode,
                                                scaleroptions::kHinting);
        ASSERT_NE(scaler, nullptr) << error;
        auto measure = [&] { return scaler->trueType()->lastResultFlags() & 0xFF; };
        for (uint32_t glyph : {36u /* A */, 68u /* a */, 3u /* space */, 1000u}) {
            Outline twelve, six, nine, forty;
            ASSERT_TRUE(scaler->getGlyphOutline(&error, glyph, at(12), twelve.outline)) << error;
            uint32_t m = measure();
            ASSERT_TRUE(scaler->getGlyphOutline(&error, glyph, at(40), forty.outline)) << error;
            EXPECT_EQ(measure(), 0u) << glyph;
            if (renderMode == 0) {
                EXPECT_EQ(m, 0u) << glyph;
                continue;
            }
            // Contours draw travel; the space has none.
            EXPECT_EQ(m == 0, glyph == 3) << glyph;
            ASSERT_TRUE(scaler->getGlyphOutline(&error, glyph, at(9), nine.outline)) << error;
            EXPECT_EQ(measure() != 0, m * 256 / 81 <= 128 && glyph != 3) << glyph;
            ASSERT_TRUE(scaler->getGlyphOutline(&error, glyph, at(6), six.outline)) << error;
            if (m * 256 / 36 <= 128) {
                EXPECT_EQ(measure(), m) << glyph;
                continue;
            }
            ++enlarged;
            EXPECT_EQ(measure(), 0u) << glyph;
            auto small = testing::records(six.outline), big = testing::records(twelve.outline);
            ASSERT_EQ(small.size(), big.size()) << glyph;
            for (size_t i = 0; i < small.size(); ++i) {
                ASSERT_EQ(small[i].points.size(), big[i].points.size()) << glyph;
                for (size_t k = 0; k < small[i].points.size(); ++k) {
                    EXPECT_EQ(small[i].points[k].x * 2, big[i].points[k].x) << glyph;
                    EXPECT_EQ(small[i].points[k].y * 2, big[i].points[k].y) << glyph;
                }
            }
            EXPECT_EQ(six.outline.penX * 2, twelve.outline.penX) << glyph;
        }
        FontScaler::destroy(scaler);
    }
    EXPECT_GT(enlarged, 0u);
}

TEST(TrueTypeComponents, PlacementMirroringAndMetrics)
{
    testing::OpenedFace face("truetype-components");
    ASSERT_NE(face.face, nullptr) << face.error;
    uint32_t error = 0;
    FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 1, 0);
    ASSERT_NE(scaler, nullptr) << error;
    struct Case {
        uint32_t glyph;
        int32_t xMin, yMin, xMax, yMax, advance;  // font units
        uint32_t moves;
    } cases[] = {
        {kSquare, 0, 0, 100, 100, 150, 1},
        // Mirrored in x, then moved right by 300.
        {kMirrored, 200, 0, 300, 100, 200, 1},
        // The second square's point 0 on the first's point 2 (100, 100);
        // the third's points 1000 lie beyond maxPoints and match point 0
        // with point 0.
        {kMatched, 0, 0, 200, 200, 200, 3},
        // USE_MY_METRICS on the second component: its advance of 900, not
        // the composite's 333.
        {kMetrics, 0, 0, 600, 100, 900, 2},
        // Flags 11 and 12 together: the offset stays unscaled (100, not 150).
        {kBothOffsets, 100, 0, 250, 150, 200, 1},
    };
    for (const Case& c : cases) {
        Outline o;
        ASSERT_TRUE(scaler->getGlyphOutline(&error, c.glyph, kUnitMatrix, o.outline)) << c.glyph << " " << error;
        EXPECT_EQ(o.outline.xMin, c.xMin * kUnit) << c.glyph;
        EXPECT_EQ(o.outline.yMin, c.yMin * kUnit) << c.glyph;
        EXPECT_EQ(o.outline.xMax, c.xMax * kUnit) << c.glyph;
        EXPECT_EQ(o.outline.yMax, c.yMax * kUnit) << c.glyph;
        EXPECT_EQ(o.outline.penX, c.advance * kUnit) << c.glyph;
        EXPECT_EQ(o.outline.moveCount, c.moves) << c.glyph;
    }
    // The broken glyphs fail the request, hinted or not (kind 15), and the
    // scaler stays usable.
    for (uint32_t options : {0u, 1u})
        for (uint32_t glyph : {kNested, kTooMany, kMinusTwo, kZeroContours}) {
            scaler->setOptions(&error, options);
            error = 0;
            Outline o;
            EXPECT_FALSE(scaler->getGlyphOutline(&error, glyph, kUnitMatrix, o.outline)) << glyph;
            EXPECT_EQ(errorKind(error), 15u) << glyph;
            EXPECT_EQ(o.outline.wordCount, 0u);
            error = 0;
            EXPECT_TRUE(scaler->getGlyphOutline(&error, kSquare, kUnitMatrix, o.outline));
        }
    FontScaler::destroy(scaler);
}

// The loader's own codes for the broken glyphs, and the reversed mark a
// mirroring component leaves on its contours.
TEST(TrueTypeComponents, LoaderCodesAndReversedContours)
{
    using namespace ttcodes;
    KeyFixture k(testing::readFile(testing::fixturePath("truetype-components.otf")));
    ASSERT_NE(k.face.face, nullptr);
    ASSERT_EQ(ScalerKey::newFont(k.input, &k.fontSize, &k.glyphSize), 0);
    std::vector<uint64_t> fontBlock(k.fontSize / 8 + 1), glyphBlock(k.glyphSize / 8 + 1);
    k.input.fontBlock = reinterpret_cast<uint8_t*>(fontBlock.data());
    k.input.glyphBlock = reinterpret_cast<uint8_t*>(glyphBlock.data());
    writeGuard(k.input.glyphBlock, k.glyphSize);
    k.input.matrix.m[0][0] = k.input.matrix.m[1][1] = 1024000;
    k.input.matrix.m[2][2] = 0x40000000;
    uint32_t flags = 0;
    ASSERT_EQ(ScalerKey::newTransformation(k.input, &flags), 0);
    struct Case {
        uint32_t glyph;
        int32_t code;
    };
    for (Case c : {Case{kNested, kComponentLimit}, Case{kTooMany, kComponentLimit}, Case{kMinusTwo, kBadContourCount},
                   Case{kZeroContours, kBadContours}, Case{kMatched, 0}}) {
        for (bool gridFit : {false, true}) {
            GlyphOutputRecord out;
            GlyphRequest request;
            ASSERT_EQ(ScalerKey::newGlyph(k.input, c.glyph, out), 0);
            int32_t code = gridFit ? ScalerKey::gridFitOutline(k.input, out, request)
                                   : ScalerKey::plainOutline(k.input, out, request);
            EXPECT_EQ(code, c.code) << c.glyph << (gridFit ? " grid-fitted" : " plain");
        }
    }
    const GlyphBlockLayout& l = k.key.glyphLayout;
    for (uint32_t glyph : {kSquare, kMirrored}) {
        GlyphOutputRecord out;
        GlyphRequest request;
        ASSERT_EQ(ScalerKey::newGlyph(k.input, glyph, out), 0);
        ASSERT_EQ(ScalerKey::plainOutline(k.input, out, request), 0);
        HintZone zone = zoneOver(k.input.glyphBlock + l.zone, l.points, l.contours);
        EXPECT_EQ(zone.contourFlags[0] & kContourReversed, glyph == kMirrored ? kContourReversed : 0) << glyph;
        EXPECT_TRUE(guardIntact(k.input.glyphBlock, k.glyphSize));
    }
}

TEST(TrueTypeScalerKey, CallSequenceAndInputChecks)
{
    using namespace ttcodes;
    KeyFixture k(testing::readFile(kDejaVu));
    ASSERT_NE(k.face.face, nullptr);
    // Inputs newFont needs.
    ScalerKeyInput none = k.input;
    none.key = nullptr;
    EXPECT_EQ(ScalerKey::newFont(none, &k.fontSize, &k.glyphSize), kNoKey);
    ScalerKeyInput noGet = k.input;
    noGet.getFragment = nullptr;
    EXPECT_EQ(ScalerKey::newFont(noGet, &k.fontSize, &k.glyphSize), kNoGetFragment);
    ScalerKeyInput noRelease = k.input;
    noRelease.releaseFragment = nullptr;
    EXPECT_EQ(ScalerKey::newFont(noRelease, &k.fontSize, &k.glyphSize), kNoReleaseFragment);
    // A glyph before a transformation; a transformation without blocks.
    ASSERT_EQ(ScalerKey::newFont(k.input, &k.fontSize, &k.glyphSize), 0);
    EXPECT_EQ(k.key.state, 2u);
    EXPECT_LE(k.glyphSize, kMaxGlyphBlockBytes);
    GlyphOutputRecord out;
    EXPECT_EQ(ScalerKey::newGlyph(k.input, 3, out), kOutOfSequence);
    uint32_t flags = 0;
    EXPECT_EQ(ScalerKey::newTransformation(k.input, &flags), kNoWorkBlock);
    std::vector<uint64_t> fontBlock(k.fontSize / 8 + 1), glyphBlock(k.glyphSize / 8 + 1);
    k.input.fontBlock = reinterpret_cast<uint8_t*>(fontBlock.data());
    k.input.glyphBlock = reinterpret_cast<uint8_t*>(glyphBlock.data());
    GlyphRequest request;
    EXPECT_EQ(ScalerKey::plainOutline(k.input, out, request), kOutOfSequence);
    k.input.matrix.m[0][0] = k.input.matrix.m[1][1] = 12 * kPx;
    k.input.matrix.m[2][2] = 0x40000000;
    ASSERT_EQ(ScalerKey::newTransformation(k.input, &flags), 0);
    EXPECT_EQ(k.key.state, 6u);
    // The glyph index must lie below numGlyphs.
    uint32_t count = k.key.maxp.numGlyphs;
    EXPECT_EQ(ScalerKey::newGlyph(k.input, count, out), kGlyphIndex);
    ASSERT_EQ(ScalerKey::newGlyph(k.input, count - 1, out), 0);
    EXPECT_EQ(k.key.state, 14u);
    EXPECT_EQ(out.glyph, count - 1);
    ASSERT_EQ(ScalerKey::plainOutline(k.input, out, request), 0);
    EXPECT_EQ(k.key.state, 30u);
}

// The graphics state fixture (truetype-states): glyph ids in its order.
enum StatesGlyph : uint32_t { kRounded = 1, kBare, kScanning, kZigzag };

// Every glyph starts from the graphics state the control value program
// left (scan type 4, dropout control at every size), restored from the
// cache with the storage, the CVT and the twilight points: a glyph whose
// own program sets scan type 5 does not hand it to the next glyph.
TEST(TrueTypeScalerKey, EveryGlyphStartsFromTheControlValueProgramsGraphicsState)
{
    KeyFixture k(testing::readFile(testing::fixturePath("truetype-states.otf")));
    ASSERT_NE(k.face.face, nullptr);
    ASSERT_EQ(ScalerKey::newFont(k.input, &k.fontSize, &k.glyphSize), 0);
    std::vector<uint64_t> fontBlock(k.fontSize / 8 + 1), glyphBlock(k.glyphSize / 8 + 1);
    k.input.fontBlock = reinterpret_cast<uint8_t*>(fontBlock.data());
    k.input.glyphBlock = reinterpret_cast<uint8_t*>(glyphBlock.data());
    k.input.matrix.m[0][0] = k.input.matrix.m[1][1] = 17 * kPx;
    k.input.matrix.m[2][2] = 0x40000000;
    uint32_t flags = 0;
    ASSERT_EQ(ScalerKey::newTransformation(k.input, &flags), 0);
    GlyphRequest request;
    // A glyph drawn without grid fitting also starts from that state.
    struct Step {
        uint32_t glyph;
        int32_t dropout;
        bool gridFit = true;
    };
    for (Step s : {Step{kBare, 4}, Step{kScanning, 5}, Step{kBare, 4}, Step{kRounded, 4}, Step{kScanning, 5},
                   Step{kRounded, 4}, Step{kScanning, 5}, Step{kBare, 4, false}, Step{kScanning, 5},
                   Step{kScanning, 4, false}}) {
        GlyphOutputRecord out;
        ASSERT_EQ(ScalerKey::newGlyph(k.input, s.glyph, out), 0);
        ASSERT_EQ(s.gridFit ? ScalerKey::gridFitOutline(k.input, out, request)
                            : ScalerKey::plainOutline(k.input, out, request),
                  0)
            << s.glyph;
        EXPECT_EQ(out.dropout, s.dropout) << s.glyph << (s.gridFit ? "" : " plain");
        EXPECT_FALSE(k.caches[0].mustRun);
    }
}

// A glyph drawn without grid fitting runs no program, so the storage, the
// CVT and the twilight points are not restored for it; the next grid-fitted
// glyph gets them back as the control value program left them, whatever a
// program wrote to them in between (and recorded in the globals).
TEST(TrueTypeScalerKey, TheNextGridFittedGlyphGetsBackTheControlValuesAPlainOneLeftAlone)
{
    KeyFixture k(testing::readFile(kDejaVu));
    ASSERT_NE(k.face.face, nullptr);
    k.openAt(12);
    HintGlobals& g = *k.key.globals;
    HintZone& twilight = *k.key.twilight;
    ASSERT_GT(g.cvtCount, 0u);
    uint32_t changed = 0;
    // Glyphs 36 to 92: the Latin letters and more.
    for (uint32_t glyph = 36; glyph < 93; ++glyph) {
        std::vector<uint32_t> hinted = k.outlineWords(glyph, true);
        ASSERT_FALSE(hinted.empty()) << glyph;
        for (uint32_t i = 0; i < g.cvtCount; ++i)
            g.cvt[i] += 5 * 64;
        for (uint32_t i = 0; i < g.storageCount; ++i)
            g.storage[i] = 12345;
        for (uint32_t i = 0; i < twilight.points; ++i)
            twilight.currentX[i] = twilight.originalX[i] = 999 * 64;
        g.wrote |= programwrites::kAll;
        std::vector<uint32_t> plain = k.outlineWords(glyph + 1, false);
        changed += plain != k.outlineWords(glyph + 1, true);
        EXPECT_EQ(k.outlineWords(glyph, true), hinted) << glyph;
    }
    // Hinting moves points here: the comparison above sees the CVT.
    EXPECT_GT(changed, 20u);
}

// New globals (another size, and its own cache slot) count as having
// written everything: coming back to a size restores all its cache holds,
// not only what programs wrote since.
TEST(TrueTypeScalerKey, BackFromAnotherSizesCacheEverythingIsRestored)
{
    KeyFixture k(testing::readFile(kDejaVu));
    ASSERT_NE(k.face.face, nullptr);
    // Glyphs 36 to 92 at 12 pixels per em (slot 0), the same at 29 (slot
    // 1, run there), then at 12 again from slot 0's cache.
    auto drawAll = [&] {
        std::vector<std::vector<uint32_t>> words;
        for (uint32_t glyph = 36; glyph < 93; ++glyph)
            words.push_back(k.outlineWords(glyph, true));
        return words;
    };
    k.openAt(12, 0);
    std::vector<std::vector<uint32_t>> first = drawAll();
    k.openAt(29, 1);
    k.caches[1].mustRun = true;
    drawAll();
    EXPECT_FALSE(k.caches[0].mustRun);
    k.openAt(12, 0);
    EXPECT_EQ(drawAll(), first);
}

// The control value program runs once for each size a scaler meets: for
// the size asked for, and for the enlarged size of a busy glyph's retry
// (twice the size, its own cache slot). Going to the enlarged size and
// back restores what it left at each, its graphics state included (the
// square's top left point, rounded along y, goes down to the grid as RDTG
// asks), and only a new size runs it again.
TEST(TrueTypeScaler, AnEnlargedRetryKeepsWhatEachSizesControlValueProgramLeft)
{
    testing::OpenedFace face("truetype-states");
    ASSERT_NE(face.face, nullptr) << face.error;
    uint32_t error = 0;
    FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 1,
                                            scaleroptions::kHinting);
    ASSERT_NE(scaler, nullptr) << error;
    // RDTG is in the control value program only.
    uint32_t programRuns = 0;
    scaler->trueType()->setHintTrace(
        [](void* client, uint32_t, uint8_t opcode, uint32_t) { *static_cast<uint32_t*>(client) += opcode == 0x7D; },
        &programRuns);
    auto at = [](int32_t ppem) { return ScalerMatrix{ppem * kPx, 0, 0, -ppem * kPx, 0, 0}; };
    // The top of the left edge: point 1, the one MDAP rounds.
    auto top = [](const Outline& o) {
        int64_t y = 0;
        for (const auto& r : testing::records(o.outline))
            for (const auto& p : r.points)
                if (p.x == 0)
                    y = std::min<int64_t>(y, p.y);
        return y;
    };
    Outline first;
    ASSERT_TRUE(scaler->getGlyphOutline(&error, kRounded, at(17), first.outline)) << error;
    EXPECT_EQ(programRuns, 1u);
    // 100 units at 17 pixels per em: 1.7 pixels, down to 1.
    EXPECT_EQ(top(first), -kPx);
    struct Step {
        uint32_t glyph;
        int32_t ppem;
        uint32_t runs;  // of the control value program so far
    };
    for (Step s : {Step{kZigzag, 17, 2}, Step{kRounded, 17, 2}, Step{kZigzag, 17, 2}, Step{kRounded, 17, 2},
                   Step{kRounded, 18, 3}, Step{kZigzag, 18, 4}, Step{kRounded, 18, 4}}) {
        Outline o;
        ASSERT_TRUE(scaler->getGlyphOutline(&error, s.glyph, at(s.ppem), o.outline)) << error;
        EXPECT_EQ(programRuns, s.runs) << s.glyph << " at " << s.ppem;
        if (s.glyph == kRounded) {
            EXPECT_EQ(top(o), -kPx) << s.ppem;
            if (s.ppem == 17) {
                EXPECT_TRUE(std::equal(o.outline.words, o.outline.words + o.outline.wordCount, first.outline.words,
                                       first.outline.words + first.outline.wordCount));
            }
        }
    }
    FontScaler::destroy(scaler);
}

// The scaler context records the length of each of its seven tables, hdmx
// among them, and the scaler object's table access serves hdmx's bytes:
// version 0, one record of 8 bytes, for 17 pixels per em, whose widths are
// the table's. A face without hdmx records length 0.
TEST(TrueTypeScaler, TheContextRecordsHdmxAndTheTableAccessServesIt)
{
    for (bool withHdmx : {true, false}) {
        testing::OpenedFace face(withHdmx ? testing::readFile(testing::fixturePath("truetype-states.otf"))
                                          : testing::readFile(kDejaVu));
        ASSERT_NE(face.face, nullptr);
        uint32_t error = 0;
        FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 1, 0);
        ASSERT_NE(scaler, nullptr) << error;
        Outline o;
        ASSERT_TRUE(scaler->getGlyphOutline(&error, 1, {17 * kPx, 0, 0, -17 * kPx, 0, 0}, o.outline)) << error;
        TrueTypeScaler* tt = scaler->trueType();
        ASSERT_NE(tt->key(), nullptr);
        EXPECT_EQ(tt->key()->tableTag[ScalerKey::Hdmx], makeTag("hdmx"));
        EXPECT_EQ(tt->key()->tableLength[ScalerKey::Hdmx], withHdmx ? 16u : 0u);
        const uint8_t* hdmx = tt->tableAccess(3, makeTag("hdmx"), 0, 16, nullptr);
        EXPECT_EQ(hdmx != nullptr, withHdmx);
        if (hdmx) {
            EXPECT_EQ(hdmx[0] << 8 | hdmx[1], 0);                                              // version
            EXPECT_EQ(hdmx[2] << 8 | hdmx[3], 1);                                              // records
            EXPECT_EQ(hdmx[4] << 24 | hdmx[5] << 16 | hdmx[6] << 8 | hdmx[7], 8);              // record size
            EXPECT_EQ(std::vector<uint8_t>(hdmx + 8, hdmx + 15), (std::vector<uint8_t>{17, 17, 4, 4, 4, 4, 17}));
            tt->tableAccess(4, 0, 0, 0, hdmx);
        }
        FontScaler::destroy(scaler);
    }
}

TEST(TrueTypeScalerKey, UnitsPerEmAndMaxpLimits)
{
    using namespace ttcodes;
    struct Case {
        uint32_t units;
        int32_t code;
    };
    for (Case c : {Case{15, kUnitsPerEm}, Case{16, 0}, Case{16384, 0}, Case{16385, kUnitsPerEm}}) {
        KeyFixture k(withUnitsPerEm(c.units));
        ASSERT_NE(k.face.face, nullptr) << c.units;
        EXPECT_EQ(ScalerKey::newFont(k.input, &k.fontSize, &k.glyphSize), c.code) << c.units;
        // The scaler object cannot open its context: kind 7 at the request.
        uint32_t error = 0;
        FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, k.face.face, systemHeapContext(), 1, 0);
        ASSERT_NE(scaler, nullptr);
        Outline o;
        bool ok = scaler->getGlyphOutline(&error, 36, {12 * kPx, 0, 0, -12 * kPx, 0, 0}, o.outline);
        EXPECT_EQ(ok, c.code == 0) << c.units;
        EXPECT_EQ(errorKind(error), c.code == 0 ? 0u : 7u) << c.units;
        FontScaler::destroy(scaler);
    }
    // maxp values beyond the limits, and a glyph block past 512000 bytes
    // (65527 points already take it there, as do 65535 component
    // elements), are 5120; the contour limit lies below the block's.
    struct Field {
        size_t offset;  // in maxp
        uint32_t value;
        int32_t code;
    };
    for (Field f : {Field{6, 10000, 0}, Field{6, 65527, kBadBox}, Field{10, 65528, kBadBox}, Field{8, 32767, 0},
                    Field{8, 32768, kBadBox}, Field{12, 32768, kBadBox}, Field{30, 65535, kBadBox}}) {
        std::vector<uint8_t> font = testing::readFile(kDejaVu);
        write16(font, read32(font, recordOf(font, "maxp") + 8) + f.offset, f.value);
        KeyFixture k(std::move(font));
        ASSERT_NE(k.face.face, nullptr);
        EXPECT_EQ(ScalerKey::newFont(k.input, &k.fontSize, &k.glyphSize), f.code) << f.offset << " " << f.value;
        if (f.code == 0) {
            EXPECT_LE(k.glyphSize, kMaxGlyphBlockBytes);
        }
    }
    // maxp one byte short.
    std::vector<uint8_t> font = testing::readFile(kDejaVu);
    size_t maxp = recordOf(font, "maxp");
    font[maxp + 15] = 31;
    KeyFixture k(std::move(font));
    ASSERT_NE(k.face.face, nullptr);
    EXPECT_EQ(ScalerKey::newFont(k.input, &k.fontSize, &k.glyphSize), kMissingTable);
    // And the scaler refuses such a face at once: maxp is not 32 bytes.
    uint32_t error = 0;
    EXPECT_EQ(FontScaler::create(systemHeapContext(), &error, k.face.face, systemHeapContext(), 1, 0), nullptr);
    EXPECT_EQ(error, errors::kMaxpMalformed);
}

TEST(TrueTypeScaler, GuardWordsHintingAndRenderModes)
{
    testing::OpenedFace face(testing::readFile(kDejaVu));
    ASSERT_NE(face.face, nullptr);
    uint32_t error = 0;
    FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 0, 0);
    ASSERT_NE(scaler, nullptr) << error;
    ASSERT_NE(scaler->trueType(), nullptr);
    Outline o;
    testing::Bitmap b;
    const ScalerMatrix m{13 * kPx, 0, 0, -13 * kPx, kPx / 3, 20 * kPx + kPx / 5};
    uint32_t glyphs = scaler->glyphCount();
    std::vector<uint32_t> unaligned;
    for (uint32_t options : {0u, 1u, 3u}) {
        scaler->setOptions(&error, options);
        for (uint32_t mode : {0u, 1u, 2u}) {
            scaler->setRenderMode(&error, mode);
            for (uint32_t glyph = 0; glyph < glyphs; glyph += 7) {
                ASSERT_TRUE(scaler->getGlyphOutline(&error, glyph, m, o.outline)) << glyph << " error " << error;
                ASSERT_TRUE(scaler->trueType()->guardsIntact()) << glyph;
                ASSERT_TRUE(scaler->getGlyphBitmap(&error, glyph, m, b.bitmap)) << glyph << " error " << error;
                ASSERT_TRUE(scaler->trueType()->guardsIntact()) << glyph;
                // Hinted monochrome glyphs start with whole advances; only
                // a glyph program that moves the advance point leaves a
                // fraction.
                int32_t advance = o.outline.penX - m.tx;
                if (options == 1 && mode == 0 && (advance & 0xFFFF) != 0)
                    unaligned.push_back(glyph);
            }
        }
    }
    // uni0195 and uni019C interpolate their advance point (IP of point
    // 44 and 41 between two stems): 12.8125 and 12.65625 pixels.
    EXPECT_EQ(unaligned, (std::vector<uint32_t>{343, 350}));
    // Render modes 1 and 2 ask for the oversampled request mode.
    scaler->setRenderMode(&error, 1);
    scaler->setOptions(&error, 0);
    ASSERT_TRUE(scaler->getGlyphOutline(&error, 36, m, o.outline));
    EXPECT_EQ(error, 0u);
    // An out-of-range glyph is kind 3 with an empty result.
    EXPECT_FALSE(scaler->getGlyphOutline(&error, glyphs, m, o.outline));
    EXPECT_EQ(errorKind(error), 3u);
    EXPECT_EQ(o.outline.wordCount, 0u);
    FontScaler::destroy(scaler);
}

// Synthetic bold of DejaVu Sans, and stem darkening (option 2) of the
// regular face: the stem of "l" (a plain rectangle drawn clockwise) widens
// by the x amount on both sides and rises by twice the y amount at the
// top; its foot stays on the baseline.
TEST(TrueTypeScaler, SyntheticBoldAndDarkeningWidenAStem)
{
    FaceStyle bold;
    bold.bold = true;
    testing::OpenedFace regular(testing::readFile(kDejaVu));
    testing::OpenedFace emboldened(testing::readFile(kDejaVu), &bold);
    ASSERT_NE(emboldened.face, nullptr);
    ASSERT_TRUE(emboldened.face->syntheticBold());
    uint32_t error = 0;
    FontScaler* plain = FontScaler::create(systemHeapContext(), &error, regular.face, systemHeapContext(), 1, 0);
    ASSERT_NE(plain, nullptr);
    uint16_t l = regular.face->glyphForChar(&error, 'l');
    struct Case {
        FontFace* face;
        uint32_t options;
        int32_t ppem;
    };
    for (Case c : {Case{emboldened.face, 0, 100}, Case{emboldened.face, 0, 12}, Case{regular.face, 2, 12},
                   Case{regular.face, 2, 16}}) {
        FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, c.face, systemHeapContext(), 1, c.options);
        ASSERT_NE(scaler, nullptr);
        const ScalerMatrix m{c.ppem * kPx, 0, 0, c.ppem * kPx, 0, 0};
        Outline a, b;
        ASSERT_TRUE(plain->getGlyphOutline(&error, l, m, a.outline));
        ASSERT_TRUE(scaler->getGlyphOutline(&error, l, m, b.outline));
        EmboldenAmounts amounts = scaler->trueType()->amounts();
        ASSERT_LT(amounts.x, 0) << c.ppem;  // stored negated
        ASSERT_GT(amounts.y, 0) << c.ppem;
        EXPECT_EQ(b.outline.xMin, a.outline.xMin + amounts.x) << c.ppem;
        EXPECT_EQ(b.outline.xMax, a.outline.xMax - amounts.x) << c.ppem;
        EXPECT_EQ(b.outline.yMax, a.outline.yMax + 2 * amounts.y) << c.ppem;
        EXPECT_EQ(b.outline.yMin, a.outline.yMin) << c.ppem;
        FontScaler::destroy(scaler);
    }
    FontScaler::destroy(plain);
}

// The request mode and factors of each render mode, and hinting in every
// mode: "a" anchors along y, so even the oversampled mode keeps the
// hinted outline (re-fitted along x), which differs from the plain one.
TEST(TrueTypeScaler, RenderModeFactorsAndTheUnhintedRetry)
{
    testing::OpenedFace face(testing::readFile(kDejaVu));
    uint32_t error = 0;
    FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 0, 0);
    ASSERT_NE(scaler, nullptr);
    const ScalerMatrix m{17 * kPx, 0, 0, -17 * kPx, kPx / 3, kPx / 7};
    struct Case {
        uint32_t renderMode, mode, xFactor, yFactor;
    };
    uint16_t a = face.face->glyphForChar(&error, 'a');
    for (Case c : {Case{0, 0, 1, 1}, Case{1, 7, 8, 1}, Case{2, 7, 6, 1}}) {
        scaler->setRenderMode(&error, c.renderMode);
        Outline plain, hinted;
        scaler->setOptions(&error, 0);
        ASSERT_TRUE(scaler->getGlyphOutline(&error, a, m, plain.outline));
        const GlyphRequest& r = scaler->trueType()->request();
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.xFactor, c.xFactor);
        EXPECT_EQ(r.yFactor, c.yFactor);
        scaler->setOptions(&error, 1);
        ASSERT_TRUE(scaler->getGlyphOutline(&error, a, m, hinted.outline));
        bool same = plain.outline.wordCount == hinted.outline.wordCount
            && std::equal(plain.outline.words, plain.outline.words + plain.outline.wordCount, hinted.outline.words);
        // Outside the oversampled mode the hinted path keeps its snapped
        // origin and advance.
        EXPECT_FALSE(same) << c.renderMode;
        EXPECT_EQ((hinted.outline.penX - m.tx) % kPx == 0, c.mode == 0) << c.renderMode;
        EXPECT_EQ(error, 0u);
    }
    FontScaler::destroy(scaler);
}

} // namespace
} // namespace fontengine

namespace fontengine {
namespace {

// Every glyph of the Debian TrueType faces, hinted (render mode 0) at 9 to
// 48 pixels per em: the font, control value and glyph programs all run to
// their end without an interpreter error, except three programs that are
// wrong in the font and fail on the interpreter's checks (each glyph is
// then drawn unhinted): DejaVu Sans uni019C ends with an IP on an empty
// stack (4368) and uni0250 asks DELTAP1 for 21 pairs with 18 on the stack
// (4368); DejaVu Serif "longs" at 21 px hands SHZ the zone number 18
// (4374), and so does its ligature glyph 1573.
TEST(TrueTypeScaler, HintedGlyphsOfTheDebianFacesRunWithoutInterpreterErrors)
{
    auto knownFault = [](const std::string& font, uint32_t glyph, int32_t ppem) {
        if (font.find("DejaVuSans.ttf") != std::string::npos)
            return glyph == 350 || glyph == 530;
        if (font.find("DejaVuSerif.ttf") != std::string::npos)
            return (glyph == 321 || glyph == 1573) && ppem == 21;
        return false;
    };
    uint32_t known = 0;
    const char* const fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    };
    for (const char* font : fonts) {
        testing::OpenedFace face(testing::readFile(font));
        ASSERT_NE(face.face, nullptr) << font;
        uint32_t error = 0;
        FontScaler* scaler
            = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 0, scaleroptions::kHinting);
        ASSERT_NE(scaler, nullptr) << font;
        ASSERT_NE(scaler->trueType(), nullptr);
        uint32_t glyphs = scaler->glyphCount();
        uint32_t failures = 0;
        for (int32_t ppem = 9; ppem <= 48; ++ppem) {
            const ScalerMatrix m{ppem * kPx, 0, 0, -ppem * kPx, 0, 0};
            Outline o;
            for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
                bool ok = scaler->getGlyphOutline(&error, glyph, m, o.outline);
                uint32_t flags = scaler->trueType()->lastResultFlags();
                bool failed = !ok || (flags & (requestflags::kInterpreterFailed | requestflags::kGlyphProgramFailed));
                // A failed program leaves the glyph drawn unhinted.
                if (failed && ok && knownFault(font, glyph, ppem)) {
                    ++known;
                    continue;
                }
                if (failed && failures++ < 5)
                    ADD_FAILURE() << font << " glyph " << glyph << " at " << ppem << " px: error " << error
                                  << " flags " << std::hex << flags;
            }
        }
        EXPECT_EQ(failures, 0u) << font;
        FontScaler::destroy(scaler);
    }
    EXPECT_EQ(known, 40u + 40u + 1u + 1u);
}

// The glyph work block is not cleared between glyphs: what a glyph leaves
// there (points, flags, stack, a program that failed half-way) must not
// reach the next one. Every glyph hinted and unhinted, drawn after its
// neighbour below and after its neighbour above, gives the same outline and
// pen position.
TEST(TrueTypeScaler, AGlyphDoesNotDependOnTheGlyphBeforeIt)
{
    const char* const fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    };
    for (const char* font : fonts) {
        testing::OpenedFace face(testing::readFile(font));
        ASSERT_NE(face.face, nullptr) << font;
        for (uint32_t options : {0u, scaleroptions::kHinting}) {
            uint32_t error = 0;
            FontScaler* scaler =
                FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 0, options);
            ASSERT_NE(scaler, nullptr) << font;
            const uint32_t glyphs = scaler->glyphCount();
            const ScalerMatrix m{13 * kPx, 0, 0, -13 * kPx, 0, 0};
            auto drawn = [&](bool upwards) {
                std::vector<std::vector<uint32_t>> out(glyphs);
                Outline o;
                for (uint32_t k = 0; k < glyphs; ++k) {
                    const uint32_t glyph = upwards ? k : glyphs - 1 - k;
                    uint32_t e = 0;
                    const bool ok = scaler->getGlyphOutline(&e, glyph, m, o.outline);
                    std::vector<uint32_t>& words = out[glyph];
                    words.assign(o.outline.words, o.outline.words + (ok ? o.outline.wordCount : 0));
                    words.push_back(uint32_t(o.outline.penX));
                    words.push_back(uint32_t(o.outline.penY));
                    words.push_back(ok ? 1 : 0);
                }
                return out;
            };
            const auto up = drawn(true), down = drawn(false);
            uint32_t differ = 0;
            for (uint32_t glyph = 0; glyph < glyphs; ++glyph)
                if (up[glyph] != down[glyph] && differ++ < 5)
                    ADD_FAILURE() << font << " options " << options << " glyph " << glyph;
            EXPECT_EQ(differ, 0u) << font << " options " << options;
            FontScaler::destroy(scaler);
        }
    }
}

} // namespace
} // namespace fontengine
