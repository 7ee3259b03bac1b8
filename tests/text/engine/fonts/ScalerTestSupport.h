#pragma once
// Helpers of the scaler tests: path elements, an outline's records, result
// records that free their buffers, and a drawing of unit squares.

#include "text/engine/fonts/scaler/GlyphOutline.h"
#include "text/engine/fonts/scaler/PathElement.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fontengine::testing {

constexpr int32_t kPx = 65536;

inline PathElement element(PathKind kind, PathPoint start, PathPoint p1, PathPoint p2 = {}, PathPoint p3 = {})
{
    PathElement e;
    e.kind = kind;
    e.start = start;
    e.p1 = p1;
    e.p2 = p2;
    e.p3 = p3;
    return e;
}

// The records of an outline as (kind, points) lists.
struct Record {
    uint32_t kind;
    std::vector<PathPoint> points;
};
inline std::vector<Record> records(const GlyphOutline& o)
{
    std::vector<Record> out;
    for (uint32_t i = 0; i < o.wordCount;) {
        uint32_t kind = o.words[i++];
        uint32_t n = kind == 1 || kind == 2 ? 1 : kind == 3 ? 2 : 3;
        Record r{kind, {}};
        for (uint32_t k = 0; k < n; ++k, i += 2)
            r.points.push_back({int32_t(o.words[i]), int32_t(o.words[i + 1])});
        out.push_back(r);
    }
    return out;
}

// Result records over the C heap (the system context's allocator).
struct Outline {
    ~Outline() { std::free(outline.words); }
    GlyphOutline outline;
};
struct Bitmap {
    ~Bitmap() { std::free(bitmap.pixels); }
    GlyphBitmap bitmap;
    uint8_t at(int32_t x, int32_t y) const { return bitmap.pixels[y * bitmap.pitch + x]; }
    uint64_t sum() const
    {
        uint64_t total = 0;
        for (int32_t y = 0; y < bitmap.height; ++y)
            for (int32_t x = 0; x < bitmap.pitch; ++x)
                total += at(x, y);
        return total;
    }
};

// A closed rectangle from (x0, y0) to (x1, y1) in 16.16, counter-clockwise
// in y-down space when 'clockwise' is false.
template<typename Sink>
void drawRectangle(Sink& sink, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool clockwise = false)
{
    PathPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!clockwise)
        std::swap(corners[1], corners[3]);
    sink.move(element(PathKind::Move, {}, corners[0]));
    for (int i = 1; i <= 4; ++i)
        sink.line(element(PathKind::Line, corners[i - 1], corners[i % 4]));
}

} // namespace fontengine::testing
