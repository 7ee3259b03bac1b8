#pragma once
// A draw's matrix (path to device sub-samples) as the GPU side's moves onto
// the rasteriser's geometry use it: path points into whole device
// sub-samples as the rasteriser rounds them, the extrusion the vertex stage
// forms from a vertex's vector, and a device point back into path space.

#include "render/raster/primitives/SPoint.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace render {

struct DevicePoint {
    double x = 0, y = 0;
};

struct DrawMapping {
    // Beyond this a device coordinate is left where it is (the rasteriser
    // works in 32-bit sub-samples).
    static constexpr double kLargestCoordinate = 1 << 28;

    explicit DrawMapping(const std::array<float, 6>& m)
        : a(m[0]), b(m[1]), c(m[2]), d(m[3]), tx(m[4]), ty(m[5]), det(a * d - b * c)
    {
    }
    bool invertible() const { return std::fabs(det) > 0 && std::isfinite(det); }
    DevicePoint extrusion(double nx, double ny) const { return {(d * nx - b * ny) / det, (-c * nx + a * ny) / det}; }
    DevicePoint toDevice(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    // Stores the path-space point at device (x, y) into points[i], points[i + 1].
    void storeInPath(double x, double y, std::vector<float>& points, size_t i) const
    {
        x -= tx;
        y -= ty;
        points[i] = float((d * x - c * y) / det);
        points[i + 1] = float((-b * x + a * y) / det);
    }

    double a, b, c, d, tx, ty, det;
};

// The path point (x, y) in whole device sub-samples; false past the range.
inline bool toDevice(double x, double y, const std::array<float, 6>& m, SPOINT& out)
{
    const double u = double(m[0]) * x + double(m[2]) * y + m[4];
    const double v = double(m[1]) * x + double(m[3]) * y + m[5];
    if (!(std::fabs(u) < DrawMapping::kLargestCoordinate) || !(std::fabs(v) < DrawMapping::kLargestCoordinate))
        return false;
    out = {int32_t(std::lround(u)), int32_t(std::lround(v))};
    return true;
}

} // namespace render
