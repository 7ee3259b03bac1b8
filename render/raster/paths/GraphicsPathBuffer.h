#pragma once
// The numbers behind drawPath and drawTriangles entries of a drawing list:
// path commands and triangle indices, coordinates in twips (floats) and
// texture coordinates. Entries refer to ranges of the three arrays; the
// drawing list keeps the entries.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace KKgc {
class GC;
}

namespace render {

namespace PathCommand {
constexpr uint32_t kNoOp = 0;
constexpr uint32_t kMoveTo = 1;
constexpr uint32_t kLineTo = 2;
constexpr uint32_t kCurveTo = 3;
constexpr uint32_t kWideMoveTo = 4;
constexpr uint32_t kWideLineTo = 5;
constexpr uint32_t kCubicCurveTo = 6;
constexpr uint32_t kLast = kCubicCurveTo;
// Floats each command consumes.
int32_t dataCount(uint32_t command);
}

struct PathRange {
    uint32_t start = 0;
    uint32_t end = 0;
};

struct PathEntry {
    PathRange commands;
    PathRange data;
    int32_t winding = 0;   // 1 even-odd, 2 non-zero
    bool continues = false;
};

struct TrianglesEntry {
    PathRange vertices;   // in data: x, y pairs
    PathRange indices;    // in commands
    PathRange uvt;
    int32_t culling = 0;  // 0 none, 1 positive, -1 negative
};

class EdgeBuilder;
class GpuMeshBuilder;
class GpuPathSink;
class GpuTriangleMesh;
class RColor;
class Stroker;
struct GpuFill;
struct MATRIX;

// The colour sources of the triangles of one entry, one per drawn triangle.
class TriangleSources {
public:
    virtual ~TriangleSources() = default;
    // Whether the fill maps a bitmap (texture coordinates apply).
    virtual bool bitmapFill() const = 0;
    // A new source for the next drawn triangle, next in drawing order, or
    // null to leave it unfilled. 'device' are its corners (sub-samples);
    // 'uvt' their texture coordinates ('stride' 2 or 3), or nulls with 0.
    virtual RColor* next(const FloatPoint (&device)[3], const float* const (&uvt)[3], int32_t stride) = 0;
};

class GraphicsPathBuffer {
public:
    static constexpr size_t kInitialReserve = 128;

    // 'gc' (may be null) is charged with the arrays' capacities in bytes
    // and credited as they are replaced and freed.
    explicit GraphicsPathBuffer(KKgc::GC* gc = nullptr);
    // The same contents, charged to 'gc'.
    GraphicsPathBuffer(const GraphicsPathBuffer& other, KKgc::GC* gc);
    GraphicsPathBuffer(const GraphicsPathBuffer&) = delete;
    GraphicsPathBuffer& operator=(const GraphicsPathBuffer&) = delete;
    ~GraphicsPathBuffer();

    // n new elements at the end; 'range' receives [old count, old count + n).
    uint32_t* appendCommands(uint32_t n, PathRange& range);
    float* appendData(uint32_t n, PathRange& range);
    float* appendUvt(uint32_t n, PathRange& range);
    // Empties the arrays, keeping their capacity.
    void reset();

    const std::vector<uint32_t>& commands() const { return m_commands; }
    const std::vector<float>& data() const { return m_data; }
    const std::vector<float>& uvt() const { return m_uvt; }

    // Bounds of a path entry, strokes grown by 'width' (twips) and 'miter'
    // (8.8); 'pen' moves along and ends at the entry's end point (rounded).
    // Cubic curves count only after 'movieVersion' 12.
    void pathBounds(const PathEntry& entry, int32_t movieVersion, int32_t width, int32_t miter, SRECT& fill,
        SRECT& stroke, SPOINT& pen) const;
    // The vertices of a triangles entry added to both rectangles; the
    // stroke rectangle is then grown.
    void pointBounds(const TrianglesEntry& entry, int32_t width, int32_t miter, SRECT& fill, SRECT& stroke) const;

    // Edges of a path entry under 'matrix' (twips to sub-samples): fill
    // edges into 'fill' when given (its colour and rule set by the caller),
    // the centre line into 'stroker' when given, begun with 'width' and the
    // stroker's colour. A code above 6 or short data ends the walk as a
    // move to (0, 0) would. 'pen' (twips) moves along.
    void buildPathEdges(const PathEntry& entry, int32_t movieVersion, const MATRIX& matrix, int32_t antialias,
        int32_t width, EdgeBuilder* fill, Stroker* stroker, SPOINT& pen) const;

    // Edges of a triangles entry under 'matrix': each drawn triangle gets
    // its source from 'sources' and three fill edges in 'fill' (when both
    // are given), and a closed stroke of 'width' in 'stroker' when given.
    // An index out of range ends the entry; culled and (with texture
    // coordinates on a fill that is no bitmap) all triangles are skipped.
    // The fill's source is restored at the end.
    void buildTriangleEdges(const TrianglesEntry& entry, const MATRIX& matrix, int32_t width, EdgeBuilder* fill,
        Stroker* stroker, TriangleSources* sources) const;
    // The three sides of one triangle (device points) into the builders.
    static void addTriangle(const FloatPoint (&p)[3], EdgeBuilder* fill, Stroker* stroker, int32_t width);
    // The GPU route of a path entry, in path space (twips rounded): moves,
    // lines and curves to 'sink' (cubics as quadratic pieces). With a fill
    // ('fillIndex' not 0) each sub-path up to the first that fills is
    // selected by the software route's rule: fill 'fillIndex'/'fillFlag'
    // when it fills, fill 0/1 when not; from then on every sub-path fills
    // and is closed back to its start with the line style (when
    // 'strokeIndex' is not 0) deselected. Returns the entry's end point.
    SPOINT sendPathToRenderer(GpuPathSink& sink, const PathEntry& entry, int32_t fillIndex, int32_t fillFlag,
        int32_t strokeIndex, SPOINT pen) const;
    // The GPU route of a triangles entry: each drawn triangle (indices and
    // culling as in the software route, on the path-space vertices) as a
    // closed outline. With texture coordinates on a fill, 'bitmapFill' (the
    // fill when it maps a bitmap) is copied per triangle with its texture
    // rows, appended to 'fills' and selected; on another fill nothing is
    // sent. Returns the pen: the last triangle's first vertex, or 'pen'.
    SPOINT sendTrianglesToRenderer(GpuPathSink& sink, const TrianglesEntry& entry, bool hasFill, bool hasLine,
        const GpuFill* bitmapFill, std::vector<std::unique_ptr<GpuFill>>& fills, SPOINT pen, int32_t fillFlag) const;
    // A bitmap-filled entry without a line style as the renderer's mesh;
    // null for any other entry.
    std::unique_ptr<GpuTriangleMesh> buildTriangleMesh(GpuMeshBuilder& builder, const TrianglesEntry& entry,
        const GpuFill* bitmapFill, bool hasLine) const;

    // The vertex indices of triangle 't' of the entry ('indexed': through its
    // index list, else consecutive vertices); false when one is out of
    // range, which ends the entry.
    bool triangleIndices(const TrianglesEntry& entry, uint32_t t, uint32_t vertexCount, bool indexed,
        uint32_t (&index)[3]) const;

    // Whether a triangle with corners 'p' is drawn under 'culling': 0 draws
    // every triangle, 1 and -1 those whose corners turn the other way.
    static bool survivesCulling(const FloatPoint (&p)[3], int32_t culling);

    // Floats per vertex of the entry's texture coordinates: 3 or 2 when
    // their count matches the vertices, else 0.
    int32_t uvtStride(const TrianglesEntry& entry) const;

    // A stored coordinate as an integer: rounded to nearest (ties to even),
    // NaN as 0, clamped to 32 bits.
    static int32_t roundCoordinate(float v);

    // (w + 1) / 2, or w * (miter + 256) / 512 when the miter is set and that is larger.
    static int32_t strokeMargin(int32_t width, int32_t miter);

private:
    // The part of 'range' inside an array of 'size' elements.
    static uint32_t clampedLength(const PathRange& range, size_t size);
    static bool isDrawing(uint32_t command)
    {
        return command == PathCommand::kLineTo || command == PathCommand::kCurveTo
            || command == PathCommand::kWideLineTo || command == PathCommand::kCubicCurveTo;
    }
    // Calls step(command, data, nextDraws) for each command of a path entry
    // in turn ('nextDraws': the command after it draws); false when a code
    // above 6 or short data ended the walk.
    template <typename Step>
    bool forEachCommand(const PathEntry& entry, Step&& step) const
    {
        const uint32_t commandEnd = std::min<uint32_t>(entry.commands.end, uint32_t(m_commands.size()));
        const uint32_t dataEnd = std::min<uint32_t>(entry.data.end, uint32_t(m_data.size()));
        uint32_t d = entry.data.start;
        for (uint32_t i = entry.commands.start; i < commandEnd; ++i) {
            const uint32_t command = m_commands[i];
            const int32_t n = PathCommand::dataCount(command);
            if (n < 0 || d + uint32_t(n) > dataEnd)
                return false;
            const float* p = m_data.data() + d;
            d += uint32_t(n);
            step(command, p, i + 1 < commandEnd && isDrawing(m_commands[i + 1]));
        }
        return true;
    }
    template <typename T>
    T* grow(std::vector<T>& array, uint32_t n, PathRange& range);
    size_t capacityBytes() const;

    KKgc::GC* m_gc;
    std::vector<uint32_t> m_commands;
    std::vector<float> m_data;
    std::vector<float> m_uvt;
};

} // namespace render
