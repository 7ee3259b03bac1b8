#pragma once
// Decimal digits of a positive double, one at a time, with exact BigNum
// arithmetic (free-format generation in the manner of Steele and White).
//
// Shortest mode yields the fewest digits that read back to the same double,
// the last one rounded. Exact mode narrows the rounding margins by
// 10^precision, so digits continue that far past the shortest form.
// value = 0.d1 d2 d3 ... * 10^decimalExponent().

#include "vm/core/numbers/BigNum.h"

#include <cstdint>

namespace qorex {

class DigitGenerator {
public:
    // 'value' is finite and > 0; 'precision' (exact mode) is 0 to 21.
    DigitGenerator(double value, bool exactMode, int precision);

    int decimalExponent() const { return m_decimalExponent; }
    bool finished() const { return m_finished; }
    // The next digit 0-9, or -1 once the digits have run out.
    int nextDigit();

private:
    void scaleByPowerOfTen(BigNum& number, int exponent);
    void multiplyRemainderAndMargins(uint32_t factor);

    int32_t m_binaryExponent;
    uint64_t m_mantissa;
    int32_t m_mantissaBits = 53;
    int32_t m_decimalExponent = 0;
    bool m_finished = false;
    bool m_inclusiveLow = false;
    bool m_inclusiveHigh = false;
    BigNum m_remainder;
    BigNum m_scale;
    BigNum m_marginPlus;
    BigNum m_marginMinus;
};

} // namespace qorex
