#pragma once
// The blur filter: repeated box blurs along rows and columns of 32-bit
// premultiplied pixels.

#include "render/bitmaps/filters/FilterEffect.h"

namespace render {

class FilterArguments;

struct BlurParams {
    double blurX = 4;
    double blurY = 4;
    int32_t quality = 1;   // passes: 0..15 from scripts, up to 31 from movies
    bool operator==(const BlurParams&) const = default;
};

// Bx = (blurX - 1) * scale + 1 (and By), each at least 1 where used.
double effectiveBlurSize(double blur, double scale);
// lrint(max(B, 1) * factor + 1) >> 1: the blur's margin along one axis.
int32_t blurMargin(double effectiveSize, int32_t quality);

// The two-axis blur of sourceRect of the source to 'point' of the
// destination; false when nothing was written.
bool blurRect(FilterHost& host, const BlurParams& params, LockablePixelStore& source, const SRECT& sourceRect,
              LockablePixelStore& destination, SPOINT point, const FilterScale& scale);

class BlurEffect final : public FilterEffect {
public:
    BlurEffect() = default;
    // blurX, blurY, quality.
    explicit BlurEffect(const FilterArguments& args);

    int32_t legacyKind() const override { return 29; }
    FilterId filterId() const override { return FilterId::Blur; }
    const char* className() const override { return "zolvo.filters.BlurFilter"; }
    QX_FILTER_EFFECT_OPERATIONS
    std::unique_ptr<FilterEffect> clone() const override;
    bool equals(const FilterEffect& other) const override;

    BlurParams& params() { return m_params; }
    const BlurParams& params() const { return m_params; }

private:
    BlurParams m_params;
};

} // namespace render
