/*
 * Maps the largest macroblock difference to a score that starts at 100 for no difference and falls
 * linearly, then is raised more at low frame rates. The inter form takes a maximum found by its
 * caller, while the intra form scans the picture itself.
 */
#include "media/video/codecs/sorenson/SorensonSceneScore.h"

#include "media/video/codecs/sorenson/SorensonEncoderCore.h"
#include "media/video/codecs/sorenson/SorensonMotionSearch.h"

#include <algorithm>
#include <cstddef>

namespace media::video {

namespace {

// Above 256 x 255 = 65280, the largest sum of differences a 16x16 block of bytes can have.
constexpr int32_t kExactLimit = 131072;

// A larger difference than the scale would make A negative: A stops at 0.
template<typename Real>
uint32_t scoreOf(Real a, float frameRate)
{
    const uint32_t scaled = uint32_t(std::clamp(a, Real(0), Real(100)));
    // The floor of 10 also keeps a zero rate from dividing. A scaled value of 50 at rate 30 scores
    // 50 + 1500 x 0.14 / 30 = 57.
    const Real rate = std::max(Real(frameRate), Real(10));
    const Real score = Real(scaled) + (Real(3000) - Real(30) * Real(scaled)) * Real(0.14) / rate;
    return uint32_t(std::clamp(score, Real(0), Real(100)));
}

}

uint32_t interSceneScore(int32_t maxZeroSad, float frameRate)
{
    return scoreOf<float>(100.0f * (1.0f + float(maxZeroSad) / -56064.0f), frameRate);
}

uint32_t intraSceneScore(const SorensonEncoderCore& core, const uint8_t* inputLuma, float frameRate)
{
    const SorensonPictureState& p = core.picture;
    const uint8_t* frame = core.frames[core.current].luma[kFullPlane];
    int32_t maxSad = 0;
    for (int32_t row = 0; row < p.mbRows; ++row) {
        for (int32_t column = 0; column < p.mbColumns; ++column) {
            const uint8_t* in = inputLuma + ptrdiff_t(row) * 16 * p.alignedWidth + column * 16;
            const uint8_t* rec = frame + ptrdiff_t(row) * 16 * core.lumaStride + column * 16;
            maxSad = std::max(maxSad, sad16(in, p.alignedWidth, rec, core.lumaStride, kExactLimit));
        }
    }
    return scoreOf<double>(100.0 * (1.0 + double(maxSad) / -65280.0), frameRate);
}

}
