/*
 * Turns a version index and a series into an API version by clamping both and reading a fixed
 * table.
 */
#include "vm/core/names/ApiVersions.h"

namespace qorex {

namespace {

// Rows are version indexes and columns are series. Column 0 never falls from row to row, but
// column 1 switches between 54 and lower versions, so a higher index there need not mean a higher
// version.
constexpr int32_t kVersionTable[kApiVersionCount][kApiSeriesCount] = {
    { 0, 0 }, { 1, 54 }, { 3, 2 }, { 3, 54 }, { 4, 54 }, { 6, 5 }, { 6, 54 }, { 8, 7 }, { 8, 54 }, { 9, 54 },
    { 11, 10 }, { 11, 54 }, { 13, 12 }, { 13, 54 }, { 15, 14 }, { 15, 54 }, { 17, 16 }, { 17, 54 }, { 19, 18 }, { 19, 54 },
    { 21, 20 }, { 21, 54 }, { 23, 22 }, { 23, 54 }, { 25, 24 }, { 25, 54 }, { 27, 26 }, { 27, 54 }, { 29, 28 }, { 29, 54 },
    { 31, 30 }, { 31, 54 }, { 33, 32 }, { 33, 54 }, { 35, 34 }, { 35, 54 }, { 37, 36 }, { 37, 54 }, { 39, 38 }, { 39, 54 },
    { 41, 40 }, { 41, 54 }, { 43, 42 }, { 43, 54 }, { 45, 44 }, { 45, 54 }, { 47, 46 }, { 47, 54 }, { 49, 48 }, { 49, 54 },
    { 51, 50 }, { 51, 54 }, { 53, 52 }, { 53, 54 }, { 54, 54 },
};

} // namespace

int32_t apiVersionFor(int32_t series, int32_t versionIndex)
{
    if (versionIndex < 0)
        versionIndex = 0;
    if (versionIndex >= kApiVersionCount)
        versionIndex = kApiVersionCount - 1;
    // An unknown series falls back to 0, not to the nearest one: index 99 in series 7 reads row
    // 54, column 0, and gives 54.
    if (series < 0 || series >= kApiSeriesCount)
        series = 0;
    return kVersionTable[versionIndex][series];
}

} // namespace qorex
