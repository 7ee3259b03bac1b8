#pragma once
// The 257 x 1 colour ramp a gradient fill samples: the rasteriser's ramp of
// the gradient's stops (in linear RGB when it interpolates so) through a
// colour transform, one premultiplied RGBA texel per entry, uploaded into
// a texture of the renderer when first bound or after the storage is lost.
// The shader reads it as the rasteriser does, one entry a pixel.
// The ramp cache keeps these by key and reuses one for an equal fill.

#include "render/bitmaps/core/TextureSource.h"
#include "render/raster/primitives/ColorTransform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace render::gpu {

class GpuDisplayRenderer;
class GpuTexture;
class GradientFill;

// What a ramp is built from: equal keys give equal texels.
struct GradientRampKey {
    int32_t spread = 0;
    int32_t interpolation = 0; // 1 linear RGB
    int32_t count = 0;
    std::array<uint8_t, 16> ratios {};
    std::array<uint32_t, 16> colors {};
    std::optional<ColorTransform> transform;

    static GradientRampKey of(const GradientFill& fill, const ColorTransform* transform);
    bool operator==(const GradientRampKey& other) const;
};

inline constexpr int32_t kRampTexels = 257;
using RampTexels = std::array<uint8_t, kRampTexels * 4>;

// The 257 texels of a key, each R, G, B (premultiplied) and A: the entries
// of the rasteriser's ramp (buildGradientRamp) of the transformed stops.
void buildGradientRampTexels(const GradientRampKey& key, RampTexels& texels);

class GradientRampTexture final : public TextureSource {
public:
    explicit GradientRampTexture(GradientRampKey key);
    ~GradientRampTexture() override;

    const GradientRampKey& key() const { return m_key; }
    // A new key; the texels are built again at the next bind.
    void rekey(GradientRampKey key);
    bool dirty() const { return m_dirty; }
    // The home slot of the cache that holds it.
    int32_t home = -1;

    bool bindTexture(render::GpuDisplayRenderer* renderer, int unit, int levels, int filter) override;
    void unbindTexture(render::GpuDisplayRenderer* renderer, int unit) override;
    void releaseTexture(render::GpuDisplayRenderer* renderer, bool keepName) override;
    int32_t width() const override { return kRampTexels; }
    int32_t height() const override { return 1; }
    uint32_t textureFormatFlags(render::GpuDisplayRenderer*) override { return 0; }

private:
    GradientRampKey m_key;
    std::unique_ptr<GpuTexture> m_texture;
    GpuDisplayRenderer* m_renderer = nullptr;
    bool m_dirty = true;
};

// The renderer's ramps: 512 slots probed linearly from a key's home slot,
// or, on GPUs of vendor 3, 512 chains that never evict.
class GradientRampCache {
public:
    static constexpr int32_t kSlots = 512;
    static constexpr int32_t kChainVendor = 3;

    explicit GradientRampCache(int32_t vendorId = 0)
        : m_chains(vendorId == kChainVendor)
    {
    }

    // The home slot of a fill's ramp under a colour transform (the
    // identity when none).
    static int32_t homeSlot(const GradientFill& fill, const ColorTransform* transform);
    // The ramp of the key, an existing one moved to its home slot or a new
    // or reused one marked dirty.
    GradientRampTexture& find(const GradientFill& fill, const ColorTransform* transform);
    void clear();
    // For tests: the ramp in a slot (the chain head with chains).
    const GradientRampTexture* slot(int32_t index) const;
    size_t chainLength(int32_t index) const;
    bool chains() const { return m_chains; }

private:
    struct Chained {
        std::unique_ptr<GradientRampTexture> ramp;
        std::unique_ptr<Chained> next;
    };

    GradientRampTexture& probe(int32_t home, GradientRampKey key);
    GradientRampTexture& chain(int32_t home, GradientRampKey key);
    // Moves the entry in 'from' into 'home', each entry between one slot on.
    void moveHome(int32_t home, int32_t from);

    bool m_chains;
    std::array<std::unique_ptr<GradientRampTexture>, kSlots> m_slots;
    std::array<std::unique_ptr<Chained>, kSlots> m_heads;
};

} // namespace render::gpu
