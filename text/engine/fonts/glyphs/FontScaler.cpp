#include "text/engine/fonts/glyphs/FontScaler.h"

#include "text/engine/fonts/cff/CffScaler.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/truetype/TrueTypeScaler.h"

#include <cstdlib>

namespace fontengine {

FontScaler::FontScaler(FontEngineContext* context, FontEngineContext* output, FontFace* face)
    : m_context(context), m_output(output), m_face(face), m_recorder(context, &m_error), m_raster(context, &m_error)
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
    scaler->setRenderMode(&scaler->m_error, renderMode);
    scaler->setOptions(&scaler->m_error, options);
    if (!scaler->m_error) {
        if (face->isCFF())
            scaler->m_cff = CffScaler::create(context, &scaler->m_error, face);
        else
            scaler->m_trueType = TrueTypeScaler::create(context, &scaler->m_error, face, scaler->m_renderMode);
    }
    if (scaler->m_error) {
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
    for (int32_t v : {m.a, m.b, m.c, m.d})
        if (std::abs(int64_t(v)) > kMaxLinear)
            return false;
    return std::abs(int64_t(m.tx)) <= kMaxTranslation && std::abs(int64_t(m.ty)) <= kMaxTranslation;
}

template<typename Run, typename Clear>
bool FontScaler::request(uint32_t* error, const ScalerMatrix& matrix, Run run, Clear clear)
{
    m_error = 0;
    bool ok = false;
    if (!matrixInRange(matrix))
        setEngineError(&m_error, errors::kScalerMatrix);
    else
        ok = run();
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
            if (m_trueType)
                return m_trueType->outline(glyph & 0xFFFF, matrix, m_options, m_outlineMode, m_recorder, m_output,
                                           outline);
            return m_cff->outline(glyph & 0xFFFF, matrix, m_options, m_outlineMode, m_recorder, m_output, outline);
        },
        [&] {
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
            if (m_trueType)
                return m_trueType->bitmap(glyph & 0xFFFF, matrix, m_options, m_renderMode, m_raster, m_output,
                                          bitmap);
            return m_cff->bitmap(glyph & 0xFFFF, matrix, m_options, m_renderMode, m_raster, m_output, bitmap);
        },
        [&] {
            bitmap.width = bitmap.height = bitmap.left = bitmap.top = bitmap.pitch = 0;
            bitmap.penX = matrix.tx;
            bitmap.penY = matrix.ty;
        });
}

} // namespace fontengine
