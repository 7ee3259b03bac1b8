/*
 * Renders glyphs of one face by handing each request to a CFF or a TrueType scaler, one of which
 * is picked when the object is created. Outline, bitmap and path requests all run inside request,
 * which resets the shared error word, checks the matrix, runs the work and empties the result on
 * failure. The recorder, rasterizer and path sink are reused from one request to the next and
 * report into that same word. A path made by makeGlyphPath can later be replayed into a bitmap,
 * provided pathServes accepts it for the settings and matrix of that moment.
 */
#include "text/engine/fonts/glyphs/FontScaler.h"

#include "text/engine/fonts/cff/CffScaler.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/scaler/BitmapFinish.h"
#include "text/engine/fonts/truetype/TrueTypeScaler.h"

#include <cstdlib>

namespace fontengine {

namespace {

// Zeroes the size and placement and puts the pen at the matrix translation. Other fields of the
// bitmap are left as they are.
void clearBitmap(GlyphBitmap& bitmap, const ScalerMatrix& matrix)
{
    bitmap.width = bitmap.height = bitmap.left = bitmap.top = bitmap.pitch = 0;
    bitmap.penX = matrix.tx;
    bitmap.penY = matrix.ty;
}

} // namespace

// The three helpers are given the address of m_error, so the object has to stay where it was
// built.
FontScaler::FontScaler(FontEngineContext* context, FontEngineContext* output, FontFace* face)
    : m_context(context), m_output(output), m_face(face), m_recorder(context, &m_error), m_raster(context, &m_error), m_pathSink(context, &m_error)
{
}

FontScaler* FontScaler::create(FontEngineContext* context, uint32_t* error, FontFace* face, FontEngineContext* output,
                               uint32_t renderMode, uint32_t options)
{
    if (!face || !output) {
        setEngineError(error, errors::kScalerNoFace);
        return nullptr;
    }
    FontScaler* scaler = createIn<FontScaler>(context, context, output, face);
    if (!scaler) {
        setEngineError(error, errors::kScalerNoMemory);
        return nullptr;
    }
    // Both settings come before the technology's scaler is made: TrueTypeScaler::create needs the
    // mode, and with m_trueType still null the setters only store their values. Errors gather in
    // m_error, so one test covers both calls.
    scaler->setRenderMode(&scaler->m_error, renderMode);
    scaler->setOptions(&scaler->m_error, options);
    if (!scaler->m_error) {
        if (face->isCFF())
            scaler->m_cff = CffScaler::create(context, &scaler->m_error, face);
        else
            scaler->m_trueType = TrueTypeScaler::create(context, &scaler->m_error, face, scaler->m_renderMode);
    }
    if (scaler->m_error) {
        // The code is copied out first, because destroy takes the word that holds it away.
        setEngineError(error, scaler->m_error);
        destroy(scaler);
        return nullptr;
    }
    return scaler;
}

void FontScaler::destroy(FontScaler* scaler)
{
    if (!scaler)
        return;
    // At most one of the two is set, so one of these calls gets null. Both come before the scaler
    // itself goes, since it holds the pointers.
    CffScaler::destroy(scaler->m_cff);
    TrueTypeScaler::destroy(scaler->m_trueType);
    destroyIn(scaler->m_context, scaler);
}

void FontScaler::setRenderMode(uint32_t* error, uint32_t mode)
{
    if (mode > 2) {
        setEngineError(error, errors::kScalerRenderMode);
        return;
    }
    // Only the TrueType scaler is told of a change. The CFF scaler gets the mode as an argument of
    // each request.
    if (m_trueType)
        m_trueType->setRenderMode(RenderMode(mode));
    m_renderMode = RenderMode(mode);
}

void FontScaler::setOptions(uint32_t* error, uint32_t options)
{
    if (options > scaleroptions::kAll) {
        setEngineError(error, errors::kScalerOptions);
        return;
    }
    // The comparison needs the old value, so m_options is overwritten only afterwards.
    if (m_trueType && options != m_options)
        m_trueType->setOptions(options);
    m_options = options;
}

void FontScaler::setOutlineMode(uint32_t* error, uint32_t mode)
{
    if (mode > 3) {
        setEngineError(error, errors::kScalerOutlineMode);
        return;
    }
    m_outlineMode = OutlineMode(mode);
}

uint32_t FontScaler::glyphCount() const
{
    return m_cff ? m_cff->glyphCount() : m_trueType ? m_trueType->glyphCount() : 0;
}

bool FontScaler::matrixInRange(const ScalerMatrix& m)
{
    // Widened to 64 bits because the absolute value of the lowest 32-bit integer does not fit in
    // 32. The limits are inclusive: 2000 << 16 passes and one more fails.
    for (int32_t v : {m.a, m.b, m.c, m.d})
        if (std::abs(int64_t(v)) > kMaxLinear)
            return false;
    return std::abs(int64_t(m.tx)) <= kMaxTranslation && std::abs(int64_t(m.ty)) <= kMaxTranslation;
}

template<typename Run, typename Clear>
bool FontScaler::request(uint32_t* error, const ScalerMatrix& matrix, Run run, Clear clear)
{
    // Drops the code left by the previous request, so one failure does not make the next request
    // fail.
    m_error = 0;
    bool ok = false;
    if (!matrixInRange(matrix))
        setEngineError(&m_error, errors::kScalerMatrix);
    else
        ok = run();
    // A run that returns false without a code still gets one, since the test below looks only at
    // m_error. For the same reason a run that returns true but left an error counts as failed.
    if (!ok && !m_error)
        setEngineError(&m_error, errors::kScalerNoFace);
    if (!m_error)
        return true;
    setEngineError(error, m_error);
    clear();
    return false;
}

bool FontScaler::getGlyphOutline(uint32_t* error, uint32_t glyph, const ScalerMatrix& matrix, GlyphOutline& outline)
{
    return request(
        error, matrix,
        [&] {
            // Counted before the glyph is run, so a failed glyph counts too, while a matrix
            // refused by request does not.
            ++m_decoded;
            if (m_trueType)
                return m_trueType->outline(glyph & 0xFFFF, matrix, m_options, m_outlineMode, m_recorder, m_output,
                                           outline);
            return m_cff->outline(glyph & 0xFFFF, matrix, m_options, m_outlineMode, m_recorder, m_output, outline);
        },
        [&] {
            // Only counts, bounds and pen are reset. With the counts at zero, words left in the
            // buffer are no longer part of the outline.
            outline.xMin = outline.yMin = outline.xMax = outline.yMax = 0;
            outline.moveCount = outline.lineCount = outline.quadCount = outline.cubicCount = 0;
            outline.wordCount = 0;
            outline.penX = matrix.tx;
            outline.penY = matrix.ty;
        });
}

bool FontScaler::getGlyphBitmap(uint32_t* error, uint32_t glyph, const ScalerMatrix& matrix, GlyphBitmap& bitmap)
{
    return request(
        error, matrix,
        [&] {
            ++m_decoded;
            if (m_trueType)
                return m_trueType->bitmap(glyph & 0xFFFF, matrix, m_options, m_renderMode, m_raster, m_output,
                                          bitmap);
            return m_cff->bitmap(glyph & 0xFFFF, matrix, m_options, m_renderMode, m_raster, m_output, bitmap);
        },
        [&] { clearBitmap(bitmap, matrix); });
}

// The result of request can be ignored: made stays null or is reset to null on failure.
GlyphPath* FontScaler::makeGlyphPath(uint32_t* error, uint32_t glyph, const ScalerMatrix& matrix)
{
    GlyphPath* made = nullptr;
    request(
        error, matrix,
        [&] {
            ++m_decoded;
            GlyphPath facts;
            bool ok = m_trueType
                ? m_trueType->path(glyph & 0xFFFF, matrix, m_options, m_renderMode, m_pathSink, facts)
                : m_cff->path(glyph & 0xFFFF, matrix, m_options, m_renderMode, m_pathSink, facts);
            // m_error is tested as well because the path sink reports there, whatever the scaler
            // returned.
            if (!ok || m_error)
                return false;
            made = GlyphPath::create(m_output, m_pathSink.words(), m_pathSink.wordCount());
            if (!made) {
                setEngineError(&m_error, errors::kScalerNoMemory);
                return false;
            }
            // The assignment from facts overwrites the whole header, including the two sizes that
            // create filled in, so they are saved and put back.
            const uint32_t byteSize = made->byteSize, wordCount = made->wordCount;
            *made = facts;
            made->byteSize = byteSize;
            made->wordCount = wordCount;
            // The linear part, mode and options are stored for pathServes to compare. Only hinting
            // and darkening are kept, so a change in other options does not rule the path out.
            made->linear[0] = matrix.a;
            made->linear[1] = matrix.b;
            made->linear[2] = matrix.c;
            made->linear[3] = matrix.d;
            made->renderMode = uint8_t(m_renderMode);
            made->options = uint8_t(m_options & (scaleroptions::kHinting | scaleroptions::kDarkening));
            return true;
        },
        [&] {
            GlyphPath::destroy(m_output, made);
            made = nullptr;
        });
    return made;
}

bool FontScaler::pathServes(const GlyphPath& path, const ScalerMatrix& matrix) const
{
    // In Lcd mode x is held at three times the resolution, so the x origin is scaled by 3 before
    // comparing.
    const int32_t oversampling = m_renderMode == RenderMode::Lcd ? 3 : 1;
    // A path flagged kModeShared also serves a different mode, as long as neither mode is Lcd.
    const bool sameMode = path.renderMode == uint8_t(m_renderMode)
        || ((path.flags & GlyphPath::kModeShared) && m_renderMode != RenderMode::Lcd
            && path.renderMode != uint8_t(RenderMode::Lcd));
    // Only the fraction of the translation matters: a path that is not movable still serves after
    // a whole-pixel shift. For tx = 0x18000 the fraction is 0x8000, or 0x18000 in Lcd mode.
    const bool sameOrigin = (path.flags & GlyphPath::kMovable)
        || (path.originX == (matrix.tx & 0xFFFF) * oversampling && path.originY == (matrix.ty & 0xFFFF));
    return sameMode && sameOrigin && path.oversampling == oversampling
        && path.options == (m_options & (scaleroptions::kHinting | scaleroptions::kDarkening))
        && path.linear[0] == matrix.a && path.linear[1] == matrix.b && path.linear[2] == matrix.c
        && path.linear[3] == matrix.d;
}

bool FontScaler::getGlyphBitmapFromPath(uint32_t* error, const GlyphPath& path, const ScalerMatrix& matrix,
                                        GlyphBitmap& bitmap)
{
    return request(
        error, matrix,
        [&] {
            if (!pathServes(path, matrix)) {
                setEngineError(&m_error, errors::kScalerPathMismatch);
                return false;
            }
            const int32_t oversampling = path.oversampling;
            // The rasterizer is shared with getGlyphBitmap, so it is reset before the replay.
            m_raster.reset();
            // Shifts by the wanted fraction less the one the path was made at: from 0x4000 to
            // 0xC000 without oversampling is 0x8000, half a pixel. For a path that is not movable
            // both shifts are 0. The full translation goes to finishBitmap.
            replayGlyphPath(path, (matrix.tx & 0xFFFF) * oversampling - path.originX,
                            (matrix.ty & 0xFFFF) - path.originY, m_raster);
            BitmapFinish f{m_renderMode,
                           m_options,
                           matrix.tx,
                           matrix.ty,
                           path.advanceX,
                           path.advanceY,
                           path.monoThreshold,
                           m_trueType ? errors::kTrueTypeImageTooLarge : errors::kCffScalerImageTooLarge,
                           m_trueType ? errors::kTrueTypeBitmapGrow : errors::kCffScalerBitmapGrow};
            return finishBitmap(m_raster, &m_error, m_output, f, bitmap);
        },
        [&] { clearBitmap(bitmap, matrix); });
}

} // namespace fontengine
