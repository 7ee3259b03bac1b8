#pragma once
// The displacement map filter on the GPU: one pass that reads the map
// through its own texture matrix and moves each source lookup by
// (channel - 0.5) x scale, with the edge modes wrap, clamp, ignore and
// colour. Where the map does not reach, nothing moves; without a map or
// without a component the pass is a copy.

#include "render/gpu/filters/GpuFilterProgram.h"
#include "render/gpu/filters/MapTexture.h"

#include <array>

namespace render {
class DisplacementMapEffect;
class LockablePixelStore;
} // namespace render

namespace render::gpu {

class DisplacementProgram final : public GpuFilterProgram {
public:
    // The key of a copy; any other key names its components.
    static constexpr uint32_t kCopyKey = 0x110;
    static constexpr uint32_t kRedBlueSwappedBit = 1u << 30;
    static constexpr uint32_t kPremultipliedMapBit = 1u << 29;

    DisplacementProgram(GpuDisplayRenderer* renderer, DisplacementMapEffect& filter);

    int32_t passCount(const FilterRect& rect, const FilterRect& bounds) override;
    void setupPass(int32_t index, const FilterRect& rect, FilterRect& rectCopy, FilterPass& pass) override;
    void emitPassShader(int32_t index, const FilterPass& pass, ShaderBackEnd& builder) override;
    void setPassUniforms(int32_t index, float texel0X, float texel0Y, float texel1X, float texel1Y,
                         const FilterPass& pass, GlslProgram& program) override;
    void endPass(int32_t index) override;
    void releaseGl() override { m_map.release(); }

    // The key of components, mode and map layout.
    static uint32_t keyOf(int32_t componentX, int32_t componentY, int32_t mode, bool swapRB, bool premultipliedMap);
    // Modes other than the four read as clamp, as the software filter does.
    static int32_t effectiveMode(int32_t mode);
    // 'r', 'g', 'b' or 'a' for a component (red and blue exchanged with
    // swapRB); 0 for none.
    static char channelLetter(int32_t component, bool swapRB);

    // Whether maps go up as BGRA texels; decided from the context, or set
    // for planning passes without one.
    void setBgraMaps(bool on) { m_bgraMaps = on; }
    bool noOp() const { return m_noOp; }
    bool swapRB() const { return m_swapRB; }
    float marginX() const { return m_marginX; }
    float marginY() const { return m_marginY; }
    // Scale x, scale y, translation x, translation y of the map's matrix.
    const std::array<float, 4>& mapMatrix() const { return m_mapMatrix; }

private:
    DisplacementMapEffect& m_filter;
    LockablePixelStore* m_mapStore = nullptr;
    MapTexture m_map;
    bool m_bgraMaps = true;
    bool m_swapRB = false;
    bool m_premultipliedMap = false;
    bool m_noOp = true;
    float m_marginX = 0;
    float m_marginY = 0;
    std::array<float, 4> m_mapMatrix {};
};

} // namespace render::gpu
