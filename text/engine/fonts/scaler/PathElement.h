#pragma once
// What outline producers hand to a path sink, one element at a time, in
// 16.16 device coordinates. Move and line use point 1 as the target; a
// quadratic uses point 1 as control and point 2 as end; a cubic uses points
// 1 and 2 as controls and point 3 as end. The start is the current point
// before the element.

#include <cstdint>

namespace fontengine {

struct PathPoint {
    int32_t x = 0, y = 0;
    bool operator==(const PathPoint&) const = default;
};

enum class PathKind : uint32_t { Move = 1, Line = 2, Quadratic = 3, Cubic = 4 };

struct PathElement {
    PathPoint start, p1, p2, p3;
    PathKind kind = PathKind::Move;
};

class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void move(const PathElement& e) = 0;
    virtual void line(const PathElement& e) = 0;
    virtual void quadratic(const PathElement& e) = 0;
    virtual void cubic(const PathElement& e) = 0;
};

} // namespace fontengine
