/*
 * Walks the start and end outlines of a morph in step and blends each pair of edges at one fixed
 * ratio. The constructor splits the body at the end-edges offset, readStyles must then run to
 * bring both parsers to their first record, and nextRecord is called until it returns the end
 * code. A failure in either parser ends the whole shape.
 */
#include "player/loading/shapes/MorphShapeReader.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/ScriptPlayer.h"
#include "render/raster/primitives/Interpolate.h"

namespace coreplayer {

namespace {

uint32_t endOffsetOf(const uint8_t* data, int32_t length)
{
    // Too short to hold the offset: all ones has the top bit set, so endEdgesAt turns it into -1.
    if (length < 4)
        return 0xffffffffu;
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

render::SPOINT morphPoint(const render::SPOINT& a, const render::SPOINT& b, uint32_t r)
{
    return { render::morphStep(a.x, b.x, int32_t(r)), render::morphStep(a.y, b.y, int32_t(r)) };
}

} // namespace

int32_t MorphShapeReader::endEdgesAt(const uint8_t* data, int32_t length)
{
    // The sum is made in 64 bits so it cannot wrap. In a body of 100 bytes, offset 96 gives 100,
    // an empty end part, while 97 gives -1.
    uint32_t offset = endOffsetOf(data, length);
    if (offset & 0x80000000u || int64_t(offset) + 4 > length)
        return -1;
    return int32_t(offset) + 4;
}

// The parsers are declared before m_endEdges and so are built first; their initialisers must call
// endEdgesAt themselves, as the member has no value yet.
MorphShapeReader::MorphShapeReader(ScriptPlayer* movie, const uint8_t* data, int32_t length, const render::MATRIX& matrix,
    uint32_t ratio)
    : m_start(movie, data, endEdgesAt(data, length) < 0 ? -1 : 4, length, matrix)
    , m_end(movie, data, endEdgesAt(data, length) < 0 ? length : endEdgesAt(data, length), length, matrix)
    , m_ratio(ratio)
    , m_endEdges(endEdgesAt(data, length))
{
    m_start.morphRatio = ratio;
    m_start.colorsHaveAlpha = true;
    m_end.lenientIndices = true;
    if (m_endEdges < 0)
        m_end.fail();
}

int MorphShapeReader::readStyles()
{
    if (failed())
        return 0;
    // Copied here rather than in the constructor because the caller sets the mapper through
    // styles() after construction.
    m_end.scale9 = m_start.scale9;
    m_end.readIndexWidths();
    if (!m_start.readMorphStyles(m_endEdges))
        return 0;
    m_start.readIndexWidths();
    return failed() ? 0 : 1;
}

int MorphShapeReader::nextRecord(render::QuadCurve& curve, render::QuadCurve* scale9Curve)
{
    render::QuadCurve startMapped, endMapped;
    const bool mapped = scale9Curve && m_start.scale9;
    int result = m_start.nextRecord(curve, mapped ? &startMapped : nullptr);
    // A style change or end in the start shape is returned without moving the end parser, so the
    // edges stay paired.
    if (result != 0)
        return failed() ? ShapeParser::kEndRecord : result;
    render::QuadCurve end;
    int other = m_end.nextRecord(end, mapped ? &endMapped : nullptr);
    // One style change among the end edges is skipped; a second in a row ends the shape.
    if (other != 0 && other != ShapeParser::kEndRecord)
        other = m_end.nextRecord(end, mapped ? &endMapped : nullptr);
    if (other != 0 || m_end.failed())
        return ShapeParser::kEndRecord;
    auto interpolate = [this](render::QuadCurve& start, const render::QuadCurve& finish) {
        start.anchor1 = morphPoint(start.anchor1, finish.anchor1, m_ratio);
        start.control = morphPoint(start.control, finish.control, m_ratio);
        start.anchor2 = morphPoint(start.anchor2, finish.anchor2, m_ratio);
        // The pair stays a line only if both edges are lines; otherwise the blended control point
        // matters.
        start.isLine = start.isLine && finish.isLine;
    };
    interpolate(curve, end);
    if (mapped) {
        interpolate(startMapped, endMapped);
        *scale9Curve = startMapped;
    }
    return 0;
}

} // namespace coreplayer
