/*
 * Reads integers and decimals from zero-terminated text, using the scanners of NumberScanning for
 * blanks, sign and digit values. Integers accumulate in unsigned arithmetic; decimals are measured
 * first, to find the power of the leading digit, then summed digit by digit through
 * scaleByPowerOfTen.
 */
#include "base/text/numbertext/NumberReading.h"

#include "base/text/numbertext/NumberScanning.h"

#include <algorithm>
#include <cstdint>

namespace base {

namespace {

// Decimal exponents past this magnitude give infinity or zero for every
// digit, so the exponent saturates here instead of overflowing.
constexpr int64_t kExponentLimit = 100000;

// Prefixes are not understood: "0x1F" in radix 16 reads the 0 and stops at 'x' (digit value 33),
// giving 0, or a failure when strict.
template<typename Unit>
bool readIntRadix(const Unit* text, int32_t& out, int radix, bool strict)
{
    if (radix < 2 || radix > 36)
        return false;
    bool negative = false;
    const Unit* p = readSign(skipWhiteSpace(text), negative);
    uint32_t value = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
        int digit = digitValue36(*p);
        if (digit < 0 || digit >= radix)
            break;
        // Unsigned, so overflow wraps with defined results: "4294967297" in radix 10 gives 1.
        value = value * uint32_t(radix) + uint32_t(digit);
    }
    if (!digits || (strict && *p))
        return false;
    out = int32_t(negative ? 0u - value : value);
    return true;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double scaleByPowerOfTen(double x, int n)
{
    if (n == 0)
        return x;
    // Negating as unsigned also works for the lowest int, whose magnitude does not fit an int.
    uint32_t bits = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    double power = 10;
    for (; bits; bits >>= 1, power *= power) {
        // For n = 5 (binary 101) x is multiplied by 10, then by 10^4. From 10^512 on the power is
        // infinite, which turns a finite non-zero x into infinity, or into zero when dividing.
        if (bits & 1)
            x = n > 0 ? x * power : x / power;
    }
    return x;
}

bool parseIntRadix(const char* text, int32_t& out, int radix, bool strict)
{
    return readIntRadix(text, out, radix, strict);
}

bool parseIntRadix16(const uint16_t* text, int32_t& out, int radix, bool strict)
{
    return readIntRadix(text, out, radix, strict);
}

bool parseDecimalNumber(const char* text, double& out, bool strict)
{
    bool negative = false;
    const char* start = readSign(skipWhiteSpace(text), negative);
    const char* p = start;
    int64_t integerDigits = 0;
    for (; isDecimalDigit(*p); ++p)
        ++integerDigits;
    const char* fractionEnd = p;
    int64_t fractionDigits = 0;
    if (*p == '.') {
        for (fractionEnd = p + 1; isDecimalDigit(*fractionEnd); ++fractionEnd)
            ++fractionDigits;
    }
    if (!integerDigits && !fractionDigits)
        return false;
    const char* end = (*p == '.') ? fractionEnd : p;
    int64_t exponent = 0;
    if (*end == 'e' || *end == 'E') {
        bool exponentNegative = false;
        const char* q = readSign(end + 1, exponentNegative);
        // An 'e' without digits is not part of the number: "1e" gives 1, and fails when strict
        // because 'end' stays on the 'e'.
        if (isDecimalDigit(*q)) {
            for (; isDecimalDigit(*q); ++q)
                exponent = std::min(exponent * 10 + (*q - '0'), kExponentLimit);
            if (exponentNegative)
                exponent = -exponent;
            end = q;
        }
    }
    if (strict && *end)
        return false;
    // Zero digits add nothing (and 0 * 10^k would be NaN once 10^k overflows).
    int64_t power = std::clamp<int64_t>(integerDigits - 1 + exponent, -kExponentLimit, kExponentLimit);
    // "12.5e1" starts at power 2 - 1 + 1 = 2 and adds 100, 20 and 5 to reach 125. Each addition
    // rounds, so summing in another order can change the low bits.
    double value = 0;
    for (const char* d = start; d < fractionEnd; ++d) {
        if (*d == '.')
            continue;
        // The power keeps falling below the lower limit on long texts; max holds it in range
        // before the narrowing to int.
        if (*d != '0')
            value += scaleByPowerOfTen(double(*d - '0'), int(std::max(power, -kExponentLimit)));
        --power;
    }
    out = negative ? -value : value;
    return true;
}

} // namespace base
