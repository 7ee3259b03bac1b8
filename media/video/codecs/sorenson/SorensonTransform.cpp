/*
 * Runs each 8x8 transform as two passes of a 1-D transform, with a 64-value work array between
 * them. The inverse goes columns first, the forward rows first, and both carry two extra fraction
 * bits from the first pass to the second. Inter blocks pick the cheapest inverse form their
 * coefficient count allows, while intra blocks take the full one. The shortcuts for zero
 * coefficients rely on giving exactly the values of the full arithmetic.
 */
#include "media/video/codecs/sorenson/SorensonTransform.h"

#include <algorithm>

namespace media::video {

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// Each constant is its named fraction times 8192, rounded: 0.541196100 x 8192 is 4433. Products
// therefore carry kConstBits fraction bits until a descale removes them.
constexpr int32_t kFix0298631336 = 2446;
constexpr int32_t kFix0390180644 = 3196;
constexpr int32_t kFix0541196100 = 4433;
constexpr int32_t kFix0765366865 = 6270;
constexpr int32_t kFix0899976223 = 7373;
constexpr int32_t kFix1175875602 = 9633;
constexpr int32_t kFix1501321110 = 12299;
constexpr int32_t kFix1847759065 = 15137;
constexpr int32_t kFix1961570560 = 16069;
constexpr int32_t kFix2053119869 = 16819;
constexpr int32_t kFix2562915447 = 20995;
constexpr int32_t kFix3072711026 = 25172;

// Adds half the divisor before shifting, so halves round up: 12 with n = 3 gives (12 + 4) >> 3 =
// 2.
constexpr int32_t descale(int32_t x, int n) { return (x + (1 << (n - 1))) >> n; }

// One 1-D transform of eight values 'step' apart. With kCornerOnly the
// values 4..7 are known to be zero and their terms drop out, which leaves
// every sum exactly as the full form computes it.
template<bool kCornerOnly>
void transform1d(const int32_t* in, int step, int shift, int32_t* out, int outStep)
{
    const int32_t x0 = in[0], x1 = in[step], x2 = in[2 * step], x3 = in[3 * step];
    const int32_t x4 = kCornerOnly ? 0 : in[4 * step], x5 = kCornerOnly ? 0 : in[5 * step];
    const int32_t x6 = kCornerOnly ? 0 : in[6 * step], x7 = kCornerOnly ? 0 : in[7 * step];

    // Even part.
    const int32_t z1 = (x2 + x6) * kFix0541196100;
    const int32_t tmp2 = z1 + x6 * -kFix1847759065;
    const int32_t tmp3 = z1 + x2 * kFix0765366865;
    // Brings the unmultiplied terms to the scale of the products. A multiplication is used because
    // x0 + x4 may be negative, where a left shift was undefined before C++20.
    const int32_t tmp0 = (x0 + x4) * (1 << kConstBits);
    const int32_t tmp1 = (x0 - x4) * (1 << kConstBits);
    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

    // Odd part.
    const int32_t o1 = x7 + x1, o2 = x5 + x3, o3 = x7 + x3, o4 = x5 + x1;
    // z5 is shared by m3 and m4, and each of m1..m4 goes into two of the sums t0..t3.
    const int32_t z5 = (o3 + o4) * kFix1175875602;
    int32_t t0 = x7 * kFix0298631336, t1 = x5 * kFix2053119869, t2 = x3 * kFix3072711026, t3 = x1 * kFix1501321110;
    const int32_t m1 = o1 * -kFix0899976223, m2 = o2 * -kFix2562915447;
    const int32_t m3 = o3 * -kFix1961570560 + z5, m4 = o4 * -kFix0390180644 + z5;
    t0 += m1 + m3;
    t1 += m2 + m4;
    t2 += m2 + m3;
    t3 += m1 + m4;

    // Outputs k and 7 - k come from the same even and odd sums, once added and once subtracted.
    out[0] = descale(tmp10 + t3, shift);
    out[7 * outStep] = descale(tmp10 - t3, shift);
    out[1 * outStep] = descale(tmp11 + t2, shift);
    out[6 * outStep] = descale(tmp11 - t2, shift);
    out[2 * outStep] = descale(tmp12 + t1, shift);
    out[5 * outStep] = descale(tmp12 - t1, shift);
    out[3 * outStep] = descale(tmp13 + t0, shift);
    out[4 * outStep] = descale(tmp13 - t0, shift);
}

bool acZero(const int32_t* in, int step)
{
    for (int i = 1; i < 8; ++i)
        if (in[i * step])
            return false;
    return true;
}

template<bool kCornerOnly>
void transform2d(const int32_t* coefficients, int32_t* out)
{
    int32_t work[64];
    // The corner form has nothing in columns 4..7. They are still written as zeros, because acZero
    // reads the whole row, and that row shape lets the row pass drop the same terms.
    constexpr int kColumns = kCornerOnly ? 4 : 8;
    // Columns: two bits more precision than the input.
    for (int column = 0; column < 8; ++column) {
        if (column >= kColumns) {
            for (int row = 0; row < 8; ++row)
                work[row * 8 + column] = 0;
        } else if (acZero(coefficients + column, 8)) {
            // A column with only its first value is flat. The full form would give x0 x 8192
            // descaled by 11 bits, which is exactly x0 x 4.
            for (int row = 0; row < 8; ++row)
                work[row * 8 + column] = coefficients[column] * (1 << kPass1Bits);
        } else {
            transform1d<kCornerOnly>(coefficients + column, 8, kConstBits - kPass1Bits, work + column, 8);
        }
    }
    // Rows.
    for (int row = 0; row < 8; ++row) {
        const int32_t* in = work + row * 8;
        if (acZero(in, 1)) {
            // The row's flat case, equal to the full form's descale by 18 bits. A lone DC of 80
            // becomes 320 after the columns and (320 + 16) >> 5 = 10 here.
            std::fill(out + row * 8, out + row * 8 + 8, descale(in[0], kPass1Bits + 3));
            continue;
        }
        // Removes the constants' 13 bits, the first pass's 2 and 3 more for the division by 8 of
        // the two-dimensional transform.
        transform1d<kCornerOnly>(in, 1, kConstBits + kPass1Bits + 3, out + row * 8, 1);
    }
}

constexpr int32_t descale64(int64_t x, int n) { return int32_t((x + (int64_t(1) << (n - 1))) >> n); }

// One 1-D forward transform of eight values 'step' apart; outputs 0 and 4
// are scaled up by 'evenScale' bits (negative: descaled by as many), the others
// descaled by 'oddShift' bits. Residuals of -255..255 can pass 32 bits
// in the sums of the second pass, so they are summed in 64.
void forward1d(const int32_t* in, int step, int evenScale, int oddShift, int32_t* out)
{
    const int64_t tmp0 = in[0] + in[7 * step], tmp7 = in[0] - in[7 * step];
    const int64_t tmp1 = in[step] + in[6 * step], tmp6 = in[step] - in[6 * step];
    const int64_t tmp2 = in[2 * step] + in[5 * step], tmp5 = in[2 * step] - in[5 * step];
    const int64_t tmp3 = in[3 * step] + in[4 * step], tmp4 = in[3 * step] - in[4 * step];

    // Even part.
    const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    // Outputs 0 and 4 are plain sums without the constants' 13 bits, so they need their own
    // scaling to end at the same scale as the others.
    if (evenScale >= 0) {
        out[0] = int32_t((tmp10 + tmp11) * (1 << evenScale));
        out[4 * step] = int32_t((tmp10 - tmp11) * (1 << evenScale));
    } else {
        out[0] = descale64(tmp10 + tmp11, -evenScale);
        out[4 * step] = descale64(tmp10 - tmp11, -evenScale);
    }
    const int64_t z1 = (tmp12 + tmp13) * kFix0541196100;
    out[2 * step] = descale64(z1 + tmp13 * kFix0765366865, oddShift);
    out[6 * step] = descale64(z1 + tmp12 * -kFix1847759065, oddShift);

    // Odd part.
    const int64_t o1 = tmp4 + tmp7, o2 = tmp5 + tmp6, o3 = tmp4 + tmp6, o4 = tmp5 + tmp7;
    const int64_t z5 = (o3 + o4) * kFix1175875602;
    const int64_t m1 = o1 * -kFix0899976223, m2 = o2 * -kFix2562915447;
    const int64_t m3 = o3 * -kFix1961570560 + z5, m4 = o4 * -kFix0390180644 + z5;
    out[7 * step] = descale64(tmp4 * kFix0298631336 + m1 + m3, oddShift);
    out[5 * step] = descale64(tmp5 * kFix2053119869 + m2 + m4, oddShift);
    out[3 * step] = descale64(tmp6 * kFix3072711026 + m2 + m3, oddShift);
    out[1 * step] = descale64(tmp7 * kFix1501321110 + m1 + m4, oddShift);
}

}

// A flat block of 100 gives 800 x 4 = 3200 in the first column of each row, then 25600 descaled by
// 5 bits = 800, which is 8 x 100.
void forwardTransform(const int32_t* values, int32_t* coefficients)
{
    int32_t work[64];
    for (int row = 0; row < 8; ++row)
        forward1d(values + row * 8, 1, kPass1Bits, kConstBits - kPass1Bits, work + row * 8);
    // The columns, with three more bits of descaling than the transform's own
    // output scale, so that the DC coefficient is 8 x the mean.
    for (int column = 0; column < 8; ++column)
        forward1d(work + column, 8, -(kPass1Bits + 3), kConstBits + kPass1Bits + 3, coefficients + column);
}

void inverseTransformFull(const int32_t* coefficients, int32_t* out) { transform2d<false>(coefficients, out); }

void inverseTransformCorner(const int32_t* coefficients, int32_t* out) { transform2d<true>(coefficients, out); }

// Every output of a lone DC is that value divided by 8 and rounded, as both passes of the full
// form would leave it.
void inverseTransformDc(const int32_t* coefficients, int32_t* out) { std::fill(out, out + 64, (coefficients[0] + 4) >> 3); }

void inverseTransformIntra(const int32_t* coefficients, uint8_t* out, int32_t stride)
{
    int32_t values[64];
    inverseTransformFull(coefficients, values);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            out[row * stride + column] = uint8_t(std::clamp(values[row * 8 + column], 0, 255));
}

void inverseTransformResidual(const int32_t* coefficients, int32_t positionsUsed, int16_t* out, int32_t pitch)
{
    int32_t values[64];
    // Coefficients past the count are ignored and must be zero. In a zigzag scan the first nine
    // positions have row + column of at most 3, so they lie inside the 4x4 corner. A count of 0
    // still reads coefficients[0].
    if (positionsUsed < 2)
        inverseTransformDc(coefficients, values);
    else if (positionsUsed < 10)
        inverseTransformCorner(coefficients, values);
    else
        inverseTransformFull(coefficients, values);
    // Residuals stay signed and unclamped, since only their sum with the prediction has to fit
    // 0..255.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            out[row * pitch + column] = int16_t(values[row * 8 + column]);
}

}
