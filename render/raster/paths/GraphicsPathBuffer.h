#pragma once
// The numbers behind drawPath and drawTriangles entries of a drawing list:
// path commands and triangle indices, coordinates in twips (floats) and
// texture coordinates. Entries refer to ranges of the three arrays; the
// drawing list keeps the entries.

#include "render/raster/geometry/SPoint.h"
#include "render/raster/geometry/SRect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer {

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
class Stroker;
struct MATRIX;

class GraphicsPathBuffer {
public:
    static constexpr size_t kInitialReserve = 128;

    GraphicsPathBuffer();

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

    // A stored coordinate as an integer: rounded to nearest (ties to even),
    // NaN as 0, clamped to 32 bits.
    static int32_t roundCoordinate(float v);

    // (w + 1) / 2, or w * (miter + 256) / 512 when the miter is set and that is larger.
    static int32_t strokeMargin(int32_t width, int32_t miter);

private:
    template <typename T>
    static T* grow(std::vector<T>& array, uint32_t n, PathRange& range);

    std::vector<uint32_t> m_commands;
    std::vector<float> m_data;
    std::vector<float> m_uvt;
};

} // namespace coreplayer
