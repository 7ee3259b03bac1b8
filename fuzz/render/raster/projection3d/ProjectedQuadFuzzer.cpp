// Random view matrices, rectangles and projections through the projected
// bounds: every vertex stays within the guard box, nothing is NaN, and the
// bounds stay within the guard box snapped outward.
#include "render/raster/projection3d/ProjectedQuad.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>


namespace {

// Either the raw bits or a bounded value, so that both NaN-rich and
// ordinary matrices are explored.
float valueOf(const uint8_t* bytes, bool raw)
{
    if (raw) {
        float f;
        std::memcpy(&f, bytes, 4);
        return f;
    }
    int32_t i;
    std::memcpy(&i, bytes, 4);
    return static_cast<float>(i) / 65536.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16 * 4 + 8 + 3)
        return 0;
    const bool raw = data[0] & 1;
    const int32_t k = 1 << (data[1] & 3);
    const double fov = 1.0 + (data[2] % 178);
    data += 3;
    render::Matrix44 view;
    for (int i = 0; i < 16; ++i)
        view[i] = valueOf(data + 4 * i, raw);
    data += 64;
    int16_t c[4];
    std::memcpy(c, data, sizeof c);
    const render::SRECT rect { c[0], c[1], c[2], c[3] };

    render::Projection3D p(fov, render::MATRIX(), k, render::SRECT { 0, 11000, 0, 8000 });
    p.update(11000, 8000, k, render::MATRIX());
    render::Float4 vertices[render::ProjectedQuad::kMaxVertices];
    uint8_t count = 0;
    render::TextureMap3D map;
    render::SRECT out;
    const int result = render::ProjectedQuad::bounds(view, &p, rect, out, { 300, 200, false }, vertices, &count, &map);
    if (count > render::ProjectedQuad::kMaxVertices)
        std::abort();
    for (int i = 0; i < count; ++i) {
        if (std::isnan(vertices[i].x) || std::isnan(vertices[i].y))
            std::abort();
        if (std::fabs(vertices[i].x) > render::ProjectedQuad::kGuard || std::fabs(vertices[i].y) > render::ProjectedQuad::kGuard)
            std::abort();
    }
    if (result == 1 && !out.isEmpty()) {
        const int32_t limit = 16382 + k;
        if (out.xmin < -limit || out.xmax > limit || out.ymin < -limit || out.ymax > limit)
            std::abort();
    }
    return 0;
}
