// The GPU route of path and triangles entries: the same walks as the
// software route, in path space, as path sink calls.

#include "render/raster/paths/GraphicsPathBuffer.h"

#include "render/raster/primitives/CubicCurve.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/paths/GpuPathSink.h"

#include <algorithm>

namespace render {

namespace {

constexpr float kCubicTolerance = 4;
constexpr float kCubicErrorScale = 0.2f;

// NaN becomes 0 and values beyond 32 bits are clamped, so the sink receives valid integers
// whatever the stored floats hold.
SPOINT rounded(float x, float y)
{
    return { GraphicsPathBuffer::roundCoordinate(x), GraphicsPathBuffer::roundCoordinate(y) };
}

// Turns moves, lines and curves into sink calls while tracking the pen, the sub-path's start and
// whether the fill is selected in the sink. begin must come before the first line or curve after a
// move, since it records the start that close returns to. When fillIndex is not 0 the sink must
// already have that fill selected: m_selected then starts out true, and select sends nothing for a
// state it believes is set.
class SinkWalk {
public:
    SinkWalk(GpuPathSink& sink, int32_t fillIndex, int32_t fillFlag, int32_t strokeIndex, SPOINT pen)
        : m_sink(sink), m_fillIndex(fillIndex), m_fillFlag(fillFlag), m_strokeIndex(strokeIndex),
          m_selected(fillIndex != 0), m_pen(pen), m_start(pen)
    {
    }

    void moveTo(SPOINT to)
    {
        // The previous sub-path has to be closed first, while m_start and m_begun still describe
        // it.
        close();
        m_sink.moveTo(to.x, to.y);
        m_pen = m_start = to;
        m_begun = false;
    }
    // Before the first drawing command of a sub-path.
    void begin(bool fillsThisSubpath)
    {
        // Later commands of the same sub-path stop here, so its first drawing command alone
        // decides the fill.
        if (m_begun)
            return;
        m_begun = true;
        m_start = m_pen;
        // Without a fill there is nothing to switch, and once a sub-path has filled, the fill
        // stays selected for the rest of the entry.
        if (m_fillIndex == 0 || m_qualified)
            return;
        // The flag says whether a second drawing command follows directly. Move, line, line passes
        // true at its first line and fills; move, line, move passes false and is sent with fill 0,
        // as a lone line encloses nothing.
        if (fillsThisSubpath) {
            m_qualified = true;
            select(true);
        } else {
            select(false);
        }
    }
    void lineTo(SPOINT to)
    {
        m_sink.lineTo(to.x, to.y);
        m_pen = to;
    }
    void curveTo(SPOINT control, SPOINT to)
    {
        m_sink.curveTo(control.x, control.y, to.x, to.y);
        m_pen = to;
    }
    // A filled sub-path ends with a line back to its start, not stroked.
    void close()
    {
        // Nothing is sent for a sub-path that has drawn nothing, is unfilled or already ends at
        // its start. Calling close twice is harmless, because the first call leaves the pen on the
        // start.
        if (!m_begun || !m_selected || (m_pen.x == m_start.x && m_pen.y == m_start.y))
            return;
        if (m_strokeIndex)
            m_sink.setLine(0);
        m_sink.lineTo(m_start.x, m_start.y);
        // Without this the sub-paths that follow would lose their stroke.
        if (m_strokeIndex)
            m_sink.setLine(m_strokeIndex);
        m_pen = m_start;
    }
    SPOINT pen() const { return m_pen; }

private:
    void select(bool on)
    {
        if (on == m_selected)
            return;
        m_selected = on;
        if (on)
            m_sink.setFill0(m_fillIndex, m_fillFlag != 0);
        else
            m_sink.setFill0(0, true);
    }

    GpuPathSink& m_sink;
    const int32_t m_fillIndex;
    const int32_t m_fillFlag;
    const int32_t m_strokeIndex;
    bool m_selected;
    // Set by the first sub-path that fills and not cleared again during the walk.
    bool m_qualified = false;
    // True from a sub-path's first drawing command until the next move.
    bool m_begun = false;
    SPOINT m_pen;
    SPOINT m_start;
};

// Row r of (x, y, 1) coefficients taking values[k] at corner k; zeros for
// a triangle without area.
void textureRow(const float (&x)[3], const float (&y)[3], const float (&values)[3], float (&row)[3])
{
    // Solves a*x + b*y + c = value at the three corners by Cramer's rule, on differences from
    // corner 0; det is twice the signed area. Corners (0, 0), (10, 0), (0, 20) with values 2, 7, 4
    // give det 200, a = 0.5, b = 0.1 and c = 2. Doubles limit the precision lost when large
    // coordinates are subtracted and multiplied.
    const double det = (double(x[1]) - x[0]) * (double(y[2]) - y[0]) - (double(x[2]) - x[0]) * (double(y[1]) - y[0]);
    if (det == 0) {
        row[0] = row[1] = row[2] = 0;
        return;
    }
    const double dv1 = double(values[1]) - values[0], dv2 = double(values[2]) - values[0];
    const double a = (dv1 * (double(y[2]) - y[0]) - dv2 * (double(y[1]) - y[0])) / det;
    const double b = ((double(x[1]) - x[0]) * dv2 - (double(x[2]) - x[0]) * dv1) / det;
    row[0] = float(a);
    row[1] = float(b);
    row[2] = float(values[0] - a * x[0] - b * y[0]);
}

} // namespace

SPOINT GraphicsPathBuffer::sendPathToRenderer(GpuPathSink& sink, const PathEntry& entry, int32_t fillIndex,
    int32_t fillFlag, int32_t strokeIndex, SPOINT pen) const
{
    SinkWalk walk(sink, fillIndex, fillFlag, strokeIndex, pen);
    // The exact end of the last command, kept beside the walk's rounded pen so that rounding does
    // not shift the start of a following cubic.
    FloatPoint last { float(pen.x), float(pen.y) };
    const bool whole = forEachCommand(entry, [&](uint32_t command, const float* p, bool nextDraws) {
        switch (command) {
        case PathCommand::kMoveTo:
        case PathCommand::kWideMoveTo: {
            // Wide commands hold four floats, of which the first two are skipped and the last two
            // are the point.
            const float* at = command == PathCommand::kMoveTo ? p : p + 2;
            walk.moveTo(rounded(at[0], at[1]));
            last = { at[0], at[1] };
            break;
        }
        case PathCommand::kLineTo:
        case PathCommand::kWideLineTo: {
            const float* at = command == PathCommand::kLineTo ? p : p + 2;
            walk.begin(nextDraws);
            walk.lineTo(rounded(at[0], at[1]));
            last = { at[0], at[1] };
            break;
        }
        case PathCommand::kCurveTo:
            walk.begin(nextDraws);
            walk.curveTo(rounded(p[0], p[1]), rounded(p[2], p[3]));
            last = { p[2], p[3] };
            break;
        case PathCommand::kCubicCurveTo: {
            // Drawn for every movie version: from the unrounded pen.
            walk.begin(nextDraws);
            const float cubic[8] = { last.x, last.y, p[0], p[1], p[2], p[3], p[4], p[5] };
            CubicQuads quads;
            MATRIX error;
            MATRIX::setScaleFloat(kCubicErrorScale, kCubicErrorScale, error);
            resetCubicQuads(quads, error);
            cubicToQuads(cubic, 0, kCubicTolerance, quads);
            for (int32_t k = 0; k < quads.pieces(); ++k)
                walk.curveTo(rounded(quads.control(k).x, quads.control(k).y), rounded(quads.end(k).x, quads.end(k).y));
            // The last piece ends on the anchor itself.
            last = { p[4], p[5] };
            break;
        }
        default:
            break;
        }
    });
    // A walk cut short closes its open sub-path, if filled, and reports (0, 0) as the pen. After a
    // complete walk the last sub-path is not closed here, so the pen is where the path ended.
    if (!whole)
        walk.moveTo({ 0, 0 });
    return walk.pen();
}

SPOINT GraphicsPathBuffer::sendTrianglesToRenderer(GpuPathSink& sink, const TrianglesEntry& entry, bool hasFill,
    bool /*hasLine*/, const GpuFill* bitmapFill, std::vector<std::unique_ptr<GpuFill>>& fills, SPOINT pen,
    int32_t fillFlag) const
{
    const uint32_t vertexFloats = clampedLength(entry.vertices, m_data.size());
    const uint32_t vertexCount = vertexFloats / 2;
    const uint32_t indexCount = clampedLength(entry.indices, m_commands.size());
    const bool indexed = entry.indices.end > entry.indices.start;
    // Without indices three consecutive vertices, six floats, make a triangle: 14 floats give 2
    // triangles and the last two are ignored.
    const uint32_t triangles = indexed ? indexCount / 3 : vertexFloats / 6;
    const int32_t stride = hasFill ? uvtStride(entry) : 0;
    if (stride && !bitmapFill)
        return pen;
    const float* vertices = m_data.data() + entry.vertices.start;
    for (uint32_t t = 0; t < triangles; ++t) {
        uint32_t index[3];
        // A bad index ends the whole entry, while culling below skips one triangle; those already
        // sent stay in the sink.
        if (!triangleIndices(entry, t, vertexCount, indexed, index))
            break;
        float x[3], y[3];
        FloatPoint corners[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = vertices[2 * index[k]];
            y[k] = vertices[2 * index[k] + 1];
            corners[k] = { x[k], y[k] };
        }
        // Tested before rounding, which could flatten or flip a very small triangle.
        if (!survivesCulling(corners, entry.culling))
            continue;
        if (stride) {
            // Each triangle maps path space to the texture in its own way, so it needs its own
            // copy of the fill.
            auto own = std::make_unique<GpuFill>(*bitmapFill);
            own->textured = true;
            const float* uvt = m_uvt.data() + entry.uvt.start;
            float values[3][3];
            for (int k = 0; k < 3; ++k) {
                const float* c = uvt + uint32_t(stride) * index[k];
                // With three floats per vertex the third is a weight. The products u*w, v*w and w
                // vary linearly over the triangle, so they can be fitted by rows, and dividing the
                // first two rows by the third gives u and v back. With two floats w is 1, and the
                // third row becomes (0, 0, 1) for a triangle with area.
                const float w = stride == 3 ? c[2] : 1.0f;
                values[0][k] = c[0] * w;
                values[1][k] = c[1] * w;
                values[2][k] = w;
            }
            for (int r = 0; r < 3; ++r)
                textureRow(x, y, values[r], own->texture[r]);
            fills.push_back(std::move(own));
            // Fill numbers count from 1, as 0 means no fill, so the list's size after push_back is
            // the new fill's number: the first one in an empty list gets 1.
            sink.setFill0(int32_t(fills.size()), fillFlag != 0);
        }
        SPOINT corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = rounded(x[k], y[k]);
        sink.moveTo(corner[0].x, corner[0].y);
        sink.lineTo(corner[1].x, corner[1].y);
        sink.lineTo(corner[2].x, corner[2].y);
        sink.lineTo(corner[0].x, corner[0].y);
        pen = corner[0];
    }
    return pen;
}

std::unique_ptr<GpuTriangleMesh> GraphicsPathBuffer::buildTriangleMesh(GpuMeshBuilder& builder,
    const TrianglesEntry& entry, const GpuFill* bitmapFill, bool hasLine) const
{
    if (!bitmapFill || bitmapFill->kind != GpuFill::Kind::Bitmap || hasLine)
        return nullptr;
    GpuMeshInput input;
    const uint32_t vertexFloats = clampedLength(entry.vertices, m_data.size());
    input.vertexCount = vertexFloats / 2;
    // The input points straight into this buffer's arrays, so nothing may be appended while the
    // builder reads them. Empty arrays are passed as null.
    input.vertices = input.vertexCount ? m_data.data() + entry.vertices.start : nullptr;
    input.indexCount = clampedLength(entry.indices, m_commands.size());
    input.indices = input.indexCount ? m_commands.data() + entry.indices.start : nullptr;
    input.uvtStride = uvtStride(entry);
    input.uvt = input.uvtStride ? m_uvt.data() + entry.uvt.start : nullptr;
    input.culling = entry.culling;
    input.fill = bitmapFill;
    return builder.build(input);
}

} // namespace render
