// Random blur and shadow-family parameters through their pass planning
// (passCount and setupPass, no GL): any blur, quality, distance, angle and
// scale (NaN and infinities included), every kind and flag, images from
// empty to 4096 pixels a side. Every rectangle a pass describes is finite,
// every integer one lies inside the largest scratch texture, at most 9
// taps, and the tap weights are finite.
#include "fuzz/render/gpu/filters/PassChecks.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/gpu/filters/BlurProgram.h"
#include "render/gpu/filters/ShadowProgram.h"

#include <memory>

namespace {

using namespace render;
using namespace render::gpu;
using namespace render::gpu::fuzzing;

// Halvings of a 4096-pixel side, the copies and the three last passes.
constexpr int32_t kMaxPasses = 13 + 5;

double anyDouble(FuzzedDataProvider& data)
{
    return data.ConsumeBool() ? double(anyFloat(data)) : data.ConsumeFloatingPointInRange<double>(0, 300);
}

void checkTaps(const BlurPasses& plan)
{
    for (bool horizontal : {true, false}) {
        const int32_t taps = horizontal ? plan.tapsX() : plan.tapsY();
        if (taps < 0 || taps > kMaxBlurTaps)
            fail("a tap count out of range");
        const float radius = horizontal ? plan.radii().x : plan.radii().y;
        const TapValues v = tapValues(taps, radius, horizontal ? plan.scaleDX() : plan.scaleDY(), plan.quality() == 1,
            blurSigma(plan.quality(), radius));
        for (float w : v.weight)
            if (!std::isfinite(w))
                fail("a tap weight that is not finite");
        for (float o : v.offset)
            if (!std::isfinite(o))
                fail("a tap offset that is not finite");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const int32_t kind = data.ConsumeIntegralInRange<int32_t>(0, 5);
    const bool flip = data.ConsumeBool();
    const float scaleX = data.ConsumeBool() ? anyFloat(data) : data.ConsumeFloatingPointInRange<float>(0, 4);
    const float scaleY = data.ConsumeBool() ? anyFloat(data) : data.ConsumeFloatingPointInRange<float>(0, 4);
    const float x0 = float(data.ConsumeIntegralInRange<int32_t>(0, 64));
    const float y0 = float(data.ConsumeIntegralInRange<int32_t>(0, 64));
    const FilterRect rect {x0, y0, x0 + float(data.ConsumeIntegralInRange<int32_t>(0, 4096)),
        y0 + float(data.ConsumeIntegralInRange<int32_t>(0, 4096))};
    const double blurX = anyDouble(data), blurY = anyDouble(data);
    const int32_t quality = data.ConsumeIntegralInRange<int32_t>(0, 31);
    if (kind == 0) {
        BlurEffect effect;
        effect.params() = {blurX, blurY, quality};
        BlurProgram program(nullptr, effect);
        program.setScale(scaleX, scaleY);
        program.setFlipY(flip);
        plan(program, rect, kMaxPasses);
        checkTaps(program.plan());
        return 0;
    }
    std::unique_ptr<ShadowEffectBase> effect;
    if (kind == 1)
        effect = std::make_unique<DropShadowEffect>();
    else if (kind == 2)
        effect = std::make_unique<GlowEffect>();
    else if (kind == 3)
        effect = std::make_unique<BevelEffect>();
    else
        effect = std::make_unique<GradientEffect>(kind == 5);
    ShadowParams& p = effect->params();
    p.blurX = blurX;
    p.blurY = blurY;
    p.quality = quality;
    p.distance = anyDouble(data);
    p.angle = anyDouble(data);
    p.strength = data.ConsumeIntegral<int32_t>();
    p.inner = data.ConsumeBool();
    p.knockout = data.ConsumeBool();
    p.drawObject = data.ConsumeBool();
    p.fullType = data.ConsumeBool();
    ShadowProgram program(nullptr, *effect);
    program.setScale(scaleX, scaleY);
    program.setFlipY(flip);
    plan(program, rect, kMaxPasses);
    checkTaps(program.plan());
    return 0;
}
