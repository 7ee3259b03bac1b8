/*
 * Turns one glyph of a CFF font into an outline, a bitmap or a device path. Each request first
 * brings the size state up to date (transform, darkening, blue zones, threshold), then interprets
 * the charstring through a path object into the caller's sink, and finally converts the width into
 * an advance. The size state is kept between calls and rebuilt only when its inputs change, and
 * the contour direction learned from one glyph carries over to the next. Failures end up in the
 * shared error word.
 */
#include "text/engine/fonts/cff/CffScaler.h"

#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/scaler/BitmapFinish.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"
#include "text/engine/fonts/scaler/GlyphPath.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

namespace {

constexpr int32_t kOne = 0x10000;

int32_t add(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }

} // namespace

// Gives the widening per side in font units. The ratio is thousandths of an em per font unit in
// 16.16, so a ratio of about 0.01 or less gets none, which also keeps the divisor below away from
// zero.
int32_t cffDarkeningAmount(int32_t emRatio, int32_t ppem, int32_t width, int32_t embolden, bool darkeningOn)
{
    // 1.
    if (emRatio <= 654 || (!darkeningOn && embolden == 0))
        return 0;
    int32_t amount = 0;
    if (darkeningOn) {
        // 2. The amount in thousandths of an em by the stem's size in pixels.
        ppem = std::max(ppem, 4 * kOne);
        int32_t s = fixedMultiply(add(width, embolden), emRatio);
        // The stem in thousandths of a pixel selects the piece of a curve that falls from 400 to
        // 275, stays level, then drops to 0; the pieces meet at their ends. Width 75 at 10 ppem
        // with ratio 1 gives 750, so the amount is 52.5 - 18.75 = 33.75.
        int32_t x = fixedMultiply(s, ppem);
        int32_t a = 0;
        if (x < 500 * kOne)
            a = fixedDivide(400 * kOne, ppem);
        else if (x < 1000 * kOne)
            a = fixedDivide(525 * kOne, ppem) - s / 4;
        else if (x < 1667 * kOne)
            a = fixedDivide(275 * kOne, ppem);
        else if (x <= 2333 * kOne)
            a = fixedDivide(963 * kOne, ppem) - fixedMultiply(s, 27066);
        // Dividing by twice the ratio turns thousandths of an em into font units and halves them
        // for one side: 33.75 becomes 16.875.
        amount = fixedDivide(a, int32_t(std::min<int64_t>(2 * int64_t(emRatio), INT32_MAX)));
    }
    // 3.
    return add(amount, embolden / 2);
}

CffScaler::CffScaler(FontEngineContext* context, uint32_t* error, FontFace* face)
    : m_context(context), m_error(error), m_face(face), m_interpreter(context, error), m_pending(context, error)
{
}

// Returns null with the error word set when there is no table or no memory. The caller owns the
// result and gives it back through destroy, which also copes with a scaler whose font failed to
// open.
CffScaler* CffScaler::create(FontEngineContext* context, uint32_t* error, FontFace* face)
{
    FontTableReader* table = face ? face->table(FaceTable::Cff) : nullptr;
    if (!table) {
        setEngineError(error, errors::kCffScalerNoTable);
        return nullptr;
    }
    CffScaler* scaler = createIn<CffScaler>(context, context, error, face);
    if (!scaler) {
        setEngineError(error, errors::kScalerNoMemory);
        return nullptr;
    }
    scaler->m_font = CffFont::open(context, error, table);
    if (!scaler->m_font) {
        destroy(scaler);
        return nullptr;
    }
    // These point into the scaler itself, so the setup is good for as long as the scaler lives.
    scaler->m_hints.blues = &scaler->m_size.blues;
    scaler->m_hints.pending = &scaler->m_pending;
    return scaler;
}

void CffScaler::destroy(CffScaler* scaler)
{
    if (!scaler)
        return;
    if (scaler->m_font)
        scaler->m_font->release();
    destroyIn(scaler->m_context, scaler);
}

uint32_t CffScaler::glyphCount() const { return m_font->glyphCount(); }

// Recomputes all that depends on matrix, font dict, oversampling and darkening. The order matters:
// the transform gives the scales, these and the stem widths give the darkening, and the blue zones
// need both.
void CffScaler::rebuild(const ScalerMatrix& m, int32_t oversampling, uint32_t options)
{
    CffSizeState& s = m_size;
    const int32_t* fm = m_font->fontMatrix();
    s.built = true;
    // These copies are what prepareSize compares against to decide on the next rebuild.
    s.userMatrix[0] = m.a, s.userMatrix[1] = m.b, s.userMatrix[2] = m.c, s.userMatrix[3] = m.d;
    std::memcpy(s.fontMatrix, fm, sizeof s.fontMatrix);
    s.oversampling = oversampling;
    s.darkeningOn = options & scaleroptions::kDarkening;
    // The transform, and the user's vertical scale as the hinting size.
    s.transform = decomposeTransform(combineWithFontMatrix(m.a, m.b, m.c, m.d, fm), oversampling);
    // Taken from the user's matrix alone, without font matrix or oversampling, so darkening
    // doesn't vary with the render mode.
    s.hintingPpem = q32ToFixed(decomposeTransform(fromFixed(m.a, m.b, m.c, m.d), 1).t);
    // Stems and darkening.
    s.emRatio = int32_t(std::clamp<int64_t>((int64_t(fm[0]) * 1000) >> 14, 0, INT32_MAX));
    // A zero ratio would otherwise be a divisor in the default stem widths.
    int32_t ratio = s.emRatio > 0 ? s.emRatio : kOne;
    // A negative width means the font gives none; 75 thousandths of an em then stand in, converted
    // to font units.
    s.stdVW = m_font->stdVW() >= 0 ? m_font->stdVW() : fixedDivide(75 * kOne, ratio);
    s.defaultStem = fixedDivide((m_font->hasLowContrast() ? 75 : 110) * kOne, ratio);
    int32_t boldX = m_face->syntheticBoldStrength() * kOne;
    int32_t boldY = m_face->syntheticBoldContrastStrength() * kOne;
    int32_t ppem = std::max(s.hintingPpem, 4 * kOne);
    s.darkenX = cffDarkeningAmount(s.emRatio, ppem, s.stdVW, 0, s.darkeningOn);
    if (boldX && s.emRatio > 654) {
        // Synthetic bold widens by at least one pixel.
        int32_t xScale = q32ToFixed(s.transform.s);
        // With 0.02 pixels per unit one pixel is 50 units, so a bold strength of 20 is raised to
        // 50 and each side gets 25.
        int32_t onePixel = xScale > 0 ? fixedDivide(kOne, xScale) : 0;
        s.darkenX = add(s.darkenX, std::max(boldX, onePixel) / 2);
    }
    s.darkenY = cffDarkeningAmount(s.emRatio, ppem, s.defaultStem, boldY, s.darkeningOn);
    s.darkening = s.darkenX != 0 || s.darkenY != 0;
    // The direction is learned anew after a rebuild, since another font dict may draw its contours
    // the other way.
    s.reverse = false;
    // Blue zones.
    int32_t ascender = 0, descender = 0, lineGap = 0;
    m_face->lineMetrics(&ascender, &descender, &lineGap);
    CffBlueSetup blues;
    blues.privateDict = &m_font->privateDict();
    blues.scale = q32ToFixed(s.transform.t);
    blues.darkenY = s.darkenY;
    blues.darkening = s.darkeningOn;
    blues.emTop = ascender;
    blues.emBottom = descender;
    blues.unitsPerEm = m_face->unitsPerEm();
    s.blues.init(blues);
}

// Must succeed before a run, as it selects the glyph's font dict and fills the hint setup and size
// state that the run reads.
bool CffScaler::prepareSize(uint32_t glyph, const ScalerMatrix& m, int32_t oversampling, uint32_t options)
{
    // 1.
    if (glyph >= glyphCount()) {
        setEngineError(m_error, errors::kCffScalerGlyphIndex);
        return false;
    }
    // Comes before the comparison below, which reads the font matrix of the selected dict.
    bool newDict = m_font->selectFontDict(glyph);
    if (*m_error)
        return false;
    // 2-4.
    CffSizeState& s = m_size;
    // Hinting isn't part of the cached size state, so switching it needs no rebuild.
    m_hints.hinted = options & scaleroptions::kHinting;
    int32_t linear[4] = {m.a, m.b, m.c, m.d};
    bool changed = !s.built || newDict || std::memcmp(linear, s.userMatrix, sizeof linear) != 0
        || std::memcmp(m_font->fontMatrix(), s.fontMatrix, sizeof s.fontMatrix) != 0 || oversampling != s.oversampling
        || bool(options & scaleroptions::kDarkening) != s.darkeningOn;
    if (changed)
        rebuild(m, oversampling, options);
    m_hints.scale = q32ToFixed(s.transform.t);
    m_hints.scaleQ32 = s.transform.t;
    m_hints.darkenY = s.darkenY;
    // 5. The monochrome threshold from the standard stems in pixels.
    const int32_t* fm = m_font->fontMatrix();
    int32_t ppem = s.hintingPpem;
    // Stem widths in pixels, darkening included. At 10 ppem with a 0.001 matrix, 75 and 110 units
    // give 0.75 and 1.1.
    int32_t hx = fixedMultiply(fracMultiply(add(s.stdVW, s.darkenX), fm[0]), ppem);
    int32_t hy = fixedMultiply(fracMultiply(add(s.defaultStem, s.darkenY), fm[3]), ppem);
    int32_t thinnest = std::min(hx / 2, hy);
    // With those widths the thinnest is 0.375, and 255 times that rounds to 96. The cap of 128
    // holds from about half a pixel upwards.
    s.monoThreshold = std::clamp((fixedMultiply(255 * kOne, thinnest) + 0x8000) >> 16, 0, 128);
    return true;
}

// Interprets the glyph once with the current direction. It doesn't clear the sink, so that is up
// to the callers.
bool CffScaler::run(uint32_t glyph, PathSink& sink, int32_t originX, int32_t originY, int32_t* width)
{
    CffGlyphRun r;
    r.sink = &sink;
    r.interpreter = &m_interpreter;
    r.transform = &m_size.transform;
    r.hints = &m_hints;
    r.originX = originX;
    r.originY = originY;
    r.darkening = m_size.darkening;
    r.darkenX = m_size.darkenX;
    r.darkenY = m_size.darkenY;
    r.reverse = m_size.reverse;
    m_path.begin(r);
    bool ok = m_interpreter.run(m_font, &m_path, glyph, width);
    return ok && !*m_error;
}

// Runs the glyph, and a second time with reversed offsets if the signed area contradicts the
// assumed direction. The area comes from unshifted contours, so the first run's wrong offsets
// don't affect it.
template<typename Restart>
bool CffScaler::runOriented(uint32_t glyph, PathSink& sink, int32_t originX, int32_t originY, int32_t* width,
                            Restart restart)
{
    if (!run(glyph, sink, originX, originY, width))
        return false;
    // Darkened stems grow outwards only when the offsets follow the
    // contours' direction: a clockwise font runs again, reversed.
    bool wrongWay = m_size.reverse ? m_path.area() > 0 : m_path.area() < 0;
    // Without darkening there are no offsets to turn, and a zero area doesn't count as wrong.
    if (!m_size.darkening || !wrongWay)
        return true;
    // The flag stays set for later glyphs at this size, which spares them the second run.
    m_size.reverse = !m_size.reverse;
    // Discards what the first run drew; without it the sink would hold both versions of the
    // contours.
    restart();
    return run(glyph, sink, originX, originY, width);
}

// The width is scaled along the frame's x axis, then turned by the first column of the orthogonal
// part, so rotated text advances in both x and y.
void CffScaler::advance(int32_t width, int32_t* x, int32_t* y) const
{
    const ScalerTransform& t = m_size.transform;
    int64_t frame = fixedTimesQ32(width, t.s);
    *x = q32ToFixed(mulQ32(t.r.a, frame));
    *y = q32ToFixed(mulQ32(t.r.b, frame));
}

bool CffScaler::outline(uint32_t glyph, const ScalerMatrix& m, uint32_t options, OutlineMode mode,
                        OutlineRecorder& recorder, FontEngineContext* output, GlyphOutline& out)
{
    if (!prepareSize(glyph, m, 1, options))
        return false;
    // This font format draws cubic curves, so its native form is recorded as cubics.
    OutlineMode recorded = mode == OutlineMode::Native ? OutlineMode::Cubics : mode;
    recorder.begin(out, recorded);
    int32_t width = 0;
    if (!runOriented(glyph, recorder, m.tx, m.ty, &width, [&] { recorder.begin(out, recorded); }))
        return false;
    // Reached only after a successful run, so a failed glyph is not committed to the output.
    recorder.commit(output, out);
    if (*m_error)
        return false;
    int32_t ax = 0, ay = 0;
    advance(width, &ax, &ay);
    // The pen ends at the glyph's origin plus its advance, saturated.
    out.penX = add(m.tx, ax);
    out.penY = add(m.ty, ay);
    return true;
}

template<typename Sink>
bool CffScaler::runAtOrigin(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, Sink& sink,
                            int32_t* width)
{
    // LCD rendering triples the horizontal resolution, so the x origin is scaled to match while y
    // stays as it is.
    int32_t oversampling = mode == RenderMode::Lcd ? 3 : 1;
    if (!prepareSize(glyph, m, oversampling, options))
        return false;
    // The fractional origin; the whole pixels are added to the bounds.
    int32_t originX = (m.tx & 0xFFFF) * oversampling, originY = m.ty & 0xFFFF;
    sink.reset();
    return runOriented(glyph, sink, originX, originY, width, [&] { sink.reset(); });
}

bool CffScaler::bitmap(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode,
                       CoverageRasterizer& raster, FontEngineContext* output, GlyphBitmap& out)
{
    int32_t width = 0;
    if (!runAtOrigin(glyph, m, options, mode, raster, &width))
        return false;
    int32_t ax = 0, ay = 0;
    advance(width, &ax, &ay);
    // The full translation is passed on because the raster has only seen its fractional part.
    BitmapFinish f{mode, options, m.tx, m.ty, ax, ay, m_size.monoThreshold, errors::kCffScalerImageTooLarge,
                   errors::kCffScalerBitmapGrow};
    return finishBitmap(raster, m_error, output, f, out);
}

bool CffScaler::path(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, GlyphPathSink& sink,
                     GlyphPath& facts)
{
    int32_t width = 0;
    if (!runAtOrigin(glyph, m, options, mode, sink, &width) || *m_error)
        return false;
    const int32_t oversampling = mode == RenderMode::Lcd ? 3 : 1;
    // The same origin that the run used. A translation of -0.25 has the fraction 0.75, counted
    // from pixel -1, and becomes 2.25 with threefold oversampling.
    facts.originX = (m.tx & 0xFFFF) * oversampling;
    facts.originY = m.ty & 0xFFFF;
    advance(width, &facts.advanceX, &facts.advanceY);
    facts.monoThreshold = m_size.monoThreshold;
    facts.oversampling = uint8_t(oversampling);
    // Device points are the frame's mapped through R plus the origin, then
    // rounded once: another origin moves every point by the difference,
    // unless a point saturates. The darkened path's direction is decided
    // on areas summed from the device points, which another origin can
    // round differently: those paths stay at their origin.
    facts.flags = GlyphPath::kModeShared;
    if (!m_size.darkening && sink.withinMovingRange())
        facts.flags |= GlyphPath::kMovable;
    return true;
}

} // namespace fontengine
