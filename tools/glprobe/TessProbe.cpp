/*
 * Writes a tessellated shape out as a text report or as an SVG picture. Both take their triangles
 * from forEachTriangle, which resolves point indices into coordinates. The shape is only read, so
 * it has to be flattened and triangulated beforehand.
 */
#include "tools/glprobe/TessProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace glprobe {

namespace {

// Points lie as x,y pairs in one flat list, so point 5 is p[10], p[11]. The visitor gets the three
// corners as six floats, group after group.
template <typename Visit>
void forEachTriangle(const render::TessellatedShape& shape, Visit visit)
{
    const std::vector<float>& p = shape.points();
    for (const auto& group : shape.fillGroups()) {
        const std::vector<uint16_t>& t = group->triangles();
        // Written as i + 2 < size, the test also holds for an empty list, where size - 2 would
        // wrap around.
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            visit(p[2 * t[i]], p[2 * t[i] + 1], p[2 * t[i + 1]], p[2 * t[i + 1] + 1], p[2 * t[i + 2]],
                  p[2 * t[i + 2] + 1]);
        }
    }
}

std::string format(const char* pattern, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

} // namespace

std::string describeTessellation(const render::TessellatedShape& shape)
{
    std::string out;
    size_t regions = 0, triangles = 0;
    // Region numbers start again at 0 in each group, while the totals run over all groups for the
    // closing line.
    for (const auto& group : shape.fillGroups()) {
        out += format("fill %u %s\n", group->fillIndex(), group->evenOdd() ? "even-odd" : "non-zero");
        const auto& list = group->regions();
        for (size_t i = 0; i < list.size(); ++i) {
            const render::FillRegion& r = list[i];
            out += format("region %zu x %d..%d top %d,%d bottom %d,%d edges %d/%d", i, r.xLeft, r.xRight,
                          r.yTopLeft, r.yTopRight, r.yBottomLeft, r.yBottomRight, r.topEdge, r.bottomEdge);
            // kNone marks a region without a predecessor; printing it would show a meaningless
            // number.
            if (r.prev != render::FillRegion::kNone)
                out += format(" prev %u", unsigned(r.prev));
            out += "\n";
        }
        regions += list.size();
        triangles += group->triangles().size() / 3;
    }
    // Triangles follow the regions of all groups, with no mark of the group they came from.
    forEachTriangle(shape, [&](float ax, float ay, float bx, float by, float cx, float cy) {
        out += format("triangle %g,%g %g,%g %g,%g\n", ax, ay, bx, by, cx, cy);
    });
    out += format("edges %zu regions %zu triangles %zu points %zu area %.1f\n", shape.edges().size(), regions,
                  triangles, shape.pointCount(), shape.triangleArea());
    return out;
}

std::string tessellationSvg(const render::TessellatedShape& shape)
{
    // This unit box stays only when there are no points.
    float minX = 0, minY = 0, maxX = 1, maxY = 1;
    const std::vector<float>& p = shape.points();
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        // The first point replaces the default box, which would otherwise stretch the picture to
        // the origin for a path far from it.
        if (i == 0) {
            minX = maxX = p[0];
            minY = maxY = p[1];
        }
        minX = std::min(minX, p[i]);
        maxX = std::max(maxX, p[i]);
        minY = std::min(minY, p[i + 1]);
        maxY = std::max(maxY, p[i + 1]);
    }
    // At least 1 keeps the view box from collapsing for a flat path, such as a single horizontal
    // line.
    const float width = std::max(maxX - minX, 1.0f), height = std::max(maxY - minY, 1.0f);
    // Tied to the longer side, lines look equally thin at any scale: a 1600 x 400 path gets a
    // stroke of 2.
    const float stroke = std::max(width, height) / 800;
    std::string out = format("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%g %g %g %g\">\n", minX, minY,
                             width, height);
    // SVG paints in document order, so the triangles come first and the edges stay visible on top.
    forEachTriangle(shape, [&](float ax, float ay, float bx, float by, float cx, float cy) {
        out += format("<polygon points=\"%g,%g %g,%g %g,%g\" fill=\"#8fb8e8\" stroke=\"#1f4e8c\" "
                      "stroke-width=\"%g\"/>\n",
                      ax, ay, bx, by, cx, cy, stroke);
    });
    for (const render::TessEdge& e : shape.edges()) {
        const uint32_t first = e.firstPoint;
        std::string points;
        for (uint32_t k = first; k < first + e.pointCount; ++k)
            points += format("%g,%g ", p[2 * k], p[2 * k + 1]);
        out += format("<polyline points=\"%s\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"%g\"/>\n",
                      points.c_str(), stroke);
    }
    out += "</svg>\n";
    return out;
}

} // namespace glprobe
