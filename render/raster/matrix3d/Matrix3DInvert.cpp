// Inversion by Gauss-Jordan elimination and the two determinants.
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>
#include <utility>

namespace render::Matrix3DMath {

namespace {

// r <- r - f * p over entries [from, 8); entries 4..7 only where p is not
// zero when 'sparseRight'.
void eliminate(float* r, const float* p, float f, int from, bool sparseRight)
{
    // Entries left of 'from' are not cleared. They keep old values, which the later steps never
    // read.
    for (int j = from; j < 4; ++j)
        r[j] -= f * p[j];
    for (int j = 4; j < 8; ++j) {
        // Skipping a zero entry also avoids 0 times an infinite f, which would put a NaN into the
        // row.
        if (!sparseRight || p[j] != 0.0f)
            r[j] -= f * p[j];
    }
}

void pivotDown(float*& a, float*& b, int col)
{
    // Swaps the row pointers, not the rows, so that b has the larger magnitude in this column.
    // Ties stay in place.
    if (std::fabs(a[col]) > std::fabs(b[col]))
        std::swap(a, b);
}

} // namespace

int invert(Matrix44& m)
{
    // Each row holds the matrix on the left and the identity on the right; the right half becomes
    // the inverse.
    float rows[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c) {
            rows[i][c] = m[4 * c + i];
            rows[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
    }
    float *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];

    // Working from the bottom up carries the largest entry of column 0 to r0: magnitudes 1, 3, 2,
    // 5 become 5, 1, 3, 2.
    pivotDown(r3, r2, 0);
    pivotDown(r2, r1, 0);
    pivotDown(r1, r0, 0);
    // A zero pivot after this search means no inverse can be formed. m is written only at the end,
    // so a failure leaves it intact.
    if (r0[0] == 0.0f)
        return 0;
    for (float* r : { r1, r2, r3 })
        eliminate(r, r0, r[0] / r0[0], 1, true);

    pivotDown(r3, r2, 1);
    pivotDown(r2, r1, 1);
    if (r1[1] == 0.0f)
        return 0;
    for (float* r : { r2, r3 })
        eliminate(r, r1, r[1] / r1[1], 2, true);

    pivotDown(r3, r2, 2);
    if (r2[2] == 0.0f)
        return 0;
    eliminate(r3, r2, r3[2] / r2[2], 3, false);

    if (r3[3] == 0.0f)
        return 0;
    // Back substitution runs from the last row upwards and touches only the right half. Each row
    // must be finished before the rows above subtract it.
    float s = 1.0f / r3[3];
    for (int j = 4; j < 8; ++j)
        r3[j] *= s;
    s = 1.0f / r2[2];
    for (int j = 4; j < 8; ++j)
        r2[j] = (r2[j] - r3[j] * r2[3]) * s;
    for (int j = 4; j < 8; ++j) {
        r1[j] -= r3[j] * r1[3];
        r0[j] -= r3[j] * r0[3];
    }
    s = 1.0f / r1[1];
    for (int j = 4; j < 8; ++j)
        r1[j] = (r1[j] - r2[j] * r1[2]) * s;
    for (int j = 4; j < 8; ++j)
        r0[j] -= r2[j] * r0[2];
    s = 1.0f / r0[0];
    for (int j = 4; j < 8; ++j)
        r0[j] = (r0[j] - r1[j] * r0[1]) * s;

    // The pointers are in pivot order, which is the row order of the inverse, so the swaps need no
    // undoing.
    const float* result[4] = { r0, r1, r2, r3 };
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c)
            m[4 * c + i] = result[i][4 + c];
    }
    return 1;
}

namespace {

// Element at row r, column c.
float at(const Matrix44& m, int r, int c)
{
    return m[4 * c + r];
}

// The 3x3 determinant over rows 1..3 of the columns a < b < c.
float minor3(const Matrix44& m, int a, int b, int c)
{
    return at(m, 1, a) * (at(m, 2, b) * at(m, 3, c) - at(m, 2, c) * at(m, 3, b))
        - at(m, 1, b) * (at(m, 2, a) * at(m, 3, c) - at(m, 2, c) * at(m, 3, a))
        + at(m, 1, c) * (at(m, 2, a) * at(m, 3, b) - at(m, 2, b) * at(m, 3, a));
}

} // namespace

float determinant(const Matrix44& m)
{
    // With the first three entries of row 3 zero, only m[15] times the upper-left 3x3 determinant
    // remains, and the translation drops out.
    if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f) {
        return m[15] * (m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9])
                        + m[8] * (m[1] * m[6] - m[2] * m[5]));
    }
    // Expands along row 0, with signs alternating from plus.
    return m[0] * minor3(m, 1, 2, 3) - m[4] * minor3(m, 0, 2, 3) + m[8] * minor3(m, 0, 1, 3)
        - m[12] * minor3(m, 0, 1, 2);
}

// Expands along row 3 with a plus sign for column 0, so the result has the opposite sign to
// determinant: the identity gives -1 here and 1 there.
float legacyDeterminant(const Matrix44& m)
{
    float sum = 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float bottom = at(m, 3, c);
        if (bottom == 0.0f)
            continue;
        int cols[3], n = 0;
        for (int k = 0; k < 4; ++k) {
            if (k != c)
                cols[n++] = k;
        }
        float minor = 0.0f;
        for (int j = 0; j < 3; ++j) {
            const float third = at(m, 2, cols[j]);
            if (third == 0.0f)
                continue;
            // Picks the two columns other than cols[j], in ascending order; j = 1 gives cols[0]
            // and cols[2]. The alternating sign below depends on that order.
            const int a = cols[j == 0 ? 1 : 0], b = cols[j == 2 ? 1 : 2];
            const float pair = at(m, 0, a) * at(m, 1, b) - at(m, 0, b) * at(m, 1, a);
            minor = (j & 1) ? minor - third * pair : minor + third * pair;
        }
        sum = (c & 1) ? sum - bottom * minor : sum + bottom * minor;
    }
    return sum;
}

} // namespace render::Matrix3DMath
