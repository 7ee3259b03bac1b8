#include "vm/core/numbers/NumberParsing.h"

#include "vm/core/numbers/BigNum.h"
#include "vm/core/numbers/PowersOfTen.h"

#include <cmath>

namespace qorex::MathUtils {

namespace {

// Below this many digits the value is accumulated in a double, exactly.
constexpr int64_t kBigNumDigits = 16;
// Significant digits kept exactly; any nonzero digit beyond them adds a
// sticky digit 1. A point halfway between two doubles has at most 767
// significant digits, so no rounding boundary falls between the kept
// digits and the whole text.
constexpr int64_t kMaxSignificantDigits = 800;
// Exponent digits beyond this magnitude cannot change the result.
constexpr int64_t kMaxExponent = 1000000000;
// A value of at least 10^310 is infinite; one below 10^-325 rounds to zero.
constexpr int64_t kInfiniteFromPowerOfTen = 310;
constexpr int64_t kZeroBelowPowerOfTen = -325;
// Doubles: 53 significant bits; the smallest subnormal is 2^-1074.
constexpr int kMantissaBits = 53;
constexpr int kSubnormalShift = 1074;

template<typename Unit>
bool isSpace(Unit unit)
{
    uint32_t c = unit;
    return (c >= 9 && c <= 13) || c == 32 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029
        || c == 0x205F || c == 0x3000;
}

template<typename Unit>
bool isDecimalDigit(Unit unit)
{
    return unit >= '0' && unit <= '9';
}

template<typename Unit>
int digitValue(Unit unit)
{
    uint32_t c = unit;
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

template<typename Unit>
size_t skipSpacesIn(std::span<const Unit> text, size_t position)
{
    while (position < text.size() && isSpace(text[position]))
        ++position;
    return position;
}

template<typename Unit>
size_t handleSignIn(std::span<const Unit> text, size_t position, bool& negative)
{
    negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    return position;
}

// value * 10^scale for |scale| up to 22: both operands are exact, so the
// one rounding of the product or quotient is the correct one.
double scaleExactly(double value, int64_t scale)
{
    return scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale];
}

// 10^exponent, exactly.
void setPowerOfTen(BigNum& out, int64_t exponent)
{
    constexpr uint32_t kBillion = 1000000000;
    out.setValue(1);
    for (; exponent >= 9; exponent -= 9)
        (void)out.multiplyAdd(kBillion, 0);   // sizes are bounded by the callers
    (void)out.multiplyAdd(static_cast<uint32_t>(kPowersOfTen[exponent]), 0);
}

// numerator / denominator (both nonzero) correctly rounded to nearest, ties
// to even: 53 quotient bits by long division (fewer below the normal range),
// rounded on the remainder.
double divideCorrectly(const BigNum& numerator, const BigNum& denominator)
{
    // numerator * 2^shift / denominator then lies in (2^52, 2^54).
    int64_t shift = kMantissaBits - numerator.bitLength() + denominator.bitLength();
    if (shift > kSubnormalShift)
        shift = kSubnormalShift;
    BigNum remainder;
    BigNum divisor;
    remainder.copyWords(numerator);
    divisor.copyWords(denominator);
    if (shift >= 0)
        (void)remainder.shiftLeft(static_cast<uint32_t>(shift));
    else
        (void)divisor.shiftLeft(static_cast<uint32_t>(-shift));
    BigNum step;
    step.copyWords(divisor);
    (void)step.shiftLeft(kMantissaBits);
    uint64_t quotient = 0;
    for (int bit = kMantissaBits; bit >= 0; --bit) {
        if (BigNum::compare(remainder, step) >= 0) {
            (void)remainder.addOrSubtract(remainder, step, true);
            quotient |= uint64_t(1) << bit;
        }
        step.shiftRight(1);
    }
    int exponent = -static_cast<int>(shift);
    bool roundUp;
    if (quotient >> kMantissaBits) {
        // 54 bits: the lowest is the rounding bit, the remainder is sticky.
        bool half = quotient & 1;
        quotient >>= 1;
        ++exponent;
        roundUp = half && (!remainder.isZero() || (quotient & 1));
    } else {
        BigNum twice;
        twice.copyWords(remainder);
        (void)twice.shiftLeft(1);
        int against = BigNum::compare(twice, divisor);
        roundUp = against > 0 || (against == 0 && (quotient & 1));
    }
    if (roundUp)
        ++quotient;   // 2^53 is still exact; ldexp carries the exponent
    return std::ldexp(static_cast<double>(quotient), exponent);
}

// The digits of a decimal number: [begin, end) of the text, '.' skipped.
struct DecimalDigits {
    size_t begin = 0;
    size_t end = 0;
    int64_t count = 0;
    int64_t afterPoint = 0;
    bool hasPoint = false;
};

// Fewer than 16 digits (below 2^53) scaled by at most 10^22 either way.
template<typename Unit>
double smallValue(std::span<const Unit> text, const DecimalDigits& digits, int64_t scale)
{
    double value = 0;
    for (size_t i = digits.begin; i < digits.end; ++i) {
        if (isDecimalDigit(text[i]))
            value = value * 10 + (text[i] - '0');
    }
    return scaleExactly(value, scale);
}

// Accumulates at most kMaxSignificantDigits significant digits; any nonzero
// digit beyond them adds a sticky digit 1. The scale grows by the digits
// dropped; 'kept' counts the digits in the number.
template<typename Unit>
void accumulateDigits(std::span<const Unit> text, const DecimalDigits& digits, BigNum& number, int64_t& scale,
                      int64_t& kept)
{
    int64_t dropped = 0;
    bool sticky = false;
    kept = 0;
    number.setValue(0);
    for (size_t i = digits.begin; i < digits.end; ++i) {
        if (!isDecimalDigit(text[i]))
            continue;
        auto digit = static_cast<uint32_t>(text[i] - '0');
        if (kept == 0 && digit == 0)
            continue;
        if (kept < kMaxSignificantDigits) {
            (void)number.multiplyAdd(10, digit);   // at most 801 digits: 84 words
            ++kept;
        } else {
            ++dropped;
            sticky = sticky || digit != 0;
        }
    }
    if (sticky) {
        (void)number.multiplyAdd(10, 1);
        ++kept;
        --dropped;
    }
    scale += dropped;
}

// The digits times 10^scale, correctly rounded: an exact product, or an
// exact quotient by 10^-scale.
template<typename Unit>
double exactValue(std::span<const Unit> text, const DecimalDigits& digits, int64_t scale)
{
    BigNum number;
    int64_t kept = 0;
    accumulateDigits(text, digits, number, scale, kept);
    if (kept == 0)
        return 0;
    // 10^(kept - 1 + scale) <= value < 10^(kept + scale).
    if (kept - 1 + scale >= kInfiniteFromPowerOfTen)
        return INFINITY;
    if (kept + scale < kZeroBelowPowerOfTen)
        return 0;
    BigNum power;
    if (scale >= 0) {
        setPowerOfTen(power, scale);
        (void)number.multiply(power);   // below 10^310: 33 words
        return number.toDouble();
    }
    setPowerOfTen(power, -scale);   // at most 10^1126: 117 words
    return divideCorrectly(number, power);
}

// Decimal digits with at most one point from 'position'. A NUL ends the text:
// 'end' moves to it.
template<typename Unit>
DecimalDigits scanDigits(std::span<const Unit> text, size_t position, size_t& end)
{
    DecimalDigits digits;
    digits.begin = position;
    while (position < end) {
        Unit c = text[position];
        if (c == 0) {
            end = position;
        } else if (isDecimalDigit(c)) {
            ++digits.count;
            if (digits.hasPoint)
                ++digits.afterPoint;
            ++position;
        } else if (c == '.' && !digits.hasPoint) {
            digits.hasPoint = true;
            ++position;
        } else {
            break;
        }
    }
    digits.end = position;
    return digits;
}

// An exponent after 'e' or 'E' at 'position', if any: optional sign, then
// decimal digits (saturating). False for a sign with no digits after it.
template<typename Unit>
bool scanExponent(std::span<const Unit> text, size_t& position, size_t& end, int64_t& exponent)
{
    exponent = 0;
    if (position >= end || (text[position] != 'e' && text[position] != 'E'))
        return true;
    bool negative = false;
    size_t afterSign = handleSignIn(text.first(end), position + 1, negative);
    bool hasSign = afterSign != position + 1;
    bool hasDigits = false;
    position = afterSign;
    while (position < end) {
        Unit c = text[position];
        if (c == 0) {
            end = position;
        } else if (isDecimalDigit(c)) {
            hasDigits = true;
            if (exponent < kMaxExponent)
                exponent = exponent * 10 + (c - '0');
            ++position;
        } else {
            break;
        }
    }
    if (negative)
        exponent = -exponent;
    return hasDigits || !hasSign;
}

// "Infinity" at 'position', then nothing but white space.
template<typename Unit>
bool isInfinityText(std::span<const Unit> text, size_t position)
{
    constexpr char kInfinity[] = "Infinity";
    constexpr size_t kLength = sizeof kInfinity - 1;
    if (text.size() - position < kLength)
        return false;
    for (size_t i = 0; i < kLength; ++i) {
        if (text[position + i] != static_cast<Unit>(kInfinity[i]))
            return false;
    }
    return skipSpacesIn(text, position + kLength) == text.size();
}

template<typename Unit>
bool convertStringToDoubleIn(std::span<const Unit> text, double& out, bool strict)
{
    // Blanks.
    size_t end = text.size();
    size_t position = skipSpacesIn(text, 0);
    if (position == end) {
        out = 0;
        return strict;
    }
    // Sign, digits with at most one point, exponent.
    bool negative = false;
    size_t afterSign = handleSignIn(text, position, negative);
    DecimalDigits digits = scanDigits(text, afterSign, end);
    position = digits.end;
    int64_t exponent = 0;
    if (digits.count > 0 && !scanExponent(text, position, end, exponent))
        return false;

    // No digits: Infinity. Otherwise nothing may be left over in strict mode.
    if (digits.count == 0) {
        if (digits.hasPoint || !isInfinityText(text.first(end), skipSpacesIn(text.first(end), afterSign)))
            return false;
        out = negative ? -INFINITY : INFINITY;
        return true;
    }
    if (strict && skipSpacesIn(text.first(end), position) != end)
        return false;

    // The value, scaled by p = exponent - digits after the point.
    int64_t scale = exponent - digits.afterPoint;
    double value = digits.count < kBigNumDigits && scale >= -kMaxExactPowerOfTen && scale <= kMaxExactPowerOfTen
                       ? smallValue(text, digits, scale)
                       : exactValue(text, digits, scale);

    // Sign.
    out = negative ? -value : value;
    return true;
}

// The exact value of a power-of-two radix's digits: 53 significant bits,
// rounded to nearest even on the next bit and a sticky bit of the rest.
template<typename Unit>
double exactPowerOfTwoDigits(std::span<const Unit> text, size_t begin, size_t end, int radix)
{
    int bitsPerDigit = 0;
    while ((1 << bitsPerDigit) < radix)
        ++bitsPerDigit;
    uint64_t mantissa = 0;
    int taken = 0;
    bool roundBit = false;
    bool sticky = false;
    int64_t extraBits = 0;
    for (size_t i = begin; i < end; ++i) {
        int digit = digitValue(text[i]);
        for (int bit = bitsPerDigit - 1; bit >= 0; --bit) {
            bool set = (digit >> bit) & 1;
            if (taken == 0 && !set)
                continue;   // leading zeros
            if (taken < 53) {
                mantissa = (mantissa << 1) | (set ? 1 : 0);
                ++taken;
            } else {
                if (taken == 53)
                    roundBit = set;
                else
                    sticky = sticky || set;
                if (taken == 53)
                    ++taken;
                ++extraBits;
            }
        }
    }
    if (roundBit && (sticky || (mantissa & 1)))
        ++mantissa;
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(extraBits < 4096 ? extraBits : 4096));
}

template<typename Unit>
double parseIntDigitsIn(std::span<const Unit> text, int radix, bool strict)
{
    // Blanks, sign, and the hexadecimal prefix.
    bool negative = false;
    size_t position = handleSignIn(text, skipSpacesIn(text, 0), negative);
    if (text.size() - position >= 2 && text[position] == '0' && (radix == 0 || radix == 16)
        && (text[position + 1] == 'x' || text[position + 1] == 'X')) {
        radix = 16;
        position += 2;
    } else if (radix == 0) {
        radix = 10;
    }
    // Digits below the radix.
    if (radix < 2 || radix > 36 || position >= text.size())
        return NAN;
    size_t begin = position;
    double value = 0;
    while (position < text.size()) {
        int digit = digitValue(text[position]);
        if (digit < 0 || digit >= radix)
            break;
        value = value * radix + digit;
        ++position;
    }
    if (position == begin)
        return NAN;
    if (strict && skipSpacesIn(text, position) != text.size())
        return NAN;
    // Beyond 2^53 a power-of-two radix is recomputed exactly.
    if (value >= 9007199254740992.0 && (radix & (radix - 1)) == 0)
        value = exactPowerOfTwoDigits(text, begin, position, radix);
    // Sign.
    return negative ? -value : value;
}

template<typename Unit>
double convertStringToNumberIn(std::span<const Unit> text)
{
    if (text.empty())
        return 0;
    double value = 0;
    if (convertStringToDoubleIn(text, value, true))
        return value;
    return parseIntDigitsIn(text, 0, true);
}

} // namespace

double convertStringToNumber(Latin1Text text) { return convertStringToNumberIn(text); }
double convertStringToNumber(Utf16Text text) { return convertStringToNumberIn(text); }

bool convertStringToDouble(Latin1Text text, double& out, bool strict) { return convertStringToDoubleIn(text, out, strict); }
bool convertStringToDouble(Utf16Text text, double& out, bool strict) { return convertStringToDoubleIn(text, out, strict); }

double parseIntDigits(Latin1Text text, int radix, bool strict) { return parseIntDigitsIn(text, radix, strict); }
double parseIntDigits(Utf16Text text, int radix, bool strict) { return parseIntDigitsIn(text, radix, strict); }

size_t skipSpaces(Latin1Text text, size_t position) { return skipSpacesIn(text, position); }
size_t skipSpaces(Utf16Text text, size_t position) { return skipSpacesIn(text, position); }

size_t handleSign(Latin1Text text, size_t position, bool& negative) { return handleSignIn(text, position, negative); }
size_t handleSign(Utf16Text text, size_t position, bool& negative) { return handleSignIn(text, position, negative); }

} // namespace qorex::MathUtils
