/*
 * Computes the H.263 reconstruction value for each quantiser and level and keeps them in one
 * reference-counted table, from which callers read whole rows.
 */
#include "media/video/codecs/sorenson/SorensonDequant.h"

#include "media/video/codecs/CodecMemory.h"

#include <algorithm>
#include <cstdlib>

namespace media::video {

namespace {

constexpr int32_t kLevels = 2048;
CountedTable gTable;

void fillTable(int16_t* entries)
{
    for (int32_t quant = 1; quant <= 31; ++quant)
        for (int32_t level = -1024; level < 1024; ++level)
            entries[(quant - 1) * kLevels + level + 1024] = dequantisedLevel(quant, level);
}

}

int16_t dequantisedLevel(int32_t quant, int32_t level)
{
    if (level == 0)
        return 0;
    // Quantiser 5 with level -3 gives 5 x 7 = 35, so -35; quantiser 4 with level 3 gives 28 - 1 =
    // 27. The clamp precedes the narrowing, since 31 x 2047 = 63457 does not fit int16_t.
    int32_t magnitude = quant * (2 * std::abs(level) + 1);
    if (quant % 2 == 0)
        magnitude -= 1;
    return int16_t(std::clamp(level < 0 ? -magnitude : magnitude, -2048, 2047));
}

void sorensonAcquireDequantTable() { acquireCountedTable(gTable, size_t(31) * kLevels, fillTable); }

void sorensonReleaseDequantTable() { releaseCountedTable(gTable); }

const int16_t* dequantRow(int32_t quant) { return gTable.entries && quant >= 1 && quant <= 31 ? gTable.entries + (quant - 1) * kLevels : nullptr; }

bool dequantTableExists() { return gTable.entries != nullptr; }

}
