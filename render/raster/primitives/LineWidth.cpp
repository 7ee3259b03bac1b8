#include "render/raster/primitives/LineWidth.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace render {

int32_t lineWidth(const MATRIX& m, int32_t n)
{
    const double x = (MATRIX::getA(m) + MATRIX::getC(m)) * n, y = (MATRIX::getB(m) + MATRIX::getD(m)) * n;
    const double width = std::sqrt(x * x + y * y) / std::sqrt(2.0);
    if (std::isnan(width))
        return n > 0 ? 1 : 0;
    if (width >= double(INT32_MAX))
        return INT32_MAX;
    const int32_t result = int32_t(std::lround(width));
    return n > 0 ? std::max(result, 1) : result;
}

} // namespace render
