/*
 * Holds a colour matrix and decides which of three kernel forms may render it. analyse sets two
 * flags that the kernel reads, alphaOnly being tested first, and fills the fixed-point copy.
 * Matrix and flags are public and independent, so analyse has to run again after the matrix
 * changes. An effect built without arguments has both flags clear and renders through the double
 * form until then.
 */
#include "render/bitmaps/filters/ColorMatrixEffect.h"

#include "render/bitmaps/filters/FilterArguments.h"
#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>
#include <cstring>

namespace render {

ColorMatrixEffect::ColorMatrixEffect()
{
    std::fill(std::begin(matrix), std::end(matrix), 0.0f);
    matrix[0] = matrix[6] = matrix[12] = matrix[18] = 1.0f;
}

ColorMatrixEffect::ColorMatrixEffect(const FilterArguments& a) : ColorMatrixEffect()
{
    if (a.has(0))
        a.floats(0, matrix, kValues);
    analyse();
}

void ColorMatrixEffect::analyse()
{
    // Cleared first, because the early returns below rely on fixedReady already being 0.
    fixedReady = alphaOnly = 0;
    // Identity colours with an alpha factor of 0..1.
    bool identityColours = matrix[0] == 1 && matrix[6] == 1 && matrix[12] == 1;
    for (int k = 0; identityColours && k < kValues; ++k)
        if (k != 0 && k != 6 && k != 12 && k != 18 && matrix[k] != 0)
            identityColours = false;
    if (identityColours && matrix[18] >= 0 && matrix[18] <= 1) {
        alphaOnly = 1;
        return;
    }
    // Every row's reach must fit the fixed form.
    for (int row = 0; row < 4; ++row) {
        // Positive and negative terms are summed apart, as the worst input may bring out only one
        // sign. Multipliers 8 and 8 reach 32768 and rule the fixed form out, while 8 and -8 reach
        // 16384 each way and pass.
        double pos = 0, neg = 0;
        for (int k = 0; k < 4; ++k) {
            double v = double(matrix[5 * row + k]) * 2048;
            (v > 0 ? pos : neg) += v;
        }
        double offset = double(matrix[5 * row + 4]) * 4;
        (offset > 0 ? pos : neg) += offset;
        if (pos > 32000 || neg < -32000)
            return;
    }
    // The fixed-point matrix, 11 fraction bits.
    for (int k = 0; k < kValues; ++k)
        fixedMatrix[k] = roundToInt(matrix[k] * 2048.0f);
    fixedReady = 1;
}

void ColorMatrixEffect::computeBounds(const SRECT&, const SRECT& inRect, SRECT& outRect, int32_t, const FilterScale&)
{
    // Each output pixel depends on one input pixel, so the area does not grow.
    outRect = inRect;
}

std::unique_ptr<FilterEffect> ColorMatrixEffect::clone() const
{
    auto copy = std::make_unique<ColorMatrixEffect>();
    memcpy(copy->matrix, matrix, sizeof matrix);
    // The flags travel with the matrix, which spares the copy a new analysis.
    copy->fixedReady = fixedReady;
    copy->alphaOnly = alphaOnly;
    memcpy(copy->fixedMatrix, fixedMatrix, sizeof fixedMatrix);
    return copy;
}

bool ColorMatrixEffect::equals(const FilterEffect& other) const
{
    if (other.filterId() != FilterId::ColorMatrix)
        return false;
    // The cast is valid only after the id check above. The flags are not compared: an analysed and
    // an unanalysed effect with the same matrix are equal.
    const auto& o = static_cast<const ColorMatrixEffect&>(other);
    for (int k = 0; k < kValues; ++k)
        if (o.matrix[k] != matrix[k])
            return false;
    return true;
}

} // namespace render
