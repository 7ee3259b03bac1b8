#pragma once
// The colour matrix filter: a 4 by 5 matrix (rows red, green, blue, alpha
// of four multipliers and an offset in colour units) applied to every
// un-premultiplied pixel, with an alpha-only and an 11-bit fixed-point
// form chosen by analyse.

#include "render/bitmaps/filters/FilterEffect.h"

namespace render {

class FilterArguments;

class ColorMatrixEffect final : public FilterEffect {
public:
    static constexpr int kValues = 20;

    ColorMatrixEffect();
    // matrix (the first 20 numbers of an array), then analysed.
    explicit ColorMatrixEffect(const FilterArguments& args);

    int32_t legacyKind() const override { return 35; }
    FilterId filterId() const override { return FilterId::ColorMatrix; }
    const char* className() const override { return "zolvo.filters.ColorMatrixFilter"; }
    QX_FILTER_EFFECT_OPERATIONS
    std::unique_ptr<FilterEffect> clone() const override;
    bool equals(const FilterEffect& other) const override;

    // Sets fixedReady, alphaOnly and fixedMatrix from the matrix.
    void analyse();

    float matrix[kValues];
    uint8_t fixedReady = 0;
    uint8_t alphaOnly = 0;
    int32_t fixedMatrix[kValues] = {};
};

// The kernel over one rectangle pair, clipped together to the stores
// (which are locked); false for a missing store or a format other than 1
// and 2.
bool colorMatrixRect(const ColorMatrixEffect& effect, LockablePixelStore* source, const SRECT& sourceRect,
                     LockablePixelStore* destination, const SRECT& destinationRect);

} // namespace render
