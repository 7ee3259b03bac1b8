// The number format record's own parser: numbers anywhere in a text, whole
// texts, and currency amounts checked against the placement patterns.

#include "services/globalization/LocaleNumberFormat.h"

#include <cmath>
#include <cstring>
#include <string>

namespace services::globalization {

namespace nf = numberformat;

namespace {

// The ranges of national digits, each folding onto "0" upwards.
constexpr uint32_t kDigitRanges[][2] = {
    {0x0660, 0x0669}, {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0x09E6, 0x09EF}, {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF},
    {0x0B66, 0x0B6F}, {0x0C66, 0x0C6F}, {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F}, {0x0E50, 0x0E59}, {0x0ED0, 0x0ED9},
    {0x17E0, 0x17E9}, {0x07C0, 0x07C9}, {0x0BE6, 0x0BEF}, {0x0F20, 0x0F2F}, {0x1040, 0x104F}, {0x1090, 0x109F},
    {0x1810, 0x181F}, {0x1946, 0x194F}, {0x19D0, 0x19D9}, {0x1B50, 0x1B59}, {0x1BB0, 0x1BB9}, {0x1C40, 0x1C49},
    {0x1C50, 0x1C59}, {0xA620, 0xA629}, {0xA8D0, 0xA8D9}, {0xA900, 0xA909}, {0xAA50, 0xAA59}, {0x104A0, 0x104A9},
};

bool isParseSpace(uint32_t cp)
{
    return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F
           || cp == 0x205F || cp == 0x3000;
}

bool isBidiControl(uint32_t cp) { return cp >= 0x202A && cp <= 0x202D; }

// The units 'symbol' takes at 'text' when they match by folded code
// points; 0 for no match (and for an empty symbol).
int32_t matchFolded(const char16_t* text, int32_t remaining, const char16_t* symbol)
{
    int32_t i = 0;
    int32_t j = 0;
    const int32_t symbolLength = int32_t(std::char_traits<char16_t>::length(symbol));
    if (symbolLength == 0)
        return 0;
    while (j < symbolLength) {
        if (i >= remaining)
            return 0;
        int32_t a;
        int32_t b;
        const uint32_t x = codePointAt16(text + i, remaining - i, &a);
        const uint32_t y = codePointAt16(symbol + j, symbolLength - j, &b);
        if (foldChar(x) != foldChar(y))
            return 0;
        i += a;
        j += b;
    }
    return i;
}

bool foldsToSpace(const char16_t* text, int32_t remaining, int32_t* used)
{
    return remaining > 0 && foldChar(codePointAt16(text, remaining, used)) == 0x20;
}

// What the parser reads of the record, gathered once per call.
struct ParseContext {
    std::u16string decimal;
    std::u16string grouping;
    std::u16string minus;
    int32_t negativeFormat;
    int32_t digitsType;
};

bool readContext(const LocaleNumberFormat* format, ParseContext* context, LocaleStatus* status)
{
    auto* f = const_cast<LocaleNumberFormat*>(format);
    const bool currency = f->kind == nf::kCurrencyKind;
    char16_t buffer[LocaleNumberFormat::kCurrencySymbolCapacity];
    auto symbol = [&](int32_t index, std::u16string* out) {
        LocaleStatus s;
        LocaleNumberFormat::getSymbol(f, index, buffer, int32_t(LocaleNumberFormat::kCurrencySymbolCapacity), &s);
        *out = s > 0 ? std::u16string() : std::u16string(buffer);
        return s <= 0;
    };
    LocaleStatus s;
    bool ok = symbol(currency ? nf::kCurrencyDecimalSeparator : nf::kDecimalSeparator, &context->decimal);
    ok = symbol(currency ? nf::kCurrencyGroupingSeparator : nf::kGroupingSeparator, &context->grouping) && ok;
    ok = symbol(nf::kNegativeSymbol, &context->minus) && ok;
    context->negativeFormat = LocaleNumberFormat::getAttribute(f, nf::kNegativeNumberFormat, &s);
    ok = s <= 0 && ok;
    context->digitsType = LocaleNumberFormat::getAttribute(f, nf::kDigitsType, &s);
    ok = s <= 0 && ok;
    if (!ok)
        *status = status::kPlatformAPIFailed;
    return ok;
}

uint32_t digitAt(const ParseContext& context, const char16_t* text, int32_t remaining, int32_t* used)
{
    int32_t units;
    const uint32_t folded = foldChar(codePointAt16(text, remaining, &units));
    if (folded >= '0' && folded <= '9') {
        *used = units;
        return folded;
    }
    const uint32_t zero = uint32_t(context.digitsType);
    if (zero && folded >= zero && folded <= zero + 9) {
        *used = units;
        return '0' + (folded - zero);
    }
    *used = 0;
    return folded;
}

// A shape into a caller's buffer of 'capacity' bytes, cut to fit; its length
// (the whole length for capacity 0).
int32_t copyShape(const std::string& text, char* shape, int32_t capacity)
{
    if (capacity <= 0)
        return int32_t(text.size());
    const size_t n = text.size() < size_t(capacity) ? text.size() : size_t(capacity) - 1;
    std::memcpy(shape, text.data(), n);
    shape[n] = 0;
    return int32_t(n);
}

constexpr int32_t kNoSign = 1;
constexpr int32_t kParenthesis = -1;
constexpr int32_t kMinus = -2;

// A sign before (leading) or after the number at 'position'; the sign's
// value, with *position moved behind what it takes.
int32_t scanSign(const ParseContext& context, const char16_t* text, int32_t end, int32_t* position, bool leading)
{
    int32_t p = *position;
    int32_t used;
    if (p < end && isBidiControl(codePointAt16(text + p, end - p, &used)))
        p += used;
    const bool parentheses = context.negativeFormat == 0;
    const bool allowed = parentheses || (leading ? context.negativeFormat <= 2 : context.negativeFormat >= 3);
    if (!allowed)
        return kNoSign;
    const char16_t* sign = parentheses ? (leading ? u"(" : u")") : context.minus.c_str();
    const int32_t value = parentheses ? kParenthesis : kMinus;
    if (leading) {
        const int32_t n = matchFolded(text + p, end - p, sign);
        if (!n)
            return kNoSign;
        p += n;
        if (foldsToSpace(text + p, end - p, &used))
            p += used;
        *position = p;
        return value;
    }
    int32_t n = matchFolded(text + p, end - p, sign);
    if (!n && foldsToSpace(text + p, end - p, &used)) {
        n = matchFolded(text + p + used, end - p - used, sign);
        if (n)
            n += used;
    }
    if (!n)
        return kNoSign;
    *position = p + n;
    return value;
}

// The number attempted at 'start'; on success its value and the position
// behind it. 'work' holds at least end - start + 1 bytes.
bool numberAt(const ParseContext& context, const char16_t* text, int32_t start, int32_t end, int32_t mode, char* work,
              double* value, int32_t* behind)
{
    int32_t p = start;
    int32_t used;
    if (mode == nf::kWholeNumber)
        while (p < end && isParseSpace(codePointAt16(text + p, end - p, &used)))
            p += used;
    const bool signs = mode != nf::kCurrencyAmount;
    const int32_t before = signs ? scanSign(context, text, end, &p, true) : kNoSign;
    int32_t n = 0;
    int32_t digits = 0;
    int32_t fractionDigits = 0;
    while (p < end) {
        const uint32_t c = digitAt(context, text + p, end - p, &used);
        if (used) {
            work[n++] = char(c);
            ++digits;
            p += used;
            continue;
        }
        if (!digits)
            break;
        const int32_t separator = matchFolded(text + p, end - p, context.grouping.c_str());
        if (!separator || p + separator >= end)
            break;
        digitAt(context, text + p + separator, end - p - separator, &used);
        if (!used)
            break;
        p += separator;
    }
    const int32_t decimal = matchFolded(text + p, end - p, context.decimal.c_str());
    if (decimal) {
        int32_t q = p + decimal;
        const int32_t mark = n;
        work[n++] = '.';
        while (q < end) {
            const uint32_t c = digitAt(context, text + q, end - q, &used);
            if (!used)
                break;
            work[n++] = char(c);
            ++fractionDigits;
            q += used;
        }
        if (digits || fractionDigits)
            p = q;
        else
            n = mark;
    }
    if (!digits && !fractionDigits)
        return false;
    bool negative = false;
    if (signs) {
        int32_t q = p;
        const int32_t after = scanSign(context, text, end, &q, false);
        if (before + after != 0)
            p = q;
        else if (before == kParenthesis)
            return false;
        negative = before + after < 0;
    }
    if (mode == nf::kWholeNumber)
        while (p < end && isParseSpace(codePointAt16(text + p, end - p, &used)))
            p += used;
    double whole = 0;
    double fraction = 0;
    double divisor = 1;
    bool inFraction = false;
    for (int32_t i = 0; i < n; ++i) {
        if (work[i] == '.') {
            inFraction = true;
            continue;
        }
        const int32_t d = work[i] - '0';
        if (!inFraction) {
            whole = whole * 10 + d;
        } else if (divisor < 1e300) {
            // Further digits cannot change the sum; the divisor stays finite.
            fraction = fraction * 10 + d;
            divisor *= 10;
        }
    }
    double result = whole + fraction / divisor;
    *value = negative ? std::copysign(result, -1.0) : result;
    *behind = p;
    return true;
}

int32_t textLength(const char16_t* text, int32_t length)
{
    if (length >= 0)
        return length;
    return int32_t(std::char_traits<char16_t>::length(text));
}

// The search over every start position from 'start'.
double findNumber(const ParseContext& context, const char16_t* text, int32_t* start, int32_t end, int32_t mode,
                  int32_t* found, LocaleStatus* status)
{
    char* work = static_cast<char*>(localeAlloc(size_t(end - *start) + 1));
    if (!work) {
        *status = status::kMemoryAllocation;
        return 0;
    }
    double value = 0;
    for (int32_t position = *start; position < end; ++position) {
        int32_t behind;
        if (numberAt(context, text, position, end, mode, work, &value, &behind)) {
            localeFree(work);
            *start = position;
            *found = behind;
            return value;
        }
    }
    localeFree(work);
    *status = status::kParseError;
    return 0;
}

} // namespace

uint32_t foldChar(uint32_t cp)
{
    switch (cp) {
    case 0x00A0:
    case 0x202F:
    case 0x3000: return 0x20;
    case 0x2212:
    case 0xFE63:
    case 0xFF0D: return '-';
    case 0xFB29:
    case 0xFE62:
    case 0xFF0B: return '+';
    default: break;
    }
    if (cp >= 0xFF01 && cp <= 0xFF5E)
        return cp - 0xFF01 + 0x21;
    for (const auto& range : kDigitRanges)
        if (cp >= range[0] && cp <= range[1])
            return '0' + (cp - range[0]);
    return cp;
}

uint32_t readDigit(const LocaleNumberFormat* format, const char16_t* text, int32_t remaining, int32_t* used,
                   LocaleStatus* status)
{
    *used = 0;
    if (enterLocaleCall(status))
        return 0;
    if (!format || !text || remaining <= 0) {
        *status = status::kIllegalArgument;
        return 0;
    }
    ParseContext context;
    context.negativeFormat = 1;
    context.digitsType = LocaleNumberFormat::getAttribute(format, nf::kDigitsType, status);
    if (*status > 0)
        context.digitsType = 0;
    return digitAt(context, text, remaining, used);
}

int32_t affixShape(const char16_t* text, int32_t length, const char16_t* negativeSymbol, char* shape, int32_t capacity,
                   int32_t* runStart, int32_t* runEnd)
{
    constexpr int32_t kMaxShape = 7;
    std::string out;
    *runStart = -1;
    *runEnd = -1;
    int32_t i = 0;
    int32_t used;
    if (i < length && isBidiControl(codePointAt16(text, length, &used)))
        i += used;
    const int32_t minusLength = negativeSymbol ? int32_t(std::char_traits<char16_t>::length(negativeSymbol)) : 0;
    auto special = [](char c) { return c == '(' || c == ')' || c == '-'; };
    // The first character's token.
    if (i < length) {
        const uint32_t c = codePointAt16(text + i, length - i, &used);
        const int32_t minus = minusLength ? matchFolded(text + i, length - i, negativeSymbol) : 0;
        if (c == '(' || c == ')') {
            out += char(c);
            i += used;
        } else if (foldChar(c) == 0x20) {
            out += ' ';
            i += used;
        } else if (minus) {
            out += '-';
            i += minus;
        }
    }
    // The last character's token (a one-character negative symbol only).
    char last = 0;
    int32_t end = length;
    if (i < length) {
        const uint32_t c = text[length - 1];
        const bool lowSurrogate = c >= 0xDC00 && c <= 0xDFFF;
        if (!lowSurrogate) {
            if (c == '(' || c == ')')
                last = char(c);
            else if (foldChar(c) == 0x20)
                last = ' ';
            else if (minusLength == 1 && foldChar(c) == foldChar(negativeSymbol[0]))
                last = '-';
        }
        if (last)
            end = length - 1;
    }
    bool sinceSpecial = !out.empty() && special(out.back());
    bool inRun = false;
    for (int32_t j = i; j < end;) {
        const uint32_t c = codePointAt16(text + j, end - j, &used);
        const bool spaceToken = foldChar(c) == 0x20 && (sinceSpecial || (j == length - 2 && special(last)));
        if (spaceToken) {
            inRun = false;
            out += ' ';
            sinceSpecial = false;
        } else {
            if (!inRun) {
                out += '$';
                *runStart = j;
                inRun = true;
            }
            *runEnd = j + used;
        }
        j += used;
    }
    if (last)
        out += last;
    if (out.size() > size_t(kMaxShape))
        out.resize(kMaxShape);
    return copyShape(out, shape, capacity);
}

int32_t numberShape(const char16_t* negativeSymbol, const char16_t* text, int32_t length, int32_t numberStart,
                    int32_t numberEnd, char* shape, int32_t capacity)
{
    char before[8];
    char after[8];
    int32_t runStart;
    int32_t runEnd;
    affixShape(text, numberStart, negativeSymbol, before, sizeof before, &runStart, &runEnd);
    affixShape(text + numberEnd, length - numberEnd, negativeSymbol, after, sizeof after, &runStart, &runEnd);
    std::string out = std::string(before) + "#" + after;
    if (out.size() > 64)
        out.resize(64);
    return copyShape(out, shape, capacity);
}

double LocaleNumberFormat::parse(const LocaleNumberFormat* format, const char16_t* text, int32_t* start,
                                 int32_t* lengthEnd, int32_t mode, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || !text || !lengthEnd || mode < nf::kWholeNumber || mode > nf::kCurrencyAmount) {
        *status = status::kIllegalArgument;
        return 0;
    }
    const int32_t length = textLength(text, *lengthEnd);
    int32_t from = start ? *start : 0;
    if (length == 0 || from < 0 || from >= length) {
        *status = status::kIllegalArgument;
        return 0;
    }
    ParseContext context;
    if (!readContext(format, &context, status))
        return 0;
    int32_t end = 0;
    const double value = findNumber(context, text, &from, length, mode, &end, status);
    if (*status > 0)
        return 0;
    if (start)
        *start = from;
    *lengthEnd = end;
    return value;
}

double LocaleNumberFormat::parseCurrency(const LocaleNumberFormat* format, const char16_t* text, int32_t length,
                                         char16_t* currency, int32_t capacity, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || !text || !currency || length == 0 || capacity <= 0) {
        *status = status::kIllegalArgument;
        return 0;
    }
    currency[0] = 0;
    int32_t end = textLength(text, length);
    int32_t begin = 0;
    int32_t used;
    while (begin < end && isParseSpace(codePointAt16(text + begin, end - begin, &used)))
        begin += used;
    while (end > begin && isParseSpace(text[end - 1]))
        --end;
    if (begin >= end) {
        *status = status::kParseError;
        return 0;
    }
    const char16_t* trimmed = text + begin;
    const int32_t trimmedLength = end - begin;
    ParseContext context;
    if (!readContext(format, &context, status))
        return 0;
    int32_t numberStart = 0;
    int32_t numberEnd = 0;
    const double value = findNumber(context, trimmed, &numberStart, trimmedLength, nf::kCurrencyAmount, &numberEnd, status);
    if (*status > 0)
        return 0;
    char shape[65];
    numberShape(context.minus.c_str(), trimmed, trimmedLength, numberStart, numberEnd, shape, sizeof shape);
    const NumberFormatPattern& parsed = numberFormatPatternFor(shape);
    if (parsed.kind == PatternKind::None) {
        *status = status::kParseError;
        return 0;
    }
    const bool negative = parsed.kind == PatternKind::NegativeCurrency || parsed.kind == PatternKind::NegativeNumber;
    LocaleStatus s;
    const int32_t own = LocaleNumberFormat::getAttribute(
        format, negative ? nf::kNegativeCurrencyFormat : nf::kPositiveCurrencyFormat, &s);
    const NumberFormatPattern& row = numberFormatPatternFor(
        negative ? PatternKind::NegativeCurrency : PatternKind::PositiveCurrency, own);
    if (s > 0 || row.kind == PatternKind::None || (row.mask & parsed.mask) == 0) {
        *status = status::kParseError;
        return 0;
    }
    int32_t runStart;
    int32_t runEnd;
    char ignored[8];
    affixShape(trimmed, numberStart, context.minus.c_str(), ignored, sizeof ignored, &runStart, &runEnd);
    int32_t offset = 0;
    if (runStart < 0) {
        affixShape(trimmed + numberEnd, trimmedLength - numberEnd, context.minus.c_str(), ignored, sizeof ignored,
                   &runStart, &runEnd);
        offset = numberEnd;
    }
    if (runStart >= 0) {
        if (copyLocaleText16(trimmed + offset + runStart, size_t(runEnd - runStart), currency, capacity, status) == 0)
            return 0;
    }
    return negative ? -value : value;
}

} // namespace services::globalization
