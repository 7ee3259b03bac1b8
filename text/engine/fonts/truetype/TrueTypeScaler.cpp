/*
 * Turns a glyph request into an outline, a bitmap or a path by steering the ScalerKey calls in
 * their required order. A request first passes prepareSize, which reopens the font and recomputes
 * transform, emboldening amounts and threshold when the size has changed, then runs through
 * loadOriented, loadLoop and renderGlyph down to the key. The inner functions return signed codes,
 * which loadLoop turns into the caller's error word. All requests share m_request, m_input and the
 * work blocks, so one scaler handles one request at a time.
 */
#include "text/engine/fonts/truetype/TrueTypeScaler.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/scaler/BitmapFinish.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"
#include "text/engine/fonts/scaler/GlyphPath.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

namespace {

constexpr int32_t kOne = 0x10000;

// Saturates instead of wrapping, so a pen far to the right stays there: 0x7FFF0000 + 0x20000 gives
// INT32_MAX, not a negative position.
int32_t add(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }
int32_t negate(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

const uint8_t* getFragment(uint32_t tag, uint32_t offset, uint32_t length, void* client)
{
    return static_cast<TrueTypeScaler*>(client)->tableAccess(3, tag, offset, length, nullptr);
}

void releaseFragment(const uint8_t* pointer, void* client)
{
    static_cast<TrueTypeScaler*>(client)->tableAccess(4, 0, 0, 0, pointer);
}

// The request mode and factors of a render mode: a sample factor and two
// divisors, the smaller factor set to 1.
struct ModeSetup {
    uint32_t mode, xFactor, yFactor;
};
// The mode's value indexes the tables, so it must be 0 to 2. Value 1 gives x = 8 and y = 8 / 4 =
// 2; the smaller y is set to 1, leaving {7, 8, 1}. Value 2 gives {7, 6, 1}, value 0 {0, 1, 1}.
ModeSetup modeSetup(RenderMode mode)
{
    static const uint32_t kSample[3] = {1, 8, 6}, kSecond[3] = {1, 4, 3};
    uint32_t i = uint32_t(mode);
    uint32_t x = kSample[i], y = kSample[i] / kSecond[i];
    if (x < y)
        x = 1;
    else
        y = 1;
    return {i == 0 ? 0u : 7u, x, y};
}

} // namespace

TrueTypeScaler::TrueTypeScaler(FontEngineContext* context, uint32_t* error, FontFace* face)
    : m_context(context), m_error(error), m_face(face), m_access(context, error, face)
{
}

TrueTypeScaler::~TrueTypeScaler() { release(); }

TrueTypeScaler* TrueTypeScaler::create(FontEngineContext* context, uint32_t* error, FontFace* face, RenderMode mode)
{
    TrueTypeScaler* scaler = createIn<TrueTypeScaler>(context, context, error, face);
    if (!scaler) {
        setEngineError(error, errors::kScalerNoMemory);
        return nullptr;
    }
    scaler->m_renderMode = mode;
    if (!scaler->attachFace()) {
        destroy(scaler);
        return nullptr;
    }
    return scaler;
}

void TrueTypeScaler::destroy(TrueTypeScaler* scaler)
{
    if (scaler)
        destroyIn(scaler->m_context, scaler);
}

bool TrueTypeScaler::attachFace()
{
    m_stemWidth = trueTypeDefaultStemWidth(m_face->weightClass());
    m_sizeDirty = true;
    return readMaxp(m_error, m_face->table(FaceTable::Maxp), m_maxp);
}

void TrueTypeScaler::release()
{
    for (ControlValueCache& c : m_caches) {
        if (c.data)
            m_context->free(m_context, c.data);
        c.data = nullptr;
    }
    if (m_input.glyphBlock)
        m_context->free(m_context, m_input.glyphBlock);
    if (m_input.fontBlock)
        m_context->free(m_context, m_input.fontBlock);
    if (m_key)
        m_context->free(m_context, m_key);
    m_input.glyphBlock = m_input.fontBlock = nullptr;
    m_key = nullptr;
    m_access.releaseAll();
}

void TrueTypeScaler::setRenderMode(RenderMode mode)
{
    if (mode != m_renderMode)
        m_sizeDirty = true;
    m_renderMode = mode;
}

void TrueTypeScaler::setOptions(uint32_t) { m_sizeDirty = true; }

const uint8_t* TrueTypeScaler::tableAccess(uint32_t kind, uint32_t tag, uint32_t offset, uint32_t length,
                                           const uint8_t* pointer)
{
    if (kind == 3)
        return m_access.map(tag, offset, length);
    if (kind == 4)
        m_access.release(pointer);
    return nullptr;
}

bool TrueTypeScaler::guardsIntact() const
{
    return (!m_input.fontBlock || guardIntact(m_input.fontBlock, m_fontBlockSize))
        && (!m_input.glyphBlock || guardIntact(m_input.glyphBlock, m_glyphBlockSize));
}

// Lets newFont report how large the work blocks must be, then allocates the font block. Gives -4
// when an allocation fails and -1 when newFont refuses the font.
int32_t TrueTypeScaler::open()
{
    ModeSetup setup = modeSetup(m_renderMode);
    m_request = GlyphRequest();
    m_request.trace = m_trace;
    m_request.traceClient = m_traceClient;
    m_request.mode = setup.mode;
    m_request.xFactor = setup.xFactor;
    m_request.yFactor = setup.yFactor;
    ScalerKeyInput& in = m_input;
    in.xResolution = in.yResolution = 1;
    in.pointSize = 72 << 16;
    in.pixelDiameter = 92682;
    in.matrix = Matrix3();
    in.matrix.m[0][0] = fixedDivide(12 << 16, int32_t(setup.xFactor) << 16);
    in.matrix.m[1][1] = -in.matrix.m[0][0];
    in.matrix.m[2][2] = 0x40000000;
    in.getFragment = getFragment;
    in.releaseFragment = releaseFragment;
    in.client = this;
    in.face = m_face;
    in.context = m_context;
    in.caches[0] = &m_caches[0];
    in.caches[1] = &m_caches[1];
    // A new size: both control value program caches are stale.
    for (ControlValueCache& cache : m_caches)
        cache.mustRun = true;
    if (!m_key) {
        m_key = static_cast<ScalerKey*>(allocateZeroed(m_context, ScalerKey::stateSize()));
        if (!m_key)
            return -4;
        new (m_key) ScalerKey();
    }
    in.key = m_key;
    // Both blocks are freed before their new sizes are known, and the cleared pointers keep a
    // failure below from leaving freed memory in m_input.
    for (uint8_t** block : {&in.glyphBlock, &in.fontBlock}) {
        if (*block)
            m_context->free(m_context, *block);
        *block = nullptr;
    }
    // Zero differs from the new size, so the next renderGlyph allocates and clears the glyph
    // block.
    m_glyphBlockCapacity = 0;
    if (ScalerKey::newFont(in, &m_fontBlockSize, &m_glyphBlockSize) != 0)
        return -1;
    in.fontBlock = static_cast<uint8_t*>(allocateZeroed(m_context, size_t(m_fontBlockSize)));
    if (!in.fontBlock)
        return -4;
    writeGuard(in.fontBlock, m_fontBlockSize);
    m_transformationChanged = true;
    return 0;
}

// Brings the per-size state up to date for one request. The translation tx, ty is left out of the
// comparison, so moving a glyph does not reopen the font.
bool TrueTypeScaler::prepareSize(uint32_t glyph, const ScalerMatrix& m, int32_t oversampling, uint32_t options)
{
    // 1.
    int32_t unitsPerEm = m_face->unitsPerEm() ? m_face->unitsPerEm() : 1000;
    // Thousandths of an em per font unit in 16.16: 2048 units per em give 1000 / 2048 = 0.48828,
    // stored as 32000.
    int32_t f = fixedDivide(1000 << 16, unitsPerEm << 16);
    if (glyph >= m_maxp.numGlyphs) {
        setEngineError(m_error, errors::kTrueTypeGlyphIndex);
        return false;
    }
    // 3. (2, the control value program's saved state, is restored by the
    // scaler context before each glyph.)
    int32_t linear[4] = {m.a, m.b, m.c, m.d};
    bool rebuilt = false;
    if (m_sizeDirty || std::memcmp(linear, m_linear, sizeof linear) != 0 || oversampling != m_oversampling) {
        std::memcpy(m_linear, linear, sizeof linear);
        m_oversampling = oversampling;
        if (open() != 0) {
            setEngineError(m_error, errors::kTrueTypeOpenFailed);
            // m_linear and m_oversampling already hold the new size, so without this the next call
            // would find them equal and go on with a font that failed to open.
            m_sizeDirty = true;
            return false;
        }
        m_transform = decomposeTransform(fromFixed(m.a, m.b, m.c, m.d), oversampling);
        const Linear32& r = m_transform.r;
        m_device[0] = q32ToFixed(r.a);
        m_device[1] = q32ToFixed(r.b);
        m_device[2] = q32ToFixed(r.c);
        m_device[3] = q32ToFixed(r.d);
        m_transformationChanged = true;
        m_sizeDirty = false;
        rebuilt = true;
    }
    // 4.
    m_hinting = options & scaleroptions::kHinting;
    bool darkening = options & scaleroptions::kDarkening;
    // For one face the amounts and the threshold depend on the size and the darkening option, so
    // they stay valid here. m_hinting is set before this exit because loadLoop may have cleared
    // it.
    if (darkening == m_darkeningOn && !rebuilt)
        return true;
    m_darkeningOn = darkening;
    // 5. In thousandths of an em.
    int32_t ppem = q32ToFixed(m_transform.t);
    int32_t raised = std::max(ppem, 4 * kOne);
    int32_t ex = m_face->syntheticBoldStrength() * kOne, ey = m_face->syntheticBoldContrastStrength() * kOne;
    int32_t x = 0;
    if (ex > 0) {
        // One pixel in font units: 2048 units at 16 pixels per em give 128. Times f that is 62.5
        // thousandths, halved to 31.25, which pixels() below turns into 0.5. This is the least
        // that synthetic bold adds at that size.
        int32_t onePixel = fixedDivide(unitsPerEm << 16, raised);
        x = fixedMultiply(std::max(ex, onePixel), f) / 2;
    } else if (darkening) {
        x = trueTypeDarkeningAmount(raised, m_stemWidth) / 2;
    }
    int32_t yEmbolden = fixedMultiply(ey, f) / 2;
    // Darkening reaches y only when the face asks for no vertical emboldening of its own, and it
    // uses a fixed stem of 110 instead of the face's.
    int32_t y = ey == 0 && darkening ? trueTypeDarkeningAmount(raised, 110 << 16) / 2 : yEmbolden;
    m_xDarkeningActive = x != 0;
    // 6.
    int64_t stem = int64_t(m_stemWidth) + x;
    // Both factors are 16.16, so the product has 32 fraction bits and adding 1 << 31 rounds to
    // nearest. A stem of 80 at 12 pixels per em is 0.96 pixels, and 0.96 * 255 / 2 gives 122; at
    // 16 pixels per em the result 163 is clamped to 128.
    int64_t threshold = (stem * 255 * ppem / 1000 / 2 + (int64_t(1) << 31)) >> 32;
    m_monoThreshold = int32_t(std::clamp<int64_t>(threshold, 0, 128));
    // 7. To pixels; the x amount negated.
    auto pixels = [&](int32_t v) { return fixedMultiply(v, ppem) / 1000; };
    m_savedAmounts = {negate(pixels(x)), pixels(y)};
    m_savedYEmbolden = pixels(yEmbolden);
    return true;
}

// Takes one glyph through newTransformation, when the size or scale changed, then newGlyph and an
// outline call. Of the result flags only kHintingDropped is carried over from the glyph before.
int32_t TrueTypeScaler::renderGlyph(uint32_t glyph, GlyphOutputRecord& out)
{
    ScalerKeyInput& in = m_input;
    // 1.
    m_request.result &= requestflags::kHintingDropped;
    in.getFragment = getFragment;
    in.releaseFragment = releaseFragment;
    in.client = this;
    // 2.
    if (m_glyphBlockCapacity != m_glyphBlockSize) {
        void* grown = m_context->reallocate(m_context, in.glyphBlock, size_t(m_glyphBlockSize));
        if (!grown)
            return -4;
        in.glyphBlock = static_cast<uint8_t*>(grown);
        m_glyphBlockCapacity = m_glyphBlockSize;
        // Cleared when laid out, not per glyph: the loader and the
        // interpreter write what they read (the element pool's marks, each
        // element, the points, flags and contours of the glyph, the stack
        // below its top), so a glyph never sees what the one before left.
        std::memset(in.glyphBlock, 0, size_t(m_glyphBlockSize));
    }
    writeGuard(in.glyphBlock, m_glyphBlockSize);
    // 3. The hinting frame U as the context's matrix (x' = m00 x + m10 y,
    // y' = m01 x + m11 y), times the scale in force.
    if (m_transformationChanged) {
        int32_t s = q32ToFixed(m_transform.s * m_scaleInForce), k = q32ToFixed(m_transform.k * m_scaleInForce);
        int32_t t = q32ToFixed(m_transform.t * m_scaleInForce);
        in.matrix = Matrix3();
        in.matrix.m[0][0] = s;
        in.matrix.m[1][0] = k;
        in.matrix.m[1][1] = t;
        in.matrix.m[2][2] = 0x40000000;
        in.pointSize = 72 << 16;
        in.xResolution = in.yResolution = 1;
        in.pixelDiameter = 92682;
        // The enlarged retry has a control value cache of its own, so going to twice the size and
        // back does not discard what was saved at the normal size.
        in.cacheSlot = m_scaleInForce == 1 ? 0 : 1;
        if (ScalerKey::newTransformation(in, &m_request.result) != 0)
            return -12;
        m_transformationChanged = false;
    }
    // 4.
    if (ScalerKey::newGlyph(in, glyph, out) != 0)
        return -4;
    // 5.
    int32_t result;
    if (m_hinting) {
        result = ScalerKey::gridFitOutline(in, out, m_request);
        // A retry code must reach loadLoop untouched; other hinting failures are answered with the
        // plain outline. If the control value program was what failed, the key has cleared
        // hintingAvailable, and this second call does not run it again.
        if (result != 0 && result != ttcodes::kRetryEnlarged && result != ttcodes::kRetryUnhinted)
            result = ScalerKey::plainOutline(in, out, m_request);
    } else {
        result = ScalerKey::plainOutline(in, out, m_request);
    }
    // 6.
    if (result == 0 || result == ttcodes::kRetryEnlarged || result == ttcodes::kRetryUnhinted)
        return result;
    return result == ttcodes::kNoBytes ? -4 : -8;
}

// Allows one retry without hinting and one enlarged, in either order, so at most three of the four
// attempts run. A retry code that comes back after its retry was used is reported as a failed
// glyph. The advance is written only on success.
bool TrueTypeScaler::loadLoop(uint32_t glyph, PathSink& sink, OutlineRecorder* recorder, int32_t originX,
                              int32_t originY, int32_t* ax, int32_t* ay)
{
    // 1.
    std::memcpy(m_request.device, m_device, sizeof m_device);
    m_request.originX = originX;
    m_request.originY = originY;
    m_request.sink = &sink;
    m_request.recorder = recorder;
    m_request.area = &m_area;
    m_request.xDarkeningActive = m_xDarkeningActive;
    // Built anew for each load, which brings back the flag bits that a retry cleared for the glyph
    // before.
    m_request.flags = m_optionWord & 0xFF;
    m_request.flags |= m_optionWord & requestflags::kComplexityCheck;
    bool hinting = m_hinting;
    if (hinting)
        m_request.flags |= requestflags::kHinting;
    m_scaleInForce = 1;
    m_request.sizeMultiplier = kOne;
    GlyphOutputRecord out;
    int32_t result = 0;
    // 2.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // renderGlyph reads m_hinting, not the request flag. After an unhinted retry it stays
        // false, so a second run from loadOriented starts without hinting; the next prepareSize
        // sets it from the options again.
        m_hinting = hinting;
        result = renderGlyph(glyph, out);
        if (result == ttcodes::kRetryUnhinted && hinting) {
            hinting = false;
            m_request.flags &= ~requestflags::kHinting;
            continue;
        }
        if (result == ttcodes::kRetryEnlarged && m_scaleInForce == 1) {
            // The option word is cleared: the enlarged glyph is not measured again.
            m_request.flags &= ~(requestflags::kComplexityThreshold | requestflags::kComplexityCheck);
            m_scaleInForce = m_retryFactor;
            m_request.sizeMultiplier = m_retryFactor << 16;
            m_transformationChanged = true;
            continue;
        }
        break;
    }
    // 3.
    if (m_scaleInForce != 1) {
        // The key still holds the enlarged matrix, so the next glyph must set the normal one
        // again.
        m_transformationChanged = true;
        m_scaleInForce = 1;
        m_request.sizeMultiplier = kOne;
    }
    switch (result) {
    case 0:
        break;
    case -8:
        setEngineError(m_error, errors::kTrueTypeGlyphLimit);
        return false;
    case -4:
        setEngineError(m_error, errors::kTrueTypeNoMemory);
        return false;
    case -1:
        setEngineError(m_error, errors::kTrueTypeMalformed);
        return false;
    default:
        setEngineError(m_error, errors::kTrueTypeGlyphFailed);
        return false;
    }
    // 4.
    *ax = out.advanceX;
    *ay = out.advanceY;
    return true;
}

// One load, or two when the direction turns out wrong. The signed area arrives in m_area through
// the pointer that loadLoop puts into the request, so the direction is known only after the first
// run.
template<typename Restart>
bool TrueTypeScaler::loadOriented(uint32_t glyph, PathSink& sink, OutlineRecorder* recorder, int32_t originX,
                                  int32_t originY, int32_t* ax, int32_t* ay, Restart restart)
{
    m_request.amounts = m_savedAmounts;
    m_area = PathBox();
    if (!loadLoop(glyph, sink, recorder, originX, originY, ax, ay))
        return false;
    // The frame is y-up, where TrueType outlines run clockwise (negative
    // area) and the stored amounts grow them; a font drawn the other way
    // runs again with the amounts negated.
    if (!m_xDarkeningActive || m_area.area <= 0)
        return true;
    m_request.amounts = {negate(m_savedAmounts.x), negate(m_savedAmounts.y)};
    m_area = PathBox();
    // Empties the sink; otherwise the elements of both runs would end up in it. The advance is
    // simply overwritten by the second run.
    restart();
    return loadLoop(glyph, sink, recorder, originX, originY, ax, ay);
}

// Unlike bitmap and path, this passes the whole translation as the origin, without oversampling,
// and leaves the render mode as it was.
bool TrueTypeScaler::outline(uint32_t glyph, const ScalerMatrix& m, uint32_t options, OutlineMode mode,
                             OutlineRecorder& recorder, FontEngineContext* output, GlyphOutline& out)
{
    if (!prepareSize(glyph, m, 1, options))
        return false;
    OutlineMode recorded = mode == OutlineMode::Native ? OutlineMode::Quadratics : mode;
    recorder.begin(out, recorded);
    int32_t ax = 0, ay = 0;
    if (!loadOriented(glyph, recorder, &recorder, m.tx, m.ty, &ax, &ay, [&] { recorder.begin(out, recorded); }))
        return false;
    recorder.commit(output, out);
    // The result of commit shows only in the error word here. The word must be clear when the
    // request starts, or a leftover code fails a good outline.
    if (*m_error)
        return false;
    out.penX = add(m.tx, ax);
    out.penY = add(m.ty, ay);
    return true;
}

// setRenderMode has to come before prepareSize, so that a changed mode reopens the font within the
// same request.
template<typename Sink>
bool TrueTypeScaler::loadAtOrigin(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode,
                                  Sink& sink, int32_t* ax, int32_t* ay)
{
    int32_t oversampling = mode == RenderMode::Lcd ? 3 : 1;
    setRenderMode(mode);
    if (!prepareSize(glyph, m, oversampling, options))
        return false;
    // The fractional origin; the whole pixels are added to the bounds.
    int32_t originX = (m.tx & 0xFFFF) * oversampling, originY = m.ty & 0xFFFF;
    sink.reset();
    return loadOriented(glyph, sink, nullptr, originX, originY, ax, ay, [&] { sink.reset(); });
}

bool TrueTypeScaler::bitmap(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode,
                            CoverageRasterizer& raster, FontEngineContext* output, GlyphBitmap& out)
{
    int32_t ax = 0, ay = 0;
    if (!loadAtOrigin(glyph, m, options, mode, raster, &ax, &ay))
        return false;
    BitmapFinish f{mode, options, m.tx, m.ty, ax, ay, m_monoThreshold, errors::kTrueTypeImageTooLarge,
                   errors::kTrueTypeBitmapGrow};
    return finishBitmap(raster, m_error, output, f, out);
}

bool TrueTypeScaler::path(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode,
                          GlyphPathSink& sink, GlyphPath& facts)
{
    int32_t ax = 0, ay = 0;
    if (!loadAtOrigin(glyph, m, options, mode, sink, &ax, &ay) || *m_error)
        return false;
    const int32_t oversampling = mode == RenderMode::Lcd ? 3 : 1;
    // Must stay the same expressions as in loadAtOrigin, since they tell where the elements were
    // placed. The mask keeps the distance from the whole pixel below: tx = -0.25 gives 0xC000, or
    // 0.75, and with Lcd three times that, 2.25.
    facts.originX = (m.tx & 0xFFFF) * oversampling;
    facts.originY = m.ty & 0xFFFF;
    facts.advanceX = ax;
    facts.advanceY = ay;
    facts.monoThreshold = m_monoThreshold;
    facts.oversampling = uint8_t(oversampling);
    // The hinted origin is rounded against the phantom points, and the
    // phantoms' size is not known here: TrueType paths stay at their origin.
    facts.flags = 0;
    return true;
}

} // namespace fontengine
