// Every glyph of two Debian TrueType faces through the scaler, digested
// and held against the digests the scaler gave when they were recorded:
// outlines in every outline mode (each glyph into a reused buffer and into
// an empty one: words, counts, box, pen and error) and bitmaps in every
// render mode (size, place, pen and pixels), with hinting and darkening on
// and off, plain and skewed, at sizes from 9 to 37 px. Any change to a
// single word or pixel of any glyph changes a digest; a new release of the
// fonts-dejavu package changes them too (then record them again from a
// build whose output is known to be unchanged).

#include "text/engine/fonts/glyphs/FontScaler.h"
#include "tests/text/engine/fonts/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fontengine {
namespace {

uint64_t mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0x100000001b3ull;
}

uint64_t outlineDigest(FontScaler& scaler, const ScalerMatrix& m)
{
    uint64_t h = 1469598103934665603ull;
    GlyphOutline reused;
    for (uint32_t glyph = 0; glyph < scaler.glyphCount(); ++glyph)
        for (int fresh = 0; fresh < 2; ++fresh) {
            GlyphOutline empty;
            GlyphOutline& out = fresh ? empty : reused;
            uint32_t error = 0;
            h = mix(h, scaler.getGlyphOutline(&error, glyph, m, out));
            h = mix(h, error);
            for (int32_t v : {out.xMin, out.yMin, out.xMax, out.yMax, out.penX, out.penY})
                h = mix(h, uint32_t(v));
            for (uint32_t v : {out.moveCount, out.lineCount, out.quadCount, out.cubicCount, out.wordCount})
                h = mix(h, v);
            for (uint32_t i = 0; i < out.wordCount; ++i)
                h = mix(h, out.words[i]);
            std::free(empty.words);
        }
    std::free(reused.words);
    return h;
}

uint64_t bitmapDigest(FontScaler& scaler, const ScalerMatrix& m)
{
    uint64_t h = 1469598103934665603ull;
    GlyphBitmap b;
    for (uint32_t glyph = 0; glyph < scaler.glyphCount(); ++glyph) {
        uint32_t error = 0;
        h = mix(h, scaler.getGlyphBitmap(&error, glyph, m, b));
        h = mix(h, error);
        for (int32_t v : {b.width, b.height, b.left, b.top, b.penX, b.penY, b.pitch})
            h = mix(h, uint32_t(v));
        const uint32_t bytes = uint32_t(b.height) * uint32_t(b.pitch < 0 ? -b.pitch : b.pitch);
        for (uint32_t i = 0; i < bytes; ++i)
            h = mix(h, b.pixels[i]);
    }
    std::free(b.pixels);
    return h;
}

TEST(TrueTypeOutlineDigests, EveryGlyphKeepsItsOutlineAndBitmap)
{
    struct Case {
        const char* font;
        uint32_t options;  // scaleroptions: 1 hinting, 2 darkening
        bool skewed;
        int32_t ppem;
        bool bitmap;
        // Both modes are set for either request: a hinted outline differs
        // between render modes (LCD, 2, hints it oversampled across).
        uint32_t outlineMode, renderMode;
        uint64_t digest;
    };
    const char* const sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* const serifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    const Case cases[] = {
        {sans, 0, false, 12, false, 1, 2, 0xf6768806ac73b908},   {sans, 0, true, 16, false, 2, 2, 0x99498cb164c24bb0},
        {sans, 1, false, 16, false, 1, 2, 0x632b95df7526ac83},   {sans, 1, true, 12, false, 3, 2, 0x77d464babd0511ad},
        {sans, 2, false, 24, false, 0, 2, 0xbb0123bb62c8a6b2},   {sans, 3, true, 37, false, 1, 2, 0xb036ee17cae13a28},
        {sans, 3, false, 9, false, 2, 1, 0x45848465e67108f5},    {sans, 0, false, 16, true, 3, 1, 0xf2b47ddfd78ce5d3},
        {sans, 1, false, 12, true, 3, 0, 0x869717512dc8b689},    {sans, 2, true, 24, true, 3, 2, 0x3e437aedc21177b4},
        {sans, 3, false, 16, true, 3, 1, 0x484630bf4f452e55},    {serifBold, 0, false, 12, false, 1, 2, 0x3a5cfd4c6284f24e},
        {serifBold, 0, true, 16, false, 2, 2, 0xf91c0b915d3aa23b}, {serifBold, 1, false, 16, false, 1, 2, 0xeb40686ae5266e62},
        {serifBold, 1, true, 12, false, 3, 2, 0x4f582fbac35f833d}, {serifBold, 2, false, 24, false, 0, 2, 0xe0090abe6eaa5fdd},
        {serifBold, 3, true, 37, false, 1, 2, 0xbdf012f0f50fd91b}, {serifBold, 3, false, 9, false, 2, 1, 0x50a66d2e97996fbe},
        {serifBold, 0, false, 16, true, 3, 1, 0x1028d505e9a24ccd}, {serifBold, 1, false, 12, true, 3, 0, 0x5878c71553761b1d},
        {serifBold, 2, true, 24, true, 3, 2, 0x7f799d66d94e55c3},  {serifBold, 3, false, 16, true, 3, 1, 0x352f2c183a029ddb},
    };
    for (const char* path : {sans, serifBold}) {
        testing::OpenedFace f(testing::readFile(path));
        ASSERT_NE(f.face, nullptr) << path << " is missing (scripts/setup installs it)";
        for (const Case& c : cases) {
            if (c.font != path)
                continue;
            uint32_t error = 0;
            FontScaler* scaler = FontScaler::create(systemHeapContext(), &error, f.face, systemHeapContext(), 1,
                                                    c.options);
            ASSERT_NE(scaler, nullptr) << path;
            // y grows downwards; the skew leans x by a fifth of y and moves
            // the glyph a quarter pixel.
            const int32_t s = c.ppem << 16;
            const ScalerMatrix m{s, 0, c.skewed ? s / 5 : 0, -s, c.skewed ? 0x4000 : 0, 0};
            scaler->setOutlineMode(&error, c.outlineMode);
            scaler->setRenderMode(&error, c.renderMode);
            const uint64_t digest = c.bitmap ? bitmapDigest(*scaler, m) : outlineDigest(*scaler, m);
            FontScaler::destroy(scaler);
            char text[17];
            std::snprintf(text, sizeof text, "%016" PRIx64, digest);
            EXPECT_EQ(digest, c.digest) << path << ", options " << c.options << (c.skewed ? ", skewed, " : ", ")
                                        << c.ppem << " px, " << (c.bitmap ? "bitmap" : "outline") << ", modes "
                                        << c.outlineMode << "/" << c.renderMode << ": " << text;
        }
    }
}

} // namespace
} // namespace fontengine
