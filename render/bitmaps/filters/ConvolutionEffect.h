#pragma once
// The convolution filter: a matrixX by matrixY matrix (up to 15 by 15 from
// scripts, 255 by 255 from movies) over each pixel's neighbourhood, with
// divisor, bias, preserved alpha and either edge clamping or a fill colour.

#include "render/bitmaps/filters/FilterEffect.h"

namespace render {

class FilterArguments;

class ConvolutionEffect final : public FilterEffect {
public:
    ConvolutionEffect() = default;
    // matrixX, matrixY (each limited to 0..15), matrix, divisor, bias,
    // preserveAlpha, clamp, color, alpha.
    explicit ConvolutionEffect(const FilterArguments& args);
    ~ConvolutionEffect() override;

    int32_t legacyKind() const override { return 34; }
    FilterId filterId() const override { return FilterId::Convolution; }
    const char* className() const override { return "zolvo.filters.ConvolutionFilter"; }
    QX_FILTER_EFFECT_OPERATIONS
    std::unique_ptr<FilterEffect> clone() const override;
    bool equals(const FilterEffect& other) const override;

    // Stores both sizes; when the matrix holds fewer than matrixX * matrixY
    // values it grows to that many, the old values first and zeros after
    // (more than 0x3fffffff values is the too-large-object abort). The
    // count never shrinks.
    void setMatrixSize(int32_t matrixX, int32_t matrixY);
    // Takes 'count' values (row by row) as the matrix and its sizes.
    void setMatrix(int32_t matrixX, int32_t matrixY, const float* values, int32_t count);

    int32_t matrixX() const { return m_matrixX; }
    int32_t matrixY() const { return m_matrixY; }
    int32_t matrixCount() const { return m_matrixCount; }
    float* matrix() { return m_matrix; }
    const float* matrix() const { return m_matrix; }
    float divisor = 1;
    float bias = 0;
    uint8_t preserveAlpha = 1;
    uint8_t clamp = 1;
    uint32_t color = 0;   // 0xAARRGGBB straight: the pixels beyond the edge without clamp

private:
    // Replaces the matrix with 'count' values (zero-filled), after the size check.
    void allocate(int64_t count);

    int32_t m_matrixX = 0;
    int32_t m_matrixY = 0;
    float* m_matrix = nullptr;
    int32_t m_matrixCount = 0;
};

// The kernel over one rectangle: destination pixel (i, j) of
// destinationRect is the matrix centred on source pixel (sourceRect.xmin + i,
// sourceRect.ymin + j), the source addressed from its pixel (0, 0) over the
// size of sourceBounds. Both stores are locked; false when a pixel address
// cannot be had.
bool convolveRect(const ConvolutionEffect& effect, LockablePixelStore& source, const SRECT& sourceRect,
                  LockablePixelStore& destination, const SRECT& destinationRect, const SRECT& sourceBounds);

} // namespace render
