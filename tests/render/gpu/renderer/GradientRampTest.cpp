// Gradient ramps: the texels built from stops (interpolation, coinciding
// stops, premultiplication, linear RGB and colour transforms, each the
// rasteriser's ramp entry), and the
// ramp cache's linear probe and the chains of vendor-3 GPUs.

#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GradientRampTexture.h"
#include "render/raster/color/Gradient.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace render::gpu {
namespace {

struct Texel {
    int r, g, b, a;
    bool operator==(const Texel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Texel& t)
{
    return out << "(" << t.r << ", " << t.g << ", " << t.b << ", " << t.a << ")";
}

Texel texelAt(const RampTexels& texels, int i)
{
    return {texels[size_t(i) * 4], texels[size_t(i) * 4 + 1], texels[size_t(i) * 4 + 2], texels[size_t(i) * 4 + 3]};
}

GradientRampKey keyOf(std::vector<std::pair<uint8_t, uint32_t>> stops, int32_t interpolation = 0)
{
    GradientRampKey key;
    key.count = int32_t(stops.size());
    key.interpolation = interpolation;
    for (size_t i = 0; i < stops.size(); ++i) {
        key.ratios[i] = stops[i].first;
        key.colors[i] = stops[i].second;
    }
    return key;
}

TEST(GradientRampTest, TexelsFollowTheStops)
{
    RampTexels texels;
    buildGradientRampTexels(keyOf({{0, 0xff000000u}, {255, 0xffffffffu}}), texels);
    EXPECT_EQ(texelAt(texels, 0), (Texel {0, 0, 0, 255}));
    // Opaque entries are kept whole, as the rasteriser keeps them; the
    // entry past the last ratio repeats the last stop.
    EXPECT_EQ(texelAt(texels, 128), (Texel {128, 128, 128, 255}));
    EXPECT_EQ(texelAt(texels, 255), (Texel {255, 255, 255, 255}));
    EXPECT_EQ(texelAt(texels, 256), (Texel {255, 255, 255, 255}));
    // Between stops the rasteriser's division rounds down.
    buildGradientRampTexels(keyOf({{0, 0xff000000u}, {3, 0xff0000ffu}}), texels);
    EXPECT_EQ(texelAt(texels, 1), (Texel {0, 0, 85, 255}));
    EXPECT_EQ(texelAt(texels, 2), (Texel {0, 0, 170, 255}));

    // Translucent entries premultiplied by alpha + 1, shifted down by 8.
    buildGradientRampTexels(keyOf({{0, 0x80ff0000u}}), texels);
    EXPECT_EQ(texelAt(texels, 0), (Texel {128, 0, 0, 128}));
    EXPECT_EQ(texelAt(texels, 256), (Texel {128, 0, 0, 128}));

    // Two stops at one ratio: the first colour up to the entry after it.
    const uint32_t a = 0xff0000ffu;
    const uint32_t b = 0xff00ff00u;
    buildGradientRampTexels(keyOf({{100, a}, {100, b}}), texels);
    for (int i = 0; i < kRampTexels; ++i)
        ASSERT_EQ(texelAt(texels, i), i <= 101 ? (Texel {0, 0, 255, 255}) : (Texel {0, 255, 0, 255})) << i;
}

// The texels are the rasteriser's own ramp entries, for plain and
// linear-light ramps, translucent stops and stops under a colour
// transform (which the rasteriser applies to the stops before it turns
// them into linear light).
TEST(GradientRampTest, TexelsAreTheRasterisersRampEntries)
{
    ColorTransform halfRed;
    halfRed.terms.rMul = 128;
    halfRed.terms.bAdd = 10;
    ColorTransform::updateKind(halfRed);
    const struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint32_t>> stops;
        int32_t interpolation;
        std::optional<ColorTransform> transform;
    } cases[] = {
        {"three stops", {{0, 0xff2040c0u}, {120, 0xfff0e010u}, {255, 0xff10a060u}}, 0, std::nullopt},
        {"translucent stops", {{10, 0x80f0e010u}, {200, 0x20304050u}, {230, 0xff102030u}}, 0, std::nullopt},
        {"linear light", {{0, 0xff000000u}, {255, 0xffffffffu}}, 1, std::nullopt},
        {"transformed, linear light", {{0, 0xff204060u}, {255, 0xc0f08040u}}, 1, halfRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GradientRampKey key = keyOf(c.stops, c.interpolation);
        key.transform = c.transform;
        RampTexels texels;
        buildGradientRampTexels(key, texels);
        GradientRecord record;
        record.count = uint8_t(c.stops.size());
        for (size_t i = 0; i < c.stops.size(); ++i) {
            record.ratios[i] = c.stops[i].first;
            record.colors[i] = c.transform ? ColorTransform::applyToColor(*c.transform, c.stops[i].second) : c.stops[i].second;
        }
        uint32_t ramp[GradientData::kRampEntries];
        buildGradientRamp(record, ramp, c.interpolation == 1);
        for (int i = 0; i < kRampTexels; ++i) {
            const uint32_t w = ramp[i];
            ASSERT_EQ(texelAt(texels, i), (Texel {int((w >> 16) & 0xff), int((w >> 8) & 0xff), int(w & 0xff), int(w >> 24)}))
                << i;
        }
    }
}

TEST(GradientRampTest, LinearRgbAndColourTransforms)
{
    RampTexels plain;
    RampTexels linear;
    buildGradientRampTexels(keyOf({{0, 0xff000000u}, {255, 0xffffffffu}}), plain);
    buildGradientRampTexels(keyOf({{0, 0xff000000u}, {255, 0xffffffffu}}, 1), linear);
    // Halfway in linear light is brighter than halfway in sRGB.
    EXPECT_GT(texelAt(linear, 128).r, texelAt(plain, 128).r + 40);
    EXPECT_EQ(texelAt(linear, 0), texelAt(plain, 0));

    GradientRampKey key = keyOf({{0, 0xff204060u}});
    ColorTransform halfRed;
    halfRed.terms.rMul = 128;
    halfRed.terms.bAdd = 10;
    ColorTransform::updateKind(halfRed);
    key.transform = halfRed;
    buildGradientRampTexels(key, plain);
    EXPECT_EQ(texelAt(plain, 7), (Texel {0x10, 0x40, 0x6a, 255}));
}

GradientFill gradient(uint32_t first, uint32_t second)
{
    GradientFill fill;
    const uint32_t colors[2] = {first, second};
    const uint8_t ratios[2] = {0, 255};
    fill.setStops(2, colors, ratios);
    return fill;
}

TEST(GradientRampTest, ProbeFindsMovesAndReuses)
{
    GradientRampCache cache;
    const GradientFill a = gradient(0xff000000u, 0xffffffffu);
    const int32_t home = GradientRampCache::homeSlot(a, nullptr);
    GradientRampTexture& first = cache.find(a, nullptr);
    EXPECT_EQ(&first, cache.slot(home));
    EXPECT_TRUE(first.dirty());
    EXPECT_EQ(&cache.find(a, nullptr), &first);

    // The identity transform shares the ramp of no transform; another
    // transform does not.
    const ColorTransform identity;
    EXPECT_EQ(&cache.find(a, &identity), &first);
    ColorTransform dim;
    dim.terms.aMul = 100;
    ColorTransform::updateKind(dim);
    EXPECT_NE(GradientRampKey::of(a, &dim), first.key());

    // A second key of the same home (same colours, other spread): probed
    // into the next slot, then moved home, the first one slot on.
    GradientFill b = a;
    b.setSpread(1);
    ASSERT_EQ(GradientRampCache::homeSlot(b, nullptr), home);
    GradientRampTexture& second = cache.find(b, nullptr);
    EXPECT_EQ(&second, cache.slot(home));
    EXPECT_EQ(&first, cache.slot((home + 1) % GradientRampCache::kSlots));
    EXPECT_EQ(&cache.find(a, nullptr), &first);
    EXPECT_EQ(&first, cache.slot(home));
    EXPECT_EQ(&second, cache.slot((home + 1) % GradientRampCache::kSlots));

    // An entry of another home ends the probe: the slot before it (the
    // last of this home) is reused with the new key, marked dirty, and
    // moved home.
    const int32_t after = (home + 2) % GradientRampCache::kSlots;
    GradientFill neighbour;
    for (uint32_t blue = 0; blue < 0x10000 && GradientRampCache::homeSlot(neighbour, nullptr) != after; ++blue)
        neighbour = gradient(0xff000000u | blue, 0xffffffffu);
    ASSERT_EQ(GradientRampCache::homeSlot(neighbour, nullptr), after);
    GradientRampTexture& settled = cache.find(neighbour, nullptr);
    ASSERT_EQ(&settled, cache.slot(after));
    GradientFill c = a;
    c.setSpread(2);
    ASSERT_EQ(&second, cache.slot((home + 1) % GradientRampCache::kSlots));
    GradientRampTexture& third = cache.find(c, nullptr);
    EXPECT_EQ(&third, &second);
    EXPECT_EQ(&third, cache.slot(home));
    EXPECT_EQ(&first, cache.slot((home + 1) % GradientRampCache::kSlots));
    EXPECT_EQ(&settled, cache.slot(after));
    EXPECT_TRUE(third.dirty());
    EXPECT_EQ(third.key(), GradientRampKey::of(c, nullptr));

    cache.clear();
    EXPECT_EQ(cache.slot(home), nullptr);
}

TEST(GradientRampTest, VendorThreeChainsShareAndNeverEvict)
{
    GradientRampCache cache(GradientRampCache::kChainVendor);
    ASSERT_TRUE(cache.chains());
    const GradientFill a = gradient(0xff000000u, 0xffffffffu);
    const int32_t home = GradientRampCache::homeSlot(a, nullptr);
    GradientRampTexture& first = cache.find(a, nullptr);
    EXPECT_EQ(&cache.find(gradient(0xff000000u, 0xffffffffu), nullptr), &first);
    std::vector<GradientRampTexture*> made {&first};
    for (int32_t spread = 1; spread < 40; ++spread) {
        GradientFill other = a;
        other.setSpread(spread);
        made.push_back(&cache.find(other, nullptr));
    }
    EXPECT_EQ(cache.chainLength(home), 40u);
    EXPECT_EQ(&cache.find(a, nullptr), &first);
    for (GradientRampTexture* ramp : made)
        EXPECT_EQ(ramp->home, home);
    cache.clear();
    EXPECT_EQ(cache.chainLength(home), 0u);
}

} // namespace
} // namespace render::gpu
