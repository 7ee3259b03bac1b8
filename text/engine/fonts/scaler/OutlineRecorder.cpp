#include "text/engine/fonts/scaler/OutlineRecorder.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/scaler/CurveConversion.h"

#include <cstring>

namespace fontengine {

OutlineRecorder::OutlineRecorder(FontEngineContext* context, uint32_t* error)
    : m_error(error), m_overflowWords(context, error)
{
}

void OutlineRecorder::begin(GlyphOutline& outline, OutlineMode mode)
{
    m_outline = &outline;
    m_mode = mode == OutlineMode::Native ? OutlineMode::Cubics : mode;
    m_position = 0;
    m_limit = (outline.words ? outline.capacity + 3 : 0) / 4;
    m_overflow = false;
    m_overflowWords.clear();
    m_xMin = m_yMin = INT32_MAX;
    m_xMax = m_yMax = INT32_MIN;
    outline.moveCount = outline.lineCount = outline.quadCount = outline.cubicCount = 0;
}

void OutlineRecorder::quadraticAsCubic(const PathElement& e) { cubic(raiseToCubic(e)); }

void OutlineRecorder::cubic(const PathElement& e)
{
    switch (m_mode) {
    case OutlineMode::Quadratics:
        splitIntoQuadratics(e, *this);
        break;
    case OutlineMode::Lines:
        if (!flattenCubic(e, *this))
            setEngineError(m_error, errors::kOutlineFlatten);
        break;
    default: {
        const PathPoint points[3] = {e.p1, e.p2, e.p3};
        record<3>(PathKind::Cubic, points);
        break;
    }
    }
}

void OutlineRecorder::commit(FontEngineContext* output, GlyphOutline& outline)
{
    uint32_t extra = m_overflowWords.count();
    uint32_t total = m_position + extra;
    if (extra) {
        void* grown = output->reallocate(output, outline.words, size_t(total) * 4);
        if (!grown) {
            setEngineError(m_error, errors::kOutlineGrowFailed);
            outline.wordCount = 0;
            return;
        }
        outline.words = static_cast<uint32_t*>(grown);
        outline.capacity = total * 4;
        std::memcpy(outline.words + m_position, m_overflowWords.data(), size_t(extra) * 4);
    }
    outline.wordCount = total;
    bool valid = m_xMax >= m_xMin && m_yMax >= m_yMin;
    outline.xMin = valid ? m_xMin : 0;
    outline.yMin = valid ? m_yMin : 0;
    outline.xMax = valid ? m_xMax : 0;
    outline.yMax = valid ? m_yMax : 0;
}

} // namespace fontengine
