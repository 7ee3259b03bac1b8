#pragma once
// The displacement map filter: each pixel moves by amounts read from one
// channel of a map bitmap per axis, with sub-pixel interpolation; the mode
// decides what a pixel that moves outside the source shows.

#include "render/bitmaps/filters/FilterEffect.h"
#include "render/raster/primitives/SPoint.h"

#include <string>

namespace render {

class DisplacementMapSource;
class FilterArguments;

enum class DisplacementMode : int32_t { Wrap = 0, Clamp = 1, Ignore = 2, Color = 3 };

class DisplacementMapEffect final : public FilterEffect {
public:
    DisplacementMapEffect() = default;
    // mapBitmap, mapPoint, componentX, componentY, scaleX, scaleY, mode,
    // color, alpha.
    explicit DisplacementMapEffect(const FilterArguments& args);
    ~DisplacementMapEffect() override;

    int32_t legacyKind() const override { return 36; }
    FilterId filterId() const override { return FilterId::DisplacementMap; }
    const char* className() const override { return "zolvo.filters.DisplacementMapFilter"; }
    // In renderPixels, band.auxStore is the map's store and band.auxRect its
    // part under destinationRect.
    QX_FILTER_EFFECT_OPERATIONS
    std::unique_ptr<FilterEffect> clone() const override;
    bool equals(const FilterEffect& other) const override;

    // Exactly "clamp" 1, "color" 3, "ignore" 2; anything else 0 ("wrap").
    static int32_t parseMode(const std::string& text);
    // "wrap", "clamp", "ignore", "color"; "unknown" for other numbers.
    static const char* modeName(int32_t mode);

    // Takes a reference to 'map' (null: none), dropping the old one.
    void setMapBitmap(DisplacementMapSource* map);
    DisplacementMapSource* mapBitmap() const { return m_map; }
    // Visits the map to find the largest displacement per axis.
    void measureMap();
    // The pixels at (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1) of a W
    // by H source under the mode's edge rule: wrapped, clamped (clamp and
    // ignore) or premultipliedColor outside (color).
    void fetchQuad(const uint8_t* pixels, int32_t rowStride, int64_t x, int64_t y, int32_t W, int32_t H,
                   uint32_t out[4]) const;

    SPOINT mapPoint;
    int32_t componentX = 0;   // 1 red, 2 green, 4 blue, 8 alpha; others none
    int32_t componentY = 0;
    float scaleX = 0;
    float scaleY = 0;
    int32_t mode = 0;
    uint32_t color = 0;       // 0xAARRGGBB straight
    uint32_t premultipliedColor = 0;
    int32_t maxOffsetX = 0;
    int32_t maxOffsetY = 0;
    uint8_t mapMeasured = 0;

private:
    DisplacementMapSource* m_map = nullptr;
};

} // namespace render
