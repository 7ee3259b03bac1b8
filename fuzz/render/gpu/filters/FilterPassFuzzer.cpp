// Random parameters of the colour matrix, convolution and displacement
// filters through their pass planning (passCount and setupPass, no GL):
// huge and negative scales, NaN and infinities, matrices of no element up
// to 255 x 255, maps of any size and point. Every rectangle a pass
// describes is finite, and every integer one lies inside the largest
// scratch texture.
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/DisplacementMapSource.h"
#include "render/gpu/filters/ColorMatrixProgram.h"
#include "render/gpu/filters/ConvolutionProgram.h"
#include "render/gpu/filters/DisplacementProgram.h"
#include "fuzz/render/gpu/filters/PassChecks.h"
#include "tests/render/gpu/filters/StoreMapSource.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace render;
using namespace render::gpu;
using namespace render::gpu::fuzzing;

// A map of the input's pixels.
class FuzzMap final : public render::gpu::filtertest::StoreMapSource {
public:
    // The caller makes a map only when both sides are above zero. The pixels come from the same
    // provider as the settings, so a larger map leaves fewer bytes for the effect's values read
    // after it.
    FuzzMap(base::SpinLock& lock, int32_t w, int32_t h, int32_t format, FuzzedDataProvider& data)
        : StoreMapSource(std::make_unique<CpuPixelStore>(lock, w, h, format))
    {
        // A refused lock leaves the store unfilled and must skip the unlock below.
        if (!store().lock(nullptr, 0))
            return;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = data.ConsumeIntegral<uint32_t>();
                // Rows are stepped by the store's own row bytes, which may exceed w * 4. With 64
                // row bytes, pixel (2, 1) lands at 64 + 8 = 72.
                memcpy(store().getPixels() + size_t(y) * size_t(store().getRowBytes()) + size_t(x) * 4, &p, 4);
            }
        store().unlock(true);
    }
};

} // namespace

// Shared settings are read first, then one effect is built, wrapped in its program and handed to
// plan, which aborts on the first broken rule. Reaching the return means that the planned passes
// held.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const int32_t kind = data.ConsumeIntegralInRange<int32_t>(0, 2);
    const bool flip = data.ConsumeBool();
    const float scaleX = anyFloat(data), scaleY = anyFloat(data);
    // An input as a texture holds it.
    const float x0 = float(data.ConsumeIntegralInRange<int32_t>(0, 64));
    const float y0 = float(data.ConsumeIntegralInRange<int32_t>(0, 64));
    // The far corner is an offset from the near one, so the sides are never reversed: x0 = 64 with
    // a width of 4096 gives x1 = 4160, and a width of 0 gives an empty rectangle.
    const FilterRect rect {x0, y0, x0 + float(data.ConsumeIntegralInRange<int32_t>(0, 4096)),
        y0 + float(data.ConsumeIntegralInRange<int32_t>(0, 4096))};
    switch (kind) {
    case 0: {
        ConvolutionEffect effect;
        // Only the columns can reach 255; with at most 15 rows, a matrix has up to 3825 values.
        // Either side may be 0, which leaves the vector empty.
        const int32_t mx = data.ConsumeIntegralInRange<int32_t>(0, data.ConsumeBool() ? 15 : 255);
        const int32_t my = data.ConsumeIntegralInRange<int32_t>(0, 15);
        std::vector<float> values(size_t(mx) * size_t(my));
        // An exhausted provider returns zeros, so a short input fills the rest with 1 instead of
        // an all-zero tail.
        for (float& v : values)
            v = data.remaining_bytes() >= 4 ? anyFloat(data) : 1.0f;
        effect.setMatrix(mx, my, values.data(), int32_t(values.size()));
        effect.divisor = anyFloat(data);
        effect.bias = anyFloat(data);
        effect.clamp = data.ConsumeBool();
        effect.preserveAlpha = data.ConsumeBool();
        effect.color = data.ConsumeIntegral<uint32_t>();
        ConvolutionProgram program(nullptr, effect);
        program.setScale(scaleX, scaleY);
        program.setFlipY(flip);
        plan(program, rect, 4);
        break;
    }
    case 1: {
        ColorMatrixEffect effect;
        for (float& v : effect.matrix)
            v = anyFloat(data);
        // The elements are written straight into the field, so this has to follow the last of them
        // and precede planning.
        effect.analyse();
        ColorMatrixProgram program(nullptr, effect);
        program.setScale(scaleX, scaleY);
        plan(program, rect, 4);
        break;
    }
    default: {
        // Declared before the map, so it is destroyed after the store that was built on it.
        base::SpinLock lock;
        const int32_t w = data.ConsumeIntegralInRange<int32_t>(0, 16), h = data.ConsumeIntegralInRange<int32_t>(0, 16);
        const int32_t format = data.ConsumeBool() ? kStoreArgb : kStoreArgbOpaque;
        // A zero side gives no map at all, so planning is also tried with a null map.
        std::unique_ptr<FuzzMap> map = w > 0 && h > 0 ? std::make_unique<FuzzMap>(lock, w, h, format, data) : nullptr;
        DisplacementMapEffect effect;
        effect.setMapBitmap(map.get());
        effect.componentX = data.ConsumeIntegralInRange<int32_t>(-1, 16);
        effect.componentY = data.ConsumeIntegralInRange<int32_t>(-1, 16);
        effect.mode = data.ConsumeIntegralInRange<int32_t>(-1, 5);
        effect.scaleX = anyFloat(data);
        effect.scaleY = anyFloat(data);
        effect.mapPoint = {data.ConsumeIntegral<int32_t>(), data.ConsumeIntegral<int32_t>()};
        effect.color = data.ConsumeIntegral<uint32_t>();
        DisplacementProgram program(nullptr, effect);
        program.setScale(scaleX, scaleY);
        program.setFlipY(flip);
        program.setBgraMaps(data.ConsumeBool());
        plan(program, rect, 4);
        // plan looks only at rectangles and offsets, so the matrix is checked here, once the
        // passes have been set up.
        for (float v : program.mapMatrix())
            if (!std::isfinite(v))
                fail("a map matrix that is not finite");
        // The effect got a raw pointer while the unique_ptr keeps ownership. It is cleared while
        // the map still lives, and nothing may be planned after it.
        effect.setMapBitmap(nullptr);
        break;
    }
    }
    return 0;
}
