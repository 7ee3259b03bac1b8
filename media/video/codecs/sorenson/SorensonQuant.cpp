/*
 * Serves quantised levels from one shared table of 31 rows with 4096 entries, filled by
 * quantisedLevel and read through quantRow while a reference is held.
 */
#include "media/video/codecs/sorenson/SorensonQuant.h"

#include "media/video/codecs/CodecMemory.h"

#include <algorithm>
#include <cstdlib>

namespace media::video {

namespace {

constexpr int32_t kCoefficients = 4096;
CountedTable gTable;

void fillTable(int16_t* entries)
{
    for (int32_t quant = 1; quant <= 31; ++quant)
        for (int32_t c = -2048; c < 2048; ++c)
            entries[(quant - 1) * kCoefficients + c + 2048] = quantisedLevel(quant, c);
}

}

int16_t quantisedLevel(int32_t quant, int32_t coefficient)
{
    // QUANT 5 and coefficient 37 give (37 - 2) / 10 = 3. Below the dead zone the numerator may be
    // negative, but it truncates to 0.
    const int32_t magnitude = (std::abs(coefficient) - quant / 2) / (2 * quant);
    return int16_t(std::clamp(coefficient < 0 ? -magnitude : magnitude, -1024, 1023));
}

void sorensonAcquireQuantTable() { acquireCountedTable(gTable, size_t(31) * kCoefficients, fillTable); }

void sorensonReleaseQuantTable() { releaseCountedTable(gTable); }

const int16_t* quantRow(int32_t quant) { return gTable.entries && quant >= 1 && quant <= 31 ? gTable.entries + (quant - 1) * kCoefficients : nullptr; }

}
