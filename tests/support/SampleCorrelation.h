#pragma once
// How alike two runs of 16-bit samples are: the normalised correlation of
// 'n' samples of 'a' from 'aStart' with 'n' of 'b' from 'bStart' (1 for the
// same wave, 0 when either run is silent).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::test {

inline double sampleCorrelation(const std::vector<int16_t>& a, size_t aStart, const std::vector<int16_t>& b, size_t bStart, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[aStart + i], y = b[bStart + i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

} // namespace qx::test
