// Font bytes from outside: the memory source, every face it holds (up to
// four), every accessor over every glyph, the cmap of every character, and
// for CFF faces the CFF program: every charstring's extent, every glyph's
// font dictionary and its Private DICT, and a few glyphs through the glyph
// scaler (outlines in every mode, bitmaps in every render mode, hinted and
// darkened, upright and rotated); for TrueType faces every glyph through
// the glyf readers (header, points or component records).
// Bad fonts must give error words, never a read outside the input.

#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/fonts/truetype/TrueTypeGlyphData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace fontengine;

namespace {

// Accessor results are folded into sums that reach this volatile at the end of exercise(), so the
// optimizer cannot drop the calls as having no effect. The value itself is not checked; only
// checkKeptPath() compares results, and it aborts on a mismatch.
volatile int64_t g_sink;

// Sums what a charstring draws.
struct SummingPath : CffPathSink {
    int64_t sum = 0;
    void moveTo(int32_t x, int32_t y) override { sum += x ^ y; }
    void lineTo(int32_t x, int32_t y) override { sum += x - y; }
    void curveTo(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        sum += a + b + c + d + e + f;
    }
    void closePath() override { ++sum; }
};

uint32_t glyphCount(FontEngineContext* context, FontFace* face)
{
    uint32_t error = 0;
    FontTableSource* source = face->source();
    FontTableReader* maxp = source->openTable(context, &error, source, face->faceIndex(), makeTag("maxp"));
    // Without a readable maxp, 64 glyph ids are still tried, so the metric accessors also run on
    // such a face.
    if (!maxp)
        return 64;
    uint32_t count = maxp->readU16(&error, 4);
    maxp->release();
    // With 5 glyphs the caller visits ids 0 to 6. With 65535 it reaches 65536, an id that no
    // longer fits in 16 bits.
    return count + 2;  // and two past the end
}

int64_t exerciseCff(FontEngineContext* context, FontFace* face)
{
    FontTableReader* table = face->table(FaceTable::Cff);
    if (!table)
        return 0;
    uint32_t error = 0;
    CffFont* font = CffFont::open(context, &error, table);
    if (!font)
        return error;
    int64_t sum = font->glyphCount() + font->globalSubrCount();
    SummingPath path;
    // The interpreter gets the address of this error word once and run() takes none, so the resets
    // in the loop must write this same variable.
    CffCharStringInterpreter interpreter(context, &error);
    // The bound is inclusive, so the last pass asks for the id just past the end.
    for (uint32_t glyph = 0; glyph <= font->glyphCount(); ++glyph) {
        // A fresh error word for each glyph: one bad glyph does not stop
        // the others.
        error = 0;
        CffRange range = font->charstring(glyph);
        sum += range.start + range.length;
        // The dictionary's values are read only when one was selected for this glyph.
        if (font->selectFontDict(glyph))
            sum += font->stdVW() + font->localSubrCount() + font->hasLowContrast();
        int32_t width = 0;
        // Cleared a second time so that a failed charstring or dictionary lookup does not carry
        // over into the run.
        error = 0;
        interpreter.run(font, &path, glyph, &width);
        sum += width + interpreter.horizontalStemCount() + interpreter.verticalStemCount();
    }
    sum += path.sum;
    // The indexes are not checked against the subroutine counts, so a font with fewer than four
    // also gets out-of-range requests.
    for (uint32_t i = 0; i < 4; ++i)
        sum += font->globalSubr(i).length + font->localSubr(i).length;
    font->release();
    return sum;
}

bool sameBitmap(const GlyphBitmap& a, const GlyphBitmap& b)
{
    // Pitch and height must match before the pixels are compared, since the byte count below is
    // taken from 'a' alone.
    if (a.width != b.width || a.height != b.height || a.left != b.left || a.top != b.top || a.pitch != b.pitch
        || a.penX != b.penX || a.penY != b.penY)
        return false;
    const size_t bytes = size_t(a.pitch) * size_t(a.height);
    // An empty bitmap may have no pixels, and memcmp must not be given a null pointer even for
    // zero bytes, so zero bytes count as equal.
    return !bytes || std::memcmp(a.pixels, b.pixels, bytes) == 0;
}

// The glyph's path kept and converted again: the same bitmap as the font's
// at 'm' and, where the path serves it, a quarter pixel on.
void checkKeptPath(FontEngineContext* context, FontScaler* scaler, uint32_t glyph, const ScalerMatrix& m,
                   const GlyphBitmap& fromFont, GlyphBitmap& scratch)
{
    uint32_t error = 0;
    GlyphPath* path = scaler->makeGlyphPath(&error, glyph, m);
    if (!path)
        return;
    // The same matrix must give the same bitmap by either route. The abort makes the fuzzer report
    // a difference as a crash.
    if (!scaler->getGlyphBitmapFromPath(&error, *path, m, scratch) || !sameBitmap(scratch, fromFont))
        std::abort();
    ScalerMatrix moved = m;
    // Translations are 16.16 fixed point, so 1 << 14 is 16384 / 65536 = 0.25 pixel: a tx of 2.5
    // becomes 2.75.
    moved.tx += 1 << 14;
    if (scaler->pathServes(*path, moved)) {
        // A bitmap of its own, because 'fromFont' refers to the caller's bitmap and 'scratch'
        // takes the path's result.
        GlyphBitmap again;
        error = 0;
        const bool made = scaler->getGlyphBitmap(&error, glyph, moved, again);
        uint32_t pathError = 0;
        // Both routes must agree on success or failure. Both failing is accepted; pixels are
        // compared only when both succeeded. The separate error words keep a failure of the first
        // call out of the second.
        if (made != scaler->getGlyphBitmapFromPath(&pathError, *path, moved, scratch)
            || (made && !sameBitmap(scratch, again)))
            std::abort();
        context->free(context, again.pixels);
    }
    GlyphPath::destroy(context, path);
}

int64_t exerciseScaler(FontEngineContext* context, FontFace* face)
{
    uint32_t error = 0;
    FontScaler* scaler = FontScaler::create(context, &error, face, context, 1, 3);
    if (!scaler)
        return error;
    // In 16.16, the first matrix scales by 13 and flips y, with an offset of (2.5, 20). The second
    // has off-diagonal terms of about -0.61 and 0.63, which turn the glyph.
    const ScalerMatrix matrices[] = {{13 << 16, 0, 0, -(13 << 16), 5 << 15, 20 << 16},
                                     {30000, -40000, 41000, 29000, -(3 << 16), 7 << 16}};
    GlyphOutline outline;
    // The outline and both bitmaps are reused from glyph to glyph and freed once after the loops.
    GlyphBitmap bitmap, scratch;
    int64_t sum = scaler->glyphCount();
    // The first twelve glyphs and the one past the end.
    for (uint32_t i = 0; i <= 12; ++i) {
        // A font with fewer than twelve glyphs meets missing ids earlier: with 5 glyphs, ids 5 to
        // 11 are already past the end.
        uint32_t glyph = i < 12 ? i : scaler->glyphCount();
        // The four passes pair outline modes 0, 1, 2, 3 with render modes 0, 1, 2, 0 and matrices
        // 0, 1, 0, 1. Options are 3 until the last pass, which uses 15, so render mode 0 is seen
        // with both matrices and both option sets.
        for (uint32_t k = 0; k < 4; ++k) {
            const ScalerMatrix& m = matrices[k % 2];
            error = 0;
            scaler->setOutlineMode(&error, k);
            scaler->getGlyphOutline(&error, glyph, m, outline);
            sum += outline.wordCount + outline.xMax + outline.penX;
            error = 0;
            scaler->setRenderMode(&error, k % 3);
            scaler->setOptions(&error, k == 3 ? 15 : 3);
            if (scaler->getGlyphBitmap(&error, glyph, m, bitmap))
                checkKeptPath(context, scaler, glyph, m, bitmap, scratch);
            sum += bitmap.width * 3 + bitmap.height + bitmap.left;
            // Reads the first byte of the middle row, so the pixel buffer itself is touched: a
            // height of 7 gives row 3, at offset 3 * pitch.
            if (bitmap.pixels && bitmap.height > 0)
                sum += bitmap.pixels[bitmap.height / 2 * bitmap.pitch];
        }
    }
    context->free(context, outline.words);
    context->free(context, bitmap.pixels);
    context->free(context, scratch.pixels);
    FontScaler::destroy(scaler);
    return sum;
}

int64_t exerciseTrueTypeGlyphs(FontFace* face)
{
    uint32_t error = 0;
    MaxpLimits maxp;
    if (!readMaxp(&error, face->table(FaceTable::Maxp), maxp))
        return error;
    TrueTypeGlyphTables tables(face->table(FaceTable::Loca), face->table(FaceTable::Glyf),
                               face->indexToLocFormat() != 0, maxp.numGlyphs);
    // The larger limit sizes all five arrays, for points and contours alike: limits of 40 and 100
    // give 108 entries. The extra 8 keep the arrays non-empty when both limits are zero.
    uint32_t capacity = uint32_t(std::max(maxp.maxPoints, maxp.maxCompositePoints)) + 8;
    std::vector<uint8_t> on(capacity);
    std::vector<int32_t> xs(capacity), ys(capacity), starts(capacity), ends(capacity);
    int64_t sum = 0;
    for (uint32_t glyph = 0; glyph <= maxp.numGlyphs; ++glyph) {
        GlyphFragment fragment;
        GlyphHeader header;
        int32_t code = tables.readGlyphHeader(glyph, fragment, header);
        sum += code + header.xMax;
        if (code == 0 && header.kind == GlyphKind::Composite) {
            ComponentRecord c;
            // The font's own data says which component is last, so the cap of 64 ends a list that
            // never does. The components are only read, not followed into the glyphs they name.
            for (uint32_t i = 0; i < 64 && readComponent(fragment, c) == 0; ++i) {
                sum += c.glyph + c.arg1 + c.xy;
                if (c.last)
                    break;
            }
        } else if (code == 0) {
            // The arrays are shared by all glyphs and keep old values, so the loop below reads
            // only the first out.points entries.
            SimpleGlyphOut out(on.data(), xs.data(), ys.data(), starts.data(), ends.data(), capacity, capacity);
            uint32_t points = 0, contours = 0;
            sum += readSimpleGlyph(fragment, header, maxp, out, &points, &contours);
            for (uint32_t i = 0; i < out.points; ++i)
                sum += xs[i] ^ ys[i] ^ on[i];
        }
        // Released for failed headers too, and only after the component or point readers are done
        // with the fragment.
        tables.release(fragment);
    }
    return sum;
}

void exercise(FontEngineContext* context, FontFace* face)
{
    int64_t sum = 0;
    uint32_t count = glyphCount(context, face);
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
        uint32_t error = 0;
        sum += face->advanceWidth(&error, glyph) + face->leftSideBearing(&error, glyph);
        sum += face->verticalAdvance(&error, glyph) + face->topSideBearing(&error, glyph);
        sum += face->verticalOriginY(&error, glyph);
        // A size of 0 is asked for along with an ordinary one, to cover the degenerate case.
        sum += face->pixelAdvance(&error, glyph, 12) + face->pixelAdvance(&error, glyph, 0);
        int32_t x, y;
        face->kerning(&error, glyph, glyph + 1, &x, &y);
        sum += x + y + error;
    }
    // The range takes in the surrogates, which are not characters but must still be answered.
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        uint32_t error = 0;
        sum += face->glyphForChar(&error, c);
        if (c < 0x300) {
            sum += face->glyphForCharWithSymbolFallback(&error, c);
            // The low four bits of c pick one of the sixteen selectors U+FE00 to U+FE0F: 0x41 is
            // paired with U+FE01.
            sum += face->glyphForVariation(&error, c, 0xFE00 + (c & 15));
        }
    }
    uint32_t error = 0;
    for (uint32_t i = 0; i < 7; ++i)
        sum += face->baseline(&error, i, false) + face->baseline(&error, i, true);
    FaceMetrics4 box = face->ideographicEmBox();
    sum += box.v[0] + box.v[3] + face->syntheticBoldStrength() + face->syntheticBoldContrastStrength();
    sum += exerciseCff(context, face);
    sum += exerciseScaler(context, face);
    sum += exerciseTrueTypeGlyphs(face);
    // Purged only after the other exercises; the lookup that follows makes the face answer a
    // request after the purge.
    face->purge();
    sum += face->glyphForChar(&error, 0x4E00);
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The 16 MiB limit bounds the work for one input and also keeps the cast of size to uint32_t
    // below exact.
    if (size > (16u << 20))
        return 0;
    // A copy of exactly the input, so any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    FontEngineContext* context = systemHeapContext();
    uint32_t error = 0;
    uint32_t faceCount = 0;
    FontTableSource* source = FontTableSource::createFromMemory(context, &error, bytes.data(), uint32_t(size), 0,
                                                                &faceCount);
    if (!source)
        return 0;
    // A source can come back with the error word set. Its faces are then skipped, but it is still
    // destroyed below.
    if (!error) {
        FaceStyle style{nullptr, 0, true, true};
        for (uint32_t index = 0; index < faceCount && index < 4; ++index) {
            uint32_t faceError = 0;
            // Faces 0 and 2 open without a style, 1 and 3 with one, so a collection covers both
            // ways.
            FontFace* face = FontFace::open(context, &faceError, source, index, index % 2 ? &style : nullptr);
            if (face)
                exercise(context, face);
            // Also reached with null when the open failed. Each face is closed before the source
            // it was opened from is destroyed.
            FontFace::close(face);
        }
    }
    source->destroy(source);
    return 0;
}
