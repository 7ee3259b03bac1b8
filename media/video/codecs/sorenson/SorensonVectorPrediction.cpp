/*
 * Stores four vectors per macroblock, one for each 8x8 luma block, and predicts new ones from
 * those already stored. Macroblocks must be set in raster order, since prediction reads the left,
 * above and above-right neighbours.
 */
#include "media/video/codecs/sorenson/SorensonVectorPrediction.h"

#include "media/video/codecs/sorenson/SorensonPrediction.h"

#include <algorithm>
#include <cstddef>

namespace media::video {

namespace {

// The sum without its largest and smallest: 3, -1 and 7 give 9 - 7 + 1 = 3.
int32_t median(int32_t a, int32_t b, int32_t c) { return a + b + c - std::max({ a, b, c }) - std::min({ a, b, c }); }

}

SorensonVector SorensonVectorField::of(int32_t column, int32_t row, int block) const
{
    // Eight integers per macroblock, an x and y for each block. Column 2, row 1 and block 3 in a
    // field 11 wide start at 13 x 8 + 6 = 110.
    const int32_t* v = m_vectors + (size_t(row) * size_t(m_columns) + size_t(column)) * 8 + block * 2;
    return { v[0], v[1] };
}

void SorensonVectorField::set(int32_t column, int32_t row, int block, SorensonVector value)
{
    int32_t* v = m_vectors + (size_t(row) * size_t(m_columns) + size_t(column)) * 8 + block * 2;
    v[0] = value.x;
    v[1] = value.y;
}

// Fills all four blocks, because neighbours predict from different blocks whether or not this
// macroblock has a single vector.
void SorensonVectorField::setAll(int32_t column, int32_t row, SorensonVector value)
{
    for (int block = 0; block < 4; ++block)
        set(column, row, block, value);
}

SorensonVector SorensonVectorField::neighbour(int32_t column, int32_t row, int block) const
{
    if (column < 0 || row < 0 || column >= m_columns)
        return {};
    return of(column, row, block);
}

SorensonVector SorensonVectorField::predict(int32_t column, int32_t row, int kind) const
{
    SorensonVector left, above, aboveRight;
    // Kinds 1..4 are blocks 0..3, and kind 0 is the whole macroblock, which predicts like block 0.
    // Kinds 2..4 read earlier blocks of this macroblock, so those must be set first.
    switch (kind) {
    case 0:
    case 1:
        left = neighbour(column - 1, row, 1);
        above = neighbour(column, row - 1, 2);
        aboveRight = neighbour(column + 1, row - 1, 2);
        break;
    case 2:
        left = of(column, row, 0);
        above = neighbour(column, row - 1, 3);
        aboveRight = neighbour(column + 1, row - 1, 2);
        break;
    case 3:
        left = neighbour(column - 1, row, 3);
        above = of(column, row, 0);
        aboveRight = of(column, row, 1);
        break;
    default:
        left = of(column, row, 2);
        above = of(column, row, 0);
        aboveRight = of(column, row, 1);
        break;
    }
    // The top row has no macroblocks above, so left stands alone. Kinds 3 and 4 find their upper
    // neighbours inside the macroblock and keep the median.
    if (kind <= 2 && row == 0)
        return left;
    return { median(left.x, above.x, aboveRight.x), median(left.y, above.y, aboveRight.y) };
}

SorensonVector SorensonVectorField::chroma(int32_t column, int32_t row, bool fourVectors) const
{
    if (!fourVectors) {
        const SorensonVector v = of(column, row, 0);
        return { chromaVector(v.x), chromaVector(v.y) };
    }
    // Passes on the undivided sum, so rounding happens once.
    SorensonVector sum;
    for (int block = 0; block < 4; ++block) {
        const SorensonVector v = of(column, row, block);
        sum.x += v.x;
        sum.y += v.y;
    }
    return { chromaVectorOfSum(sum.x), chromaVectorOfSum(sum.y) };
}

}
