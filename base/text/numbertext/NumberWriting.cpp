/*
 * Writes doubles and 32-bit integers as text. Whole values in int range take writeInteger; other
 * finite ones go through layoutDigits, which scales the value, takes 15 digits and rounds, and
 * then through formatDigits, which trims zeros and places the point or exponent. The work is done
 * in char buffers, and the 16-bit forms widen the finished text. The longest number text is 22
 * characters plus the terminator: a sign, one digit, the point, 14 digits and an exponent such as
 * "e-308".
 */
#include "base/text/numbertext/NumberWriting.h"

#include "base/text/numbertext/NumberReading.h"

#include <cmath>
#include <cstring>

namespace base {

namespace {

constexpr int kSignificantDigits = 15;

// The digits of a finite, non-integral magnitude before the text is cut:
// digit[0] is the carry position (absent when 'hasLead' is false), 'point'
// the count of digit positions before the decimal point.
struct DigitText {
    // The longest layout is E = -5: the carry position, a zero before the point, four zeros after
    // it and 15 digits, 21 positions in all.
    char digit[kSignificantDigits + 8];
    int count = 0;
    int point = 0;
    bool hasLead = true;
    bool hasExponent = false;
    int exponent = 0;
};

// The decimal exponent E and the scaled significand m in [1, 10).
double scaledSignificand(double x, int& exponent)
{
    int binaryExponent = 0;
    std::frexp(x, &binaryExponent);
    double t = (binaryExponent - 1) * 0.301029995663981;
    // Rounds the estimate to the nearest integer, which can be one too high. For 9.5 it gives 1
    // and m = 0.95, so the next step rescales to 9.5 with exponent 0. Rescaling starts again from
    // x, so the first scaling's rounding error is not carried along.
    int e = int(t < 0 ? t - 0.5 : t + 0.5);
    double m = scaleByPowerOfTen(x, -e);
    if (std::trunc(m) == 0) {
        m = scaleByPowerOfTen(x, 1 - e);
        --e;
    }
    if (std::trunc(m) >= 10) {
        m = scaleByPowerOfTen(x, -e - 1);
        ++e;
    }
    exponent = e;
    return m;
}

// Moves the leading digit of m into the text and shifts the rest up, so after 15 calls m holds the
// part that did not fit and decides the rounding.
void appendDigit(DigitText& out, double& m)
{
    if (m == 0) {
        out.digit[out.count++] = '0';
        return;
    }
    int d = int(m);
    out.digit[out.count++] = char('0' + d);
    m = (m - d) * 10;
}

DigitText layoutDigits(double x)
{
    DigitText out;
    int e = 0;
    double m = scaledSignificand(x, e);
    // Fixed notation with leading zeros: 0.05 has E = -2 and starts 0 0 0 5, with the point after
    // two positions.
    if (e >= -5 && e <= -1) {
        out.digit[out.count++] = '0';   // carry position
        out.digit[out.count++] = '0';
        out.point = out.count;
        for (int i = 0; i < -e - 1; ++i)
            out.digit[out.count++] = '0';
    } else if (e >= 15) {
        // At E = 15 the integer part has 16 digits, more than the 15 kept, so scientific notation
        // takes over.
        out.hasLead = false;
        out.point = 1;
        out.hasExponent = true;
        out.exponent = e;
    } else {
        out.digit[out.count++] = '0';
        // 12.5 has E = 1 and starts 0 1 2 5, with the point after three positions. Below E = -5
        // the point follows the first digit and the exponent is written out.
        out.point = 2 + (e > 0 ? e : 0);
        out.hasExponent = e < -5;
        out.exponent = e;
    }
    for (int i = 0; i < kSignificantDigits; ++i)
        appendDigit(out, m);
    // Half up: a carry moves left over the point into the carry position,
    // or out of the text when there is none (the significand became zeros).
    if (m != 0 && int(m) >= 5) {
        // Nines turn to zeros until a smaller digit takes the carry: 0 9 9 9 becomes 1 0 0 0.
        for (int i = out.count - 1; i >= 0; --i) {
            if (out.digit[i] != '9') {
                ++out.digit[i];
                break;
            }
            out.digit[i] = '0';
        }
    }
    return out;
}

template<typename Unit>
int writeText(const char* text, int length, Unit* out)
{
    for (int i = 0; i < length; ++i)
        out[i] = Unit(uint8_t(text[i]));
    out[length] = 0;
    return length;
}

int writeInteger(uint32_t magnitude, bool negative, int radix, char* text)
{
    char reversed[kIntegerTextCapacity];
    int n = 0;
    // A do loop, so that 0 still gives one digit. Radix 2 can need 32 digits, and with sign and
    // terminator kIntegerTextCapacity must be at least 34.
    do {
        uint32_t d = magnitude % uint32_t(radix);
        reversed[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= uint32_t(radix);
    } while (magnitude);
    int length = 0;
    if (negative)
        text[length++] = '-';
    while (n)
        text[length++] = reversed[--n];
    text[length] = 0;
    return length;
}

int formatDigits(double value, char* text)
{
    int length = 0;
    if (std::signbit(value)) {
        text[length++] = '-';
        value = -value;
    }
    DigitText digits = layoutDigits(value);
    // The digit positions kept: drop trailing zeros after the point.
    int kept = digits.count;
    // Stops at the point, so zeros of the integer part survive. When nothing is left after the
    // point, the loops below write no '.'.
    while (kept > digits.point && digits.digit[kept - 1] == '0')
        --kept;
    int first = 0;
    int exponent = digits.exponent;
    if (digits.hasExponent) {
        // The significand's digits without the carry position's unused '0'.
        first = (digits.hasLead && digits.digit[0] == '0') ? 1 : 0;
        bool allZero = true;
        for (int i = first; i < kept; ++i)
            allZero = allZero && digits.digit[i] == '0';
        if (allZero) {
            // Rounded up past the first digit: 10^(E+1).
            text[length++] = '1';
            ++exponent;
        } else {
            // One non-zero digit and zeros before the point: that digit alone.
            bool oneDigit = kept <= digits.point;
            for (int i = first + 1; oneDigit && i < kept; ++i)
                oneDigit = digits.digit[i] == '0';
            if (oneDigit) {
                // Fifteen nines and a 6 at E = -7 round up to the digits 1 0, both before the
                // point. The zero moves into the exponent, giving "1e-6" instead of "10e-7".
                exponent += kept - first - 1;
                kept = first + 1;
            }
            for (int i = first; i < kept; ++i) {
                if (i == digits.point && i > first)
                    text[length++] = '.';
                text[length++] = digits.digit[i];
            }
        }
        text[length++] = 'e';
        // A negative exponent gets its '-' from writeInteger, so only the '+' is added here.
        if (exponent >= 1)
            text[length++] = '+';
        char exponentText[kIntegerTextCapacity];
        int exponentLength = writeInteger(exponent < 0 ? 0u - uint32_t(exponent) : uint32_t(exponent), exponent < 0, 10, exponentText);
        std::memcpy(text + length, exponentText, size_t(exponentLength) + 1);
        return length + exponentLength;
    }
    // Fixed notation: the carry position goes when it stayed '0' and the
    // point does not follow it.
    first = (digits.digit[0] == '0' && digits.point != 1) ? 1 : 0;
    for (int i = first; i < kept; ++i) {
        if (i == digits.point)
            text[length++] = '.';
        text[length++] = digits.digit[i];
    }
    text[length] = 0;
    return length;
}

int formatAny(double value, char* text)
{
    // NaN and infinity have to be taken out before formatDigits, because std::frexp leaves the
    // exponent unspecified for them.
    if (std::isnan(value))
        return writeText("NaN", 3, text);
    if (std::isinf(value))
        return value > 0 ? writeText("Infinity", 8, text) : writeText("-Infinity", 9, text);
    double nearest = std::nearbyint(value);
    // -0.0 compares equal to 0 and is written "0". Whole values outside the range, and -2147483648
    // itself, take the digit path, so 1e15 reads "1e+15".
    if (nearest == value && nearest > -2147483648.0 && nearest <= 2147483647.0) {
        int32_t integer = int32_t(nearest);
        return writeInteger(integer < 0 ? 0u - uint32_t(integer) : uint32_t(integer), integer < 0, 10, text);
    }
    return formatDigits(value, text);
}

} // namespace

int formatNumber(double value, char (&text)[kNumberTextCapacity])
{
    return formatAny(value, text);
}

int formatNumber16(double value, uint16_t (&text)[kNumberTextCapacity])
{
    char narrow[kNumberTextCapacity];
    // formatAny runs while the arguments are evaluated, so 'narrow' is filled before writeText
    // reads it.
    return writeText(narrow, formatAny(value, narrow), text);
}

std::string numberToString(double value)
{
    char text[kNumberTextCapacity];
    return std::string(text, size_t(formatAny(value, text)));
}

bool formatIntRadix(int32_t value, int radix, char (&text)[kIntegerTextCapacity])
{
    if (radix < 2 || radix > 36)
        return false;
    // Negative values are written as sign and magnitude: -255 in radix 16 is "-ff". Negating as
    // unsigned also covers the lowest int32_t.
    writeInteger(value < 0 ? 0u - uint32_t(value) : uint32_t(value), value < 0, radix, text);
    return true;
}

bool intToRadixString16(int32_t value, int radix, uint16_t (&text)[kIntegerTextCapacity])
{
    char narrow[kIntegerTextCapacity];
    if (!formatIntRadix(value, radix, narrow))
        return false;
    writeText(narrow, int(std::strlen(narrow)), text);
    return true;
}

std::string intToRadixString(int32_t value, int radix)
{
    char text[kIntegerTextCapacity];
    // A radix outside 2 to 36 yields an empty string, which no valid conversion produces.
    return formatIntRadix(value, radix, text) ? std::string(text) : std::string();
}

} // namespace base
