#include "vm/core/numbers/DigitGenerator.h"

#include "base/FatalStop.h"
#include "base/Saturating.h"
#include "vm/core/numbers/PowersOfTen.h"

#include <cmath>

namespace qorex {

namespace {

constexpr double kLog10Of2 = 0.3010299956639812;
constexpr int kMaxTablePower = 21;

// Every quantity here is bounded far below BigNum's storage (a double's range
// scaled by at most 10^21); a failure would be a broken invariant.
void mustFit(bool fits)
{
    if (!fits)
        base::fatalStopWithMessage("DigitGenerator: BigNum storage exceeded");
}

} // namespace

DigitGenerator::DigitGenerator(double value, bool exactMode, int precision)
{
    // value = m * 2^e with m a 53-bit integer.
    int exponent = 0;
    double fraction = std::frexp(value, &exponent);
    m_mantissa = base::saturatingCast<uint64_t>(std::ldexp(fraction, m_mantissaBits));
    m_binaryExponent = exponent - m_mantissaBits;
    bool even = (m_mantissa & 1) == 0;
    m_inclusiveLow = m_inclusiveHigh = !exactMode && even;
    // The lower neighbour is closer when m is the smallest mantissa.
    bool boundary = m_mantissa == (uint64_t(1) << (m_mantissaBits - 1));

    // Scaled start values: value = r / s, the margins half the gaps to the neighbours.
    int32_t e = m_binaryExponent;
    m_remainder.setValue(m_mantissa);
    if (e >= 0) {
        auto shift = static_cast<uint32_t>(e);
        mustFit(m_remainder.shiftLeft(shift + (boundary ? 2 : 1)));
        m_scale.setValue(boundary ? 4 : 2);
        m_marginMinus.setValue(1);
        mustFit(m_marginMinus.shiftLeft(shift));
        m_marginPlus.copyWords(m_marginMinus);
        if (boundary)
            mustFit(m_marginPlus.shiftLeft(1));
    } else {
        auto shift = static_cast<uint32_t>(-e);
        mustFit(m_remainder.shiftLeft(boundary ? 2 : 1));
        m_scale.setValue(1);
        mustFit(m_scale.shiftLeft(shift + (boundary ? 2 : 1)));
        m_marginMinus.setValue(1);
        m_marginPlus.setValue(boundary ? 2 : 1);
    }
    if (exactMode) {
        scaleByPowerOfTen(m_remainder, precision);
        scaleByPowerOfTen(m_scale, precision);
    }

    // Estimate the decimal exponent.
    int k = base::saturatingCast<int>(std::ceil((e + 52) * kLog10Of2 - 1e-10));
    if (k >= 0) {
        scaleByPowerOfTen(m_scale, k);
    } else {
        scaleByPowerOfTen(m_remainder, -k);
        scaleByPowerOfTen(m_marginPlus, -k);
        scaleByPowerOfTen(m_marginMinus, -k);
    }

    // Fix up the estimate when the value (with its upper margin) reaches 10^k.
    BigNum sum;
    mustFit(sum.addOrSubtract(m_remainder, m_marginPlus, false));
    int order = BigNum::compare(sum, m_scale);
    if (order > 0 || (m_inclusiveHigh && order == 0)) {
        m_decimalExponent = k + 1;
    } else {
        m_decimalExponent = k;
        multiplyRemainderAndMargins(10);
    }
}

void DigitGenerator::scaleByPowerOfTen(BigNum& number, int exponent)
{
    if (exponent <= 0)
        return;
    BigNum power;
    mustFit(power.setFromDouble(kPowersOfTen[exponent < kMaxTablePower ? exponent : kMaxTablePower]));
    // Above the table, 10^21 times ten repeatedly, nine factors at a time.
    int remaining = exponent - kMaxTablePower;
    for (; remaining >= 9; remaining -= 9)
        mustFit(power.multiplyAdd(1000000000, 0));
    for (; remaining > 0; --remaining)
        mustFit(power.multiplyAdd(10, 0));
    mustFit(number.multiply(power));
}

void DigitGenerator::multiplyRemainderAndMargins(uint32_t factor)
{
    mustFit(m_remainder.multiplyAdd(factor, 0));
    mustFit(m_marginPlus.multiplyAdd(factor, 0));
    mustFit(m_marginMinus.multiplyAdd(factor, 0));
}

int DigitGenerator::nextDigit()
{
    if (m_finished)
        return -1;
    int digit = m_remainder.divideDigit(m_scale);
    int lowOrder = BigNum::compare(m_remainder, m_marginMinus);
    bool low = lowOrder < 0 || (m_inclusiveLow && lowOrder == 0);
    BigNum sum;
    mustFit(sum.addOrSubtract(m_remainder, m_marginPlus, false));
    int highOrder = BigNum::compare(sum, m_scale);
    bool high = highOrder > 0 || (m_inclusiveHigh && highOrder == 0);
    if (!low && !high) {
        multiplyRemainderAndMargins(10);
        return digit;
    }
    m_finished = true;
    if (low && !high)
        return digit;
    if (high && !low)
        return digit + 1;
    // Both neighbours are in reach: the nearer digit, a tie rounding up.
    BigNum twice;
    twice.copyWords(m_remainder);
    mustFit(twice.shiftLeft(1));
    return BigNum::compare(twice, m_scale) < 0 ? digit : digit + 1;
}

} // namespace qorex
