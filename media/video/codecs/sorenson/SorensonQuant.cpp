#include "media/video/codecs/sorenson/SorensonQuant.h"

#include "media/video/codecs/CodecMemory.h"

#include <algorithm>
#include <cstdlib>

namespace media::video {

namespace {

constexpr int32_t kCoefficients = 4096;
int16_t* gTable = nullptr;
int32_t gReferences = 0;

}

int16_t quantisedLevel(int32_t quant, int32_t coefficient)
{
    const int32_t magnitude = (std::abs(coefficient) - quant / 2) / (2 * quant);
    return int16_t(std::clamp(coefficient < 0 ? -magnitude : magnitude, -1024, 1023));
}

void sorensonAcquireQuantTable()
{
    if (gReferences++ > 0 && gTable)
        return;
    gTable = static_cast<int16_t*>(codecAlloc(size_t(31) * kCoefficients * sizeof(int16_t)));
    if (!gTable)
        return;
    for (int32_t quant = 1; quant <= 31; ++quant)
        for (int32_t c = -2048; c < 2048; ++c)
            gTable[(quant - 1) * kCoefficients + c + 2048] = quantisedLevel(quant, c);
}

void sorensonReleaseQuantTable()
{
    if (gReferences <= 0 || --gReferences > 0)
        return;
    codecFree(gTable);
    gTable = nullptr;
}

const int16_t* quantRow(int32_t quant) { return gTable && quant >= 1 && quant <= 31 ? gTable + (quant - 1) * kCoefficients : nullptr; }

}
