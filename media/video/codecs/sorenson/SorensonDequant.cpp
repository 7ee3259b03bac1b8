#include "media/video/codecs/sorenson/SorensonDequant.h"

#include "media/video/codecs/CodecMemory.h"

#include <algorithm>
#include <cstdlib>

namespace media::video {

namespace {

constexpr int32_t kLevels = 2048;
int16_t* gTable = nullptr;
int32_t gReferences = 0;

}

int16_t dequantisedLevel(int32_t quant, int32_t level)
{
    if (level == 0)
        return 0;
    int32_t magnitude = quant * (2 * std::abs(level) + 1);
    if (quant % 2 == 0)
        magnitude -= 1;
    return int16_t(std::clamp(level < 0 ? -magnitude : magnitude, -2048, 2047));
}

void sorensonAcquireDequantTable()
{
    if (gReferences++ > 0 && gTable)
        return;
    gTable = static_cast<int16_t*>(codecAlloc(size_t(31) * kLevels * sizeof(int16_t)));
    if (!gTable)
        return;
    for (int32_t quant = 1; quant <= 31; ++quant)
        for (int32_t level = -1024; level < 1024; ++level)
            gTable[(quant - 1) * kLevels + level + 1024] = dequantisedLevel(quant, level);
}

void sorensonReleaseDequantTable()
{
    if (gReferences <= 0 || --gReferences > 0)
        return;
    codecFree(gTable);
    gTable = nullptr;
}

const int16_t* dequantRow(int32_t quant) { return gTable && quant >= 1 && quant <= 31 ? gTable + (quant - 1) * kLevels : nullptr; }

bool dequantTableExists() { return gTable != nullptr; }

}
