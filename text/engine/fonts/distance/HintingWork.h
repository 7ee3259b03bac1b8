#pragma once
// The working records of outline hinting (OutlineHinting.h): one record
// per outline point, the contours, the edges of one axis and the stems
// made from them, all in arrays from the engine's memory record.
//
// Axis 0 is x: vertical edges, whose positions are x coordinates, and the
// stems between them (vertical stems). Axis 1 is y: horizontal edges.

#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstdint>

namespace fontengine::distance::hinting {

constexpr int kAxisX = 0, kAxisY = 1;

// Segments whose change across their axis is below this are edges; edges
// of one direction closer than this are one edge.
constexpr double kEdgeTolerance = 0.125;
// The longest stem as a fraction of the render scale: horizontal stems
// (heights, axis y) are thinner in most scripts than vertical ones.
constexpr double kStemLimitX = 0.125, kStemLimitY = 0.1;
// How far apart (in stem order) and how close along the other axis two
// stems are to count as neighbours that must not share a pixel position.
constexpr uint32_t kNeighbourReach = 3;
constexpr double kNeighbourOverlap = 0.2;
// Bounds for hostile outlines: edges scanned for a partner, stems kept.
constexpr uint32_t kPartnerScan = 64;
constexpr uint32_t kMaxStems = 1024;

// Everything hinting knows of one point (an end point or the control
// point of a quadratic), per axis where it has two values.
struct WorkPoint {
    double original[2];
    double shift[2];
    int32_t edge[2];      // the (merged) edge the point lies on, or -1
    uint8_t touched[2];   // moved by a stem; the rest is interpolated
    uint8_t control;      // 1 for a control point
    uint32_t element;     // where the point goes back to
    uint32_t contour;
};

struct Contour {
    uint32_t first, count;  // its points
    double box[4];          // xMin, yMin, xMax, yMax
    int32_t orientation;    // +1 counter-clockwise (x right, y up), -1 clockwise, 0 undecided
    bool closedOnStart;     // the last point repeats the first
};

struct Edge {
    double position;   // across the axis
    double weight;     // the length it spans, for merged positions
    double lo, hi;     // along the axis
    int32_t direction; // +1 or -1 along the axis
    int32_t ink;       // the side the ink lies on across the axis: +1, -1, or 0 unknown
    int32_t mergedInto;
    bool hasShift;
    double shift;
};

struct Stem {
    int32_t first, second;  // edges; second = first for a stroke's centre line
    double position;        // of the first edge (the lower one)
    double width;
    double lo, hi;          // along the axis
    double rounded;         // where the first edge goes
};

// A fixed-capacity array in the memory record.
template<typename T>
struct WorkArray {
    FontEngineContext* memory;
    T* data = nullptr;
    uint32_t size = 0, capacity = 0;

    explicit WorkArray(FontEngineContext* m) : memory(m) {}
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;
    ~WorkArray()
    {
        if (data)
            memory->free(memory, data);
    }
    bool reserve(uint32_t n)
    {
        if (data)
            memory->free(memory, data);
        size = 0;
        capacity = 0;
        data = n ? static_cast<T*>(memory->allocate(memory, size_t(n) * sizeof(T))) : nullptr;
        if (n && !data)
            return false;
        capacity = n;
        return true;
    }
    void push(const T& value) { data[size++] = value; }
    T& operator[](uint32_t i) { return data[i]; }
    const T& operator[](uint32_t i) const { return data[i]; }
};

struct Points {
    WorkArray<WorkPoint>& points;
    WorkArray<Contour>& contours;
};

// Step 4 and 5 of one axis: the stems of the edges (filled outlines pair
// facing edges, strokes take each centre line with the stroke's width),
// ordered and kept apart, then every stem edge's shift. False when memory
// fails.
bool snapStems(FontEngineContext* memory, WorkArray<Edge>& edges, const WorkArray<int32_t>& byPosition, int axis,
               bool stroked, double renderScale, double strokeWidth);

// Step 6 of one axis: every point no stem touched moves by interpolation
// between the touched points around it. False when memory fails.
bool interpolateUntouched(FontEngineContext* memory, Points work, int axis);

} // namespace fontengine::distance::hinting
