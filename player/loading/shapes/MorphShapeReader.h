#pragma once
// A morph body read at a ratio: the styles through the start parser's
// morph readers, the edges of the start and end shapes by two parsers side
// by side, each pair interpolated into one curve.

#include "player/loading/shapes/ShapeParser.h"

#include <cstdint>

namespace coreplayer {

class MorphShapeReader {
public:
    // 'length' bytes of body at 'data'. An end-edges offset with its top bit
    // set or past the body marks the content aborted and fails the reader.
    MorphShapeReader(ScriptPlayer* movie, const uint8_t* data, int32_t length, const render::MATRIX& matrix, uint32_t ratio);

    // The start parser, to configure before readStyles (its ratio is set).
    ShapeParser& styles() { return m_start; }
    // Styles and both index widths; 1, or 0 on failure.
    int readStyles();
    // As ShapeParser::nextRecord: 0 an interpolated edge, 128 the end (also
    // on any failure of either parser), else the start shape's style change.
    // With a scale-nine mapper on the styles, 'scale9Curve' (when given)
    // receives the interpolation of the two mapped edges.
    int nextRecord(render::QuadCurve& curve, render::QuadCurve* scale9Curve = nullptr);
    bool failed() const { return m_start.failed() || m_end.failed(); }

    // Where the end shape's records start in a body of 'length' bytes (the
    // 32-bit offset that opens it, plus its own 4 bytes); -1 when the offset
    // has its top bit set or points past the body.
    static int32_t endEdgesAt(const uint8_t* data, int32_t length);

private:
    ShapeParser m_start;
    ShapeParser m_end;
    uint32_t m_ratio;
    int32_t m_endEdges;
};

} // namespace coreplayer
