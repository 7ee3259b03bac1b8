#include "vm/core/numbers/NumberFormatting.h"

#include "base/Saturating.h"
#include "base/vmpi/VMPIAlloc.h"
#include "vm/core/numbers/DigitGenerator.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace qorex::MathUtils {

namespace {

constexpr int kFormatBufferSize = 380;
constexpr int kMaxRadixDigits = 1024;
constexpr char kDigitChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

NumberText textOf(const char* chars)
{
    return NumberText(chars, std::strlen(chars));
}

// One generator per call, outside the collected heap; none for zero, whose
// digits are all '0' with decimal exponent 1.
class GeneratorHolder {
public:
    GeneratorHolder(double magnitude, bool exactMode, int precision)
    {
        if (magnitude == 0)
            return;
        void* memory = VMPI_alloc(sizeof(DigitGenerator));
        m_generator = new (memory) DigitGenerator(magnitude, exactMode, precision);
    }
    ~GeneratorHolder()
    {
        if (m_generator) {
            m_generator->~DigitGenerator();
            VMPI_free(m_generator);
        }
    }
    GeneratorHolder(const GeneratorHolder&) = delete;
    GeneratorHolder& operator=(const GeneratorHolder&) = delete;

    int decimalExponent() const { return m_generator ? m_generator->decimalExponent() : 1; }
    bool finished() const { return !m_generator || m_generator->finished(); }
    // Once the generator has finished, every further digit is '0'.
    char nextDigitChar()
    {
        int digit = m_generator ? m_generator->nextDigit() : -1;
        return static_cast<char>('0' + (digit < 0 ? 0 : digit));
    }

private:
    DigitGenerator* m_generator = nullptr;
};

// The text under construction. Slot 0 is a spare '0' for a rounding carry; in
// the layouts below 1 it doubles as the "0" of "0.".
class FormatBuffer {
public:
    FormatBuffer() { m_chars[0] = '0'; }

    void put(char c)
    {
        if (m_length < kFormatBufferSize)
            m_chars[m_length++] = c;
    }
    void putZeros(int count)
    {
        for (int i = 0; i < count; ++i)
            put('0');
    }
    void putDigits(GeneratorHolder& digits, int count)
    {
        for (int i = 0; i < count; ++i)
            put(digits.nextDigitChar());
    }
    void putDigitsUntilFinished(GeneratorHolder& digits)
    {
        while (!digits.finished())
            put(digits.nextDigitChar());
    }

    // Adds one in the last digit, carrying left over '.' and '9's; the spare
    // slot always stops the carry.
    void incrementLastDigit()
    {
        for (int i = m_length - 1; i >= 0; --i) {
            if (m_chars[i] == '.')
                continue;
            if (m_chars[i] != '9') {
                ++m_chars[i];
                return;
            }
            m_chars[i] = '0';
        }
    }

    bool carriedIntoSpare() const { return m_chars[0] != '0'; }
    bool hasPoint() const { return std::memchr(m_chars, '.', static_cast<size_t>(m_length)) != nullptr; }

    void trimFractionZeros()
    {
        if (!hasPoint())
            return;
        while (m_chars[m_length - 1] == '0')
            --m_length;
        if (m_chars[m_length - 1] == '.')
            --m_length;
    }

    // After a carry into the spare slot: one digit before the point and the
    // same number of significant digits as before the carry.
    void renormalise(int significantDigits)
    {
        char digits[kFormatBufferSize] = { '0' };
        int count = 0;
        for (int i = 0; i < m_length && count < significantDigits; ++i) {
            if (m_chars[i] != '.')
                digits[count++] = m_chars[i];
        }
        m_chars[0] = '0';
        m_length = 1;
        put(digits[0]);
        if (count > 1) {
            put('.');
            for (int i = 1; i < count; ++i)
                put(digits[i]);
        }
    }

    void putExponent(int exponent)
    {
        put('e');
        put(exponent < 0 ? '-' : '+');
        char digits[12];
        int count = 0;
        unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        while (count)
            put(digits[--count]);
    }

    void cutAtPoint()
    {
        auto* point = static_cast<const char*>(std::memchr(m_chars, '.', static_cast<size_t>(m_length)));
        if (point)
            m_length = static_cast<int>(point - m_chars);
    }

    // The spare slot is dropped unless it holds a carry or the "0" of "0.".
    NumberText finish(bool negative) const
    {
        int start = (m_chars[0] == '0' && m_length > 1 && m_chars[1] != '.') ? 1 : 0;
        char out[kFormatBufferSize + 1];
        int length = 0;
        if (negative)
            out[length++] = '-';
        for (int i = start; i < m_length; ++i)
            out[length++] = m_chars[i];
        return NumberText(out, static_cast<size_t>(length));
    }

private:
    char m_chars[kFormatBufferSize];
    int m_length = 1;
};

bool isInt32(double value)
{
    return value >= -2147483648.0 && value <= 2147483647.0 && value == std::floor(value);
}

NumberText integerText(int32_t value)
{
    char buffer[12];
    int32_t length = sizeof buffer;
    char* start = convertIntegerToString(value, buffer, length, 10, false);
    return NumberText(start, static_cast<size_t>(length));
}

} // namespace

namespace {

struct Layout {
    bool scientific = false;
    int significant = 0;              // digits of a scientific layout
    bool wroteGeneratorDigit = true;  // false: Fixed below 1 with all digits past the precision
};

// Step 4: writes the digits in the mode's layout; a scientific layout gets
// its exponent later, once rounding is done.
Layout layOut(DoubleToStringMode mode, int precision, int K, GeneratorHolder& digits, FormatBuffer& text)
{
    Layout layout;
    switch (mode) {
    case DoubleToStringMode::Exponential:
        layout.scientific = true;
        layout.significant = precision + 1;
        break;
    case DoubleToStringMode::Precision:
        break;   // precisionText
    case DoubleToStringMode::Fixed:
        if (K >= 1) {
            text.putDigits(digits, K);
            if (precision > 0) {
                text.put('.');
                text.putDigits(digits, precision);
            }
        } else {
            int zeros = precision < -K ? precision : -K;
            text.put('.');
            text.putZeros(zeros);
            text.putDigits(digits, precision - zeros);
            layout.wroteGeneratorDigit = precision - zeros > 0;
        }
        break;
    case DoubleToStringMode::Shortest:
        if (K >= 1 && K - 1 <= 20) {
            text.putDigits(digits, K);
            if (!digits.finished()) {
                text.put('.');
                text.putDigitsUntilFinished(digits);
            }
        } else if (K < 1 && K - 1 >= -6) {
            text.put('.');
            text.putZeros(-K);
            text.putDigitsUntilFinished(digits);
        } else {
            layout.scientific = true;
        }
        break;
    }
    if (layout.scientific) {
        text.put(digits.nextDigitChar());
        if (mode == DoubleToStringMode::Shortest) {
            if (!digits.finished()) {
                text.put('.');
                text.putDigitsUntilFinished(digits);
            }
        } else if (layout.significant > 1) {
            text.put('.');
            text.putDigits(digits, layout.significant - 1);
        }
    }
    return layout;
}

// toPrecision: the 'precision' significant digits of the magnitude, rounded
// half up on the next digit, and the decimal exponent e of the first of them
// once rounded (a carry out of the top digit, as 9.96 to 10.0, raises it).
// The exponent form is written when e < -6 or e >= precision, so the choice
// follows the rounded value: 99.96 with three digits is 100, with two 1.0e+2,
// and 0.00000099996 with two is 0.0000010.
NumberText precisionText(double value, int precision)
{
    constexpr int kMaxPrecision = 21;
    char digits[kMaxPrecision];
    precision = precision < 1 ? 1 : precision > kMaxPrecision ? kMaxPrecision : precision;
    GeneratorHolder generator(std::fabs(value), true, precision);
    int exponent = value == 0 ? 0 : generator.decimalExponent() - 1;
    for (int i = 0; i < precision; ++i)
        digits[i] = value == 0 ? '0' : generator.nextDigitChar();
    if (value != 0 && generator.nextDigitChar() >= '5') {
        int i = precision - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';   // all nines: 1 and zeros, one place up
            ++exponent;
        }
    }

    FormatBuffer text;
    if (exponent < -6 || exponent >= precision) {
        text.put(digits[0]);
        if (precision > 1) {
            text.put('.');
            for (int i = 1; i < precision; ++i)
                text.put(digits[i]);
        }
        text.putExponent(exponent);
    } else if (exponent >= 0) {
        for (int i = 0; i < precision; ++i) {
            if (i == exponent + 1)
                text.put('.');
            text.put(digits[i]);
        }
    } else {
        text.put('.');
        text.putZeros(-exponent - 1);
        for (int i = 0; i < precision; ++i)
            text.put(digits[i]);
    }
    return text.finish(value < 0);
}

} // namespace

// The digits of std::to_chars's shortest round-trip form, when there are at
// most 15 of them: two shortest candidates equally near a double need 16
// digits or more (the rounding interval spans at most 2^-52 of the value),
// so below that the nearest candidate is unique and the generator makes the
// same digits. Longer forms are left to the generator, which rounds such a
// tie up where std::to_chars rounds it to even. Subnormals too: the
// generator measures their margins from a full 53-bit mantissa, so their
// forms are longer than the shortest.
size_t formatShortestQuick(double value, char* out)
{
    if (!std::isfinite(value))
        return 0;
    if (isInt32(value) && value != -2147483648.0) {
        auto r = std::to_chars(out, out + kShortestQuickBytes, base::saturatingCast<int32_t>(value));
        return size_t(r.ptr - out);
    }
    if (std::fabs(value) < std::numeric_limits<double>::min())
        return 0;
    char sci[32];
    auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
    if (r.ec != std::errc())
        return 0;
    // d[.ddd]e(+|-)xx
    char digits[15];
    int count = 0;
    const char* p = sci;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 15)
            return 0;
        digits[count++] = *p;
    }
    int exponent = 0;
    bool negativeExponent = p + 1 < r.ptr && p[1] == '-';
    for (p += 2; p < r.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    const int K = (negativeExponent ? -exponent : exponent) + 1;   // value = 0.d1 d2 ... * 10^K

    // The layouts of layOut's Shortest case.
    size_t n = 0;
    if (value < 0)
        out[n++] = '-';
    if (K >= 1 && K - 1 <= 20) {
        for (int i = 0; i < K; ++i)
            out[n++] = i < count ? digits[i] : '0';
        if (count > K) {
            out[n++] = '.';
            for (int i = K; i < count; ++i)
                out[n++] = digits[i];
        }
    } else if (K < 1 && K - 1 >= -6) {
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < -K; ++i)
            out[n++] = '0';
        for (int i = 0; i < count; ++i)
            out[n++] = digits[i];
    } else {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = '.';
            for (int i = 1; i < count; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'e';
        out[n++] = K - 1 < 0 ? '-' : '+';
        auto e = std::to_chars(out + n, out + kShortestQuickBytes, K - 1 < 0 ? 1 - K : K - 1);
        n = size_t(e.ptr - out);
    }
    return n;
}

NumberText convertDoubleToString(double value, DoubleToStringMode mode, int precision, bool fixedCompat)
{
    // Non-finite values, and 32-bit integers in the shortest form.
    if (value != value)
        return textOf("NaN");
    if (std::isinf(value))
        return textOf(value > 0 ? "Infinity" : "-Infinity");
    if (mode == DoubleToStringMode::Shortest && isInt32(value) && value != -2147483648.0)
        return integerText(base::saturatingCast<int32_t>(value));
    if (mode == DoubleToStringMode::Shortest) {
        char quick[kShortestQuickBytes];
        if (size_t length = formatShortestQuick(value, quick))
            return NumberText(quick, length);
    }

    if (mode == DoubleToStringMode::Precision)
        return precisionText(value, precision);

    // Digits of the magnitude in the mode's layout; the sign goes on at the end.
    GeneratorHolder digits(std::fabs(value), mode != DoubleToStringMode::Shortest, precision);
    int K = digits.decimalExponent();
    FormatBuffer text;
    Layout layout = layOut(mode, precision, K, digits, text);

    // Fixed rounds half up on one more digit; Shortest is rounded by the
    // generator and Exponential truncates.
    bool rounds = mode == DoubleToStringMode::Fixed && !(fixedCompat && !layout.wroteGeneratorDigit);
    if (rounds && digits.nextDigitChar() >= '5')
        text.incrementLastDigit();

    // The shortest form never ends its fraction in zeros.
    if (mode == DoubleToStringMode::Shortest)
        text.trimFractionZeros();

    // A carry into the spare slot adds a digit in front.
    bool carried = text.carriedIntoSpare() && (layout.scientific || K >= 1);
    if (layout.scientific) {
        if (carried)
            text.renormalise(layout.significant);
        text.putExponent(carried ? K : K - 1);
    }

    // Fixed with precision 0 below 1 gives "0." or "1."; the compatibility
    // bit drops the point.
    if (mode == DoubleToStringMode::Fixed && precision == 0 && fixedCompat)
        text.cutAtPoint();

    // The spare slot and the sign.
    return text.finish(value < 0);
}

std::optional<NumberText> convertDoubleToStringRadix(double value, int radix)
{
    if (radix < 2 || radix > 36)
        return std::nullopt;
    if (!std::isfinite(value))
        return convertDoubleToString(value, DoubleToStringMode::Shortest, 0);
    double remaining = std::floor(std::fabs(value));
    if (remaining < 1)
        return textOf("0");

    char digits[kMaxRadixDigits + 1];
    int start = kMaxRadixDigits + 1;
    auto base = static_cast<double>(radix);
    while (remaining >= 1 && start > 1) {
        // The remainder e - radix * floor(e / radix), taken exactly: the
        // rounded quotient could put it outside 0..radix-1. Below 2^53 the
        // next quotient is then exact too.
        double digit = std::fmod(remaining, base);
        digits[--start] = kDigitChars[base::saturatingCast<int>(digit)];
        remaining = std::floor((remaining - digit) / base);
    }
    if (value < 0)
        digits[--start] = '-';
    return NumberText(digits + start, static_cast<size_t>(kMaxRadixDigits + 1 - start));
}

char* convertIntegerToString(int32_t value, char* buffer, int32_t& length, int radix, bool treatAsUnsigned)
{
    if (radix < 2 || radix > 36 || length < 2)
        return nullptr;
    bool negative = !treatAsUnsigned && value < 0;
    // The magnitude in unsigned arithmetic, so -2^31 needs no special case.
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (negative)
        magnitude = 0u - magnitude;

    char* end = buffer + length - 1;
    char* p = end;
    *p = '\0';
    do {
        if (p == buffer)
            return nullptr;
        *--p = kDigitChars[magnitude % static_cast<uint32_t>(radix)];
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude);
    if (negative) {
        if (p == buffer)
            return nullptr;
        *--p = '-';
    }
    length = static_cast<int32_t>(end - p);
    return p;
}

} // namespace qorex::MathUtils
