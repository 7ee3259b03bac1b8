/*
 * Formats numbers and currency amounts by a locale's rules, with settings a caller may override
 * one by one. A record keeps the overrides and a bit set telling which are explicit; the others
 * are read from newly opened ICU formatters and so show the locale's own values. A setter checks
 * its input, stores it, marks its bit and has applySettings push the record into its one lasting
 * formatter. The format methods share formatWith, which switches between currency symbol and ISO
 * code, runs ICU and replaces digits. Statuses above 0 are errors; the others let work go on.
 */
#include "services/globalization/LocaleNumberFormat.h"

#include "services/globalization/LocalePlatform.h"

#include <unicode/unum.h>

#include <cstring>
#include <new>
#include <string>

namespace services::globalization {

namespace nf = numberformat;

namespace {

// Lookups take the first matching row, so the order matters: negative number placement 0 has three
// shapes, and "(#)" must stay ahead of the two with a space, as it is the one applied when 0 is
// chosen. The other two only serve to recognise a layout. The texts are distinct and each holds
// one '#', at which applyAffixes splits it.
constexpr NumberFormatPattern kPatterns[] = {
    {"($#)", PatternKind::NegativeCurrency, 0, 1},    {"-$#", PatternKind::NegativeCurrency, 1, 32},
    {"$-#", PatternKind::NegativeCurrency, 2, 64},    {"$#-", PatternKind::NegativeCurrency, 3, 4},
    {"(#$)", PatternKind::NegativeCurrency, 4, 2},    {"-#$", PatternKind::NegativeCurrency, 5, 128},
    {"#-$", PatternKind::NegativeCurrency, 6, 16},    {"#$-", PatternKind::NegativeCurrency, 7, 8},
    {"-# $", PatternKind::NegativeCurrency, 8, 128},  {"-$ #", PatternKind::NegativeCurrency, 9, 32},
    {"# $-", PatternKind::NegativeCurrency, 10, 8},   {"$ #-", PatternKind::NegativeCurrency, 11, 4},
    {"$ -#", PatternKind::NegativeCurrency, 12, 64},  {"#- $", PatternKind::NegativeCurrency, 13, 16},
    {"($ #)", PatternKind::NegativeCurrency, 14, 1},  {"(# $)", PatternKind::NegativeCurrency, 15, 2},
    {"$#", PatternKind::PositiveCurrency, 0, 256},    {"#$", PatternKind::PositiveCurrency, 1, 512},
    {"$ #", PatternKind::PositiveCurrency, 2, 256},   {"# $", PatternKind::PositiveCurrency, 3, 512},
    {"#", PatternKind::PlainNumber, 0, 768},          {"(#)", PatternKind::NegativeNumber, 0, 3},
    {"(# )", PatternKind::NegativeNumber, 0, 3},      {"( #)", PatternKind::NegativeNumber, 0, 3},
    {"-#", PatternKind::NegativeNumber, 1, 224},      {"- #", PatternKind::NegativeNumber, 2, 224},
    {"#-", PatternKind::NegativeNumber, 3, 28},       {"# -", PatternKind::NegativeNumber, 4, 28},
};

// Returned in place of null when no row fits, so callers test the kind. Its value of -1 is also
// what a record holds for a placement that was not set.
constexpr NumberFormatPattern kNoPattern = {"", PatternKind::None, -1, 0};

// The locales whose placement attributes cannot be set.
constexpr const char* kFixedPlacementLocales[] = {"or-IN", "en-IN", "ml-IN", "kn-IN", "ur-IN"};

// explicitSet keeps the attributes in the bits from 0, the symbols in the bits from 8 and the
// grouping pattern in bit 15. A symbol index of 7 would fall on this last bit.
constexpr int32_t kGroupingPatternBit = 15;
// In UTF-16 units. applyAffixes cuts a longer prefix or suffix to this length.
constexpr int32_t kAffixCapacity = 190;

int32_t symbolBit(int32_t index) { return 8 + index; }
bool isSet(const LocaleNumberFormat* f, int32_t bit) { return (f->explicitSet >> bit) & 1; }

// Null until open has created the formatter, so the apply functions may run only after that.
UNumberFormat* platformFormatter(const LocaleNumberFormat* f) { return static_cast<UNumberFormat*>(f->platform->formatter); }

const char* actualIdentifier(const LocaleNumberFormat* f)
{
    return platformLocaleIdentifier(f->locales.actual ? f->locales.actual->platformLocale : nullptr);
}

// A new platform formatter of 'style' for the record's actual locale; null
// and kPlatformAPIFailed on failure.
UNumberFormat* createNumberFormatter(const LocaleNumberFormat* f, UNumberFormatStyle style, LocaleStatus* status)
{
    UErrorCode error = U_ZERO_ERROR;
    UNumberFormat* formatter = unum_open(style, nullptr, 0, actualIdentifier(f), nullptr, &error);
    if (U_FAILURE(error) || !formatter) {
        if (formatter)
            unum_close(formatter);
        *status = status::kPlatformAPIFailed;
        return nullptr;
    }
    // An increment of 0 switches increment rounding off, so an amount is rounded by its fraction
    // digits alone.
    if (style == UNUM_CURRENCY)
        unum_setDoubleAttribute(formatter, UNUM_ROUNDING_INCREMENT, 0);
    return formatter;
}

UNumberFormatStyle styleOf(const LocaleNumberFormat* f) { return f->kind == nf::kCurrencyKind ? UNUM_CURRENCY : UNUM_DECIMAL; }

struct FormatterHolder {
    // May be null after a failed open; the destructor then has nothing to close.
    UNumberFormat* formatter;
    ~FormatterHolder()
    {
        if (formatter)
            unum_close(formatter);
    }
};

std::u16string platformSymbol(UNumberFormat* formatter, UNumberFormatSymbol symbol)
{
    // A symbol of more than 256 units makes ICU report an overflow, which gives an empty text as
    // other failures do. Callers therefore cannot tell a failure from a symbol that is empty.
    char16_t buffer[256];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = unum_getSymbol(formatter, symbol, buffer, 256, &error);
    return U_FAILURE(error) ? std::u16string() : std::u16string(buffer, size_t(n));
}

std::u16string platformText(UNumberFormat* formatter, UNumberFormatTextAttribute attribute)
{
    char16_t buffer[256];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = unum_getTextAttribute(formatter, attribute, buffer, 256, &error);
    return U_FAILURE(error) ? std::u16string() : std::u16string(buffer, size_t(n));
}

// The zero digit of a digit text made by the platform: a one-unit text
// gives that unit, a surrogate pair its code point, another two-unit text
// its first unit, a longer one 0.
int32_t zeroDigitOf(const std::u16string& text)
{
    // "0" gives 0x30. The pair 0xD835 0xDFCE is one character and gives 0x1D7CE. An empty text
    // falls through to 0, which platformAttribute takes as no digit found.
    if (text.size() == 1)
        return text[0];
    if (text.size() == 2) {
        int32_t used;
        const uint32_t cp = codePointAt16(text.data(), 2, &used);
        return used == 2 ? int32_t(cp) : text[0];
    }
    return 0;
}

// The platform's value of a placement attribute: the row of the shape of
// its affixes (kUnsupported and 1 when there is none).
int32_t platformPlacement(UNumberFormat* formatter, bool positive, LocaleStatus* status)
{
    // The minus sign is the locale's own text, which need not be the ASCII hyphen that the table's
    // shapes use.
    const std::u16string minus = platformSymbol(formatter, UNUM_MINUS_SIGN_SYMBOL);
    const std::u16string prefix = platformText(formatter, positive ? UNUM_POSITIVE_PREFIX : UNUM_NEGATIVE_PREFIX);
    const std::u16string suffix = platformText(formatter, positive ? UNUM_POSITIVE_SUFFIX : UNUM_NEGATIVE_SUFFIX);
    // The number's stand-in between the affixes.
    const std::u16string text = prefix + u"0" + suffix;
    char shape[65];
    // With the prefix "-" and no suffix, the text is "-0" and the number runs from unit 1 to unit
    // 2. The shape "-#" then finds the row with the value 1.
    numberShape(minus.c_str(), text.c_str(), int32_t(text.size()), int32_t(prefix.size()), int32_t(prefix.size()) + 1,
                shape, sizeof shape);
    const NumberFormatPattern& row = numberFormatPatternFor(shape);
    if (row.kind == PatternKind::None) {
        *status = status::kUnsupported;
        return 1;
    }
    return row.value;
}

// Opens a new formatter instead of asking the record's own, which already carries the overrides
// and would answer with those. This makes a read of an unset attribute costly but keeps it
// independent of the other settings.
int32_t platformAttribute(const LocaleNumberFormat* f, int32_t index, LocaleStatus* status)
{
    // Negative numbers are read from the decimal style even in a currency record, and currency
    // placements from the currency style even in a number record. The comparison needs the two
    // currency placements to have the highest indices.
    const UNumberFormatStyle style = index == nf::kNegativeNumberFormat ? UNUM_DECIMAL
                                     : index >= nf::kNegativeCurrencyFormat ? UNUM_CURRENCY
                                                                            : styleOf(f);
    FormatterHolder holder {createNumberFormatter(f, style, status)};
    UNumberFormat* p = holder.formatter;
    if (!p)
        return 0;
    switch (index) {
    case nf::kFractionalDigits: return unum_getAttribute(p, UNUM_MAX_FRACTION_DIGITS);
    case nf::kUseGrouping: return unum_getAttribute(p, UNUM_GROUPING_USED) != 0;
    case nf::kDigitsType: {
        // A decimal formatter is the second source when the symbol gives 0: it writes the number
        // 0, and its text is taken as the digit.
        int32_t zero = zeroDigitOf(platformSymbol(p, UNUM_ZERO_DIGIT_SYMBOL));
        if (zero)
            return zero;
        // No zero symbol: the text of 0 by a decimal formatter.
        FormatterHolder decimal {createNumberFormatter(f, UNUM_DECIMAL, status)};
        if (!decimal.formatter)
            return 0;
        char16_t text[16];
        UErrorCode error = U_ZERO_ERROR;
        const int32_t n = unum_formatInt64(decimal.formatter, 0, text, 16, nullptr, &error);
        return U_FAILURE(error) ? 0 : zeroDigitOf(std::u16string(text, size_t(n)));
    }
    case nf::kLeadingZero: return unum_getAttribute(p, UNUM_MIN_INTEGER_DIGITS) != 0;
    // Trailing zeros are on when the fraction has a fixed length: limits of 2 and 2 write 1.5 as
    // "1.50", while 0 and 3 write "1.5".
    case nf::kTrailingZeros:
        return unum_getAttribute(p, UNUM_MAX_FRACTION_DIGITS) == unum_getAttribute(p, UNUM_MIN_FRACTION_DIGITS);
    case nf::kNegativeNumberFormat:
    case nf::kNegativeCurrencyFormat: return platformPlacement(p, false, status);
    default: return platformPlacement(p, true, status);
    }
}

// Ask only after isSet has confirmed the attribute. An unset field still holds its starting value,
// such as -1 for the fraction digits.
int32_t explicitAttribute(const LocaleNumberFormat* f, int32_t index)
{
    switch (index) {
    case nf::kFractionalDigits: return f->fractionalDigits;
    // attributeFlags packs three switches: 1 for grouping, 2 for the leading zero and 4 for
    // trailing zeros, the bits setAttribute writes.
    case nf::kUseGrouping: return f->attributeFlags & 1;
    case nf::kDigitsType: return f->digitsType;
    case nf::kLeadingZero: return (f->attributeFlags >> 1) & 1;
    case nf::kTrailingZeros: return (f->attributeFlags >> 2) & 1;
    case nf::kNegativeNumberFormat: return f->negativeNumberFormat;
    case nf::kNegativeCurrencyFormat: return f->negativeCurrencyFormat;
    default: return f->positiveCurrencyFormat;
    }
}

// Ties a symbol index to its field in the record, the lengths setSymbol accepts and the matching
// ICU symbol. 'text' points into the record, so a slot must not outlive it.
struct SymbolSlot {
    char16_t* text;
    size_t capacity;
    int32_t minLength;
    // Does not count the terminator: one more unit has to fit the field, as 127 + 1 = 128 does for
    // the currency symbol.
    int32_t maxLength;
    UNumberFormatSymbol platform;
};

SymbolSlot symbolSlot(LocaleNumberFormat* f, int32_t index)
{
    // The two grouping separators and the currency symbol may be empty. The decimal separators and
    // the minus sign need at least one unit, and an ISO code has exactly three.
    switch (index) {
    case nf::kDecimalSeparator: return {f->decimalSeparator, 8, 1, 3, UNUM_DECIMAL_SEPARATOR_SYMBOL};
    case nf::kGroupingSeparator: return {f->groupingSeparator, 8, 0, 3, UNUM_GROUPING_SEPARATOR_SYMBOL};
    case nf::kNegativeSymbol: return {f->negativeSymbol, 8, 1, 3, UNUM_MINUS_SIGN_SYMBOL};
    case nf::kCurrencyISOCode: return {f->isoCode, 8, 3, 3, UNUM_INTL_CURRENCY_SYMBOL};
    case nf::kCurrencySymbol: return {f->currencySymbol, 128, 0, 127, UNUM_CURRENCY_SYMBOL};
    case nf::kCurrencyDecimalSeparator: return {f->currencyDecimalSeparator, 8, 1, 3, UNUM_MONETARY_SEPARATOR_SYMBOL};
    default: return {f->currencyGroupingSeparator, 8, 0, 3, UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL};
    }
}

// The text of a symbol as it stands (explicit or the platform's), or an
// error status.
std::u16string symbolText(LocaleNumberFormat* f, int32_t index, LocaleStatus* status)
{
    SymbolSlot slot = symbolSlot(f, index);
    // The bit decides, not the text, so a symbol explicitly set to empty stays empty instead of
    // falling back to the platform's.
    if (isSet(f, symbolBit(index)))
        return slot.text;
    FormatterHolder holder {createNumberFormatter(f, styleOf(f), status)};
    if (!holder.formatter)
        return {};
    // The ISO code is read as a text attribute, the same one applyCurrencySettings writes, and not
    // by the symbol named in its slot.
    std::u16string text = index == nf::kCurrencyISOCode ? platformText(holder.formatter, UNUM_CURRENCY_CODE)
                                                         : platformSymbol(holder.formatter, slot.platform);
    // Without a currency, the ISO 4217 code for none, "XXX", or the generic currency sign stands
    // in. It is written to the record too, which is why the record is not const here, but its bit
    // stays clear, so the next call asks the platform again.
    if (text.empty() && (index == nf::kCurrencyISOCode || index == nf::kCurrencySymbol)) {
        text = index == nf::kCurrencyISOCode ? u"XXX" : u"\u00A4";
        std::memcpy(slot.text, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    }
    return text;
}

std::u16string groupingPatternText(LocaleNumberFormat* f, LocaleStatus* status)
{
    if (isSet(f, kGroupingPatternBit))
        return f->groupingPattern;
    FormatterHolder holder {createNumberFormatter(f, styleOf(f), status)};
    if (!holder.formatter)
        return {};
    const int32_t primary = unum_getAttribute(holder.formatter, UNUM_GROUPING_SIZE);
    const int32_t secondary = unum_getAttribute(holder.formatter, UNUM_SECONDARY_GROUPING_SIZE);
    // Sizes become digits: a primary size of 3 without a secondary gives "3;*", and 3 with 2, as
    // in Indian grouping, gives "3;2;*". applyCommonSettings reads this form back by position.
    std::u16string text(1, char16_t(u'0' + primary));
    if (secondary > 0)
        text += u";" + std::u16string(1, char16_t(u'0' + secondary));
    return text + u";*";
}

// A digit 1-9, then any number of ";" and a digit 1-9, optionally ending
// in ";*"; "*" alone; at most 9 characters.
bool validGroupingPattern(const char16_t* text, int32_t length)
{
    if (length < 1 || length > 9)
        return false;
    if (length == 1 && text[0] == u'*')
        return true;
    auto digit = [](char16_t c) { return c >= u'1' && c <= u'9'; };
    if (!digit(text[0]))
        return false;
    // In "3;2;*" the loop sees ";2" at 1 and ";*" at 3, where 3 + 2 = 5 is the length, so it
    // passes. "3;" has nothing after its separator and "3;*;2" goes on after the star; both fail.
    int32_t i = 1;
    while (i < length) {
        if (text[i] != u';' || i + 1 >= length)
            return false;
        const char16_t next = text[i + 1];
        if (next == u'*')
            return i + 2 == length;
        if (!digit(next))
            return false;
        i += 2;
    }
    return true;
}

bool setPlatformSymbol(UNumberFormat* p, UNumberFormatSymbol symbol, const std::u16string& text, LocaleStatus* status)
{
    // On success 'status' is left alone, so a warning from an earlier step survives.
    UErrorCode error = U_ZERO_ERROR;
    unum_setSymbol(p, symbol, text.data(), int32_t(text.size()), &error);
    if (U_FAILURE(error)) {
        *status = status::kPlatformAPIFailed;
        return false;
    }
    return true;
}

bool setPlatformText(UNumberFormat* p, UNumberFormatTextAttribute attribute, const std::u16string& text,
                     LocaleStatus* status)
{
    // The text is taken literally, not as a pattern, so currency and minus texts need no quoting.
    UErrorCode error = U_ZERO_ERROR;
    unum_setTextAttribute(p, attribute, text.data(), int32_t(text.size()), &error);
    if (U_FAILURE(error)) {
        *status = status::kPlatformAPIFailed;
        return false;
    }
    return true;
}

// The prefix and suffix of a placement row, expanded.
void applyAffixes(LocaleNumberFormat* f, const NumberFormatPattern& row, int32_t symbolMode, LocaleStatus* status)
{
    // An unknown placement leaves the formatter's affixes as they are.
    if (row.kind == PatternKind::None)
        return;
    // The currency text is written into the affixes themselves. After a change of symbol or symbol
    // mode they are out of date until they are applied again.
    const std::u16string currency = symbolText(f, symbolMode == nf::kShowISOCode ? nf::kCurrencyISOCode : nf::kCurrencySymbol, status);
    const std::u16string minus = symbolText(f, nf::kNegativeSymbol, status);
    // Also stops on an error that was already in 'status' when the caller passed it, not only on
    // one from the two reads above.
    if (*status > 0)
        return;
    // Splits the row at the number's place: "(# $)" gives the prefix "(" and, with the code USD,
    // the suffix " USD)". The result is never null, since a row of another kind than None contains
    // '#'.
    const char* hash = std::strchr(row.text, '#');
    auto expand = [&](const char* from, const char* to) {
        std::u16string out;
        for (int32_t n = 0; from < to && n < 7; ++from, ++n) {
            switch (*from) {
            case ' ': out += u' '; break;
            case '$': out += currency; break;
            case '-': out += minus; break;
            case '(':
            case ')': out += char16_t(*from); break;
            default: break;
            }
        }
        if (out.size() > size_t(kAffixCapacity))
            out.resize(kAffixCapacity);
        return out;
    };
    const std::u16string prefix = expand(row.text, hash);
    const std::u16string suffix = expand(hash + 1, hash + std::strlen(hash));
    const bool positive = row.kind == PatternKind::PositiveCurrency;
    UNumberFormat* p = platformFormatter(f);
    // The suffix is set only if the prefix was accepted.
    if (setPlatformText(p, positive ? UNUM_POSITIVE_PREFIX : UNUM_NEGATIVE_PREFIX, prefix, status))
        setPlatformText(p, positive ? UNUM_POSITIVE_SUFFIX : UNUM_NEGATIVE_SUFFIX, suffix, status);
}

void applyCommonSettings(LocaleNumberFormat* f, LocaleStatus* status)
{
    UNumberFormat* p = platformFormatter(f);
    // Takes the status of each read below, which is then merged into the caller's. The reads go
    // through getAttribute, so an explicit value wins and an unset one is the locale's own.
    LocaleStatus s = status::kNoError;
    const int32_t grouping = LocaleNumberFormat::getAttribute(f, nf::kUseGrouping, &s);
    mergeLocaleStatus(status, s);
    unum_setAttribute(p, UNUM_GROUPING_USED, grouping);
    if (isSet(f, symbolBit(nf::kNegativeSymbol)))
        setPlatformSymbol(p, UNUM_MINUS_SIGN_SYMBOL, f->negativeSymbol, status);
    const int32_t fraction = LocaleNumberFormat::getAttribute(f, nf::kFractionalDigits, &s);
    mergeLocaleStatus(status, s);
    // With 2 fraction digits, 1.5 becomes "1.50" when trailing zeros are on, as the minimum then
    // equals this maximum, and "1.5" when they are off.
    unum_setAttribute(p, UNUM_MAX_FRACTION_DIGITS, fraction);
    const int32_t leading = LocaleNumberFormat::getAttribute(f, nf::kLeadingZero, &s);
    mergeLocaleStatus(status, s);
    // A minimum of 0 integer digits lets 0.5 be written without its leading zero, as ".5".
    unum_setAttribute(p, UNUM_MIN_INTEGER_DIGITS, leading ? 1 : 0);
    const int32_t trailing = LocaleNumberFormat::getAttribute(f, nf::kTrailingZeros, &s);
    mergeLocaleStatus(status, s);
    unum_setAttribute(p, UNUM_MIN_FRACTION_DIGITS, trailing == 1 ? fraction : 0);
    const int32_t zero = LocaleNumberFormat::getAttribute(f, nf::kDigitsType, &s);
    mergeLocaleStatus(status, s);
    std::u16string zeroText;
    appendCodePoint16(zeroText, uint32_t(zero));
    // ICU derives the digits 1 to 9 from the zero digit, so this one symbol switches all ten.
    setPlatformSymbol(p, UNUM_ZERO_DIGIT_SYMBOL, zeroText, status);
    const std::u16string pattern = groupingPatternText(f, &s);
    mergeLocaleStatus(status, s);
    if (!pattern.empty()) {
        unum_setAttribute(p, UNUM_GROUPING_SIZE, pattern[0] - u'0');
        // "3;*" repeats the primary size, so the secondary is 3, and "3;2;*" gives 2. A lone "3"
        // means a single separator: 1024 is too wide for a second one to appear, so 1234567
        // becomes "1234,567". Only the first two sizes of a pattern reach the platform.
        const int32_t secondary = pattern.size() < 3 ? 1024 : pattern[2] == u'*' ? pattern[0] - u'0' : pattern[2] - u'0';
        unum_setAttribute(p, UNUM_SECONDARY_GROUPING_SIZE, secondary);
    }
}

void applyCurrencySettings(LocaleNumberFormat* f, int32_t symbolMode, LocaleStatus* status)
{
    UNumberFormat* p = platformFormatter(f);
    // The code first: the platform resets its symbol when the code changes.
    if (isSet(f, symbolBit(nf::kCurrencyISOCode)))
        setPlatformText(p, UNUM_CURRENCY_CODE, f->isoCode, status);
    // -1 marks a placement that was not set, and the locale's own affixes then stay.
    if (f->negativeCurrencyFormat >= 0)
        applyAffixes(f, numberFormatPatternFor(PatternKind::NegativeCurrency, f->negativeCurrencyFormat), symbolMode, status);
    if (f->positiveCurrencyFormat >= 0)
        applyAffixes(f, numberFormatPatternFor(PatternKind::PositiveCurrency, f->positiveCurrencyFormat), symbolMode, status);
    // Remembers which text the affixes now contain. formatWith compares it with the mode asked for
    // and comes back here only when they differ.
    f->platform->symbolMode = symbolMode;
    LocaleStatus s = status::kNoError;
    const std::u16string shown = symbolText(f, symbolMode == nf::kShowISOCode ? nf::kCurrencyISOCode : nf::kCurrencySymbol, &s);
    mergeLocaleStatus(status, s);
    // If the text could not be read, the platform keeps its present symbol rather than getting an
    // empty one.
    if (s <= 0)
        setPlatformSymbol(p, UNUM_CURRENCY_SYMBOL, shown, status);
    if (isSet(f, symbolBit(nf::kCurrencyDecimalSeparator)))
        setPlatformSymbol(p, UNUM_MONETARY_SEPARATOR_SYMBOL, f->currencyDecimalSeparator, status);
    if (isSet(f, symbolBit(nf::kCurrencyGroupingSeparator)))
        setPlatformSymbol(p, UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL, f->currencyGroupingSeparator, status);
    // Runs after the currency code is set, because a new code can change the fraction digits and
    // the rounding in ICU. These settings and the rounding reset below must have the last word.
    applyCommonSettings(f, status);
    unum_setDoubleAttribute(p, UNUM_ROUNDING_INCREMENT, 0);
}

void applySettings(LocaleNumberFormat* f, LocaleStatus* status)
{
    if (f->kind == nf::kCurrencyKind) {
        // A settings change always leaves the formatter in ISO code mode, so the next formatting
        // with the symbol applies the currency settings once more.
        applyCurrencySettings(f, nf::kShowISOCode, status);
        return;
    }
    UNumberFormat* p = platformFormatter(f);
    // The mode does not matter here: no negative number row contains '$'.
    if (f->negativeNumberFormat >= 0)
        applyAffixes(f, numberFormatPatternFor(PatternKind::NegativeNumber, f->negativeNumberFormat), nf::kShowSymbol, status);
    if (isSet(f, symbolBit(nf::kDecimalSeparator)))
        setPlatformSymbol(p, UNUM_DECIMAL_SEPARATOR_SYMBOL, f->decimalSeparator, status);
    if (isSet(f, symbolBit(nf::kGroupingSeparator)))
        setPlatformSymbol(p, UNUM_GROUPING_SEPARATOR_SYMBOL, f->groupingSeparator, status);
    applyCommonSettings(f, status);
}

bool fixedPlacementLocale(const LocaleNumberFormat* f)
{
    if (!f->locales.actual)
        return false;
    // Compares whole names, so a locale counts only if its resolved name is exactly one of these.
    // A record without an actual locale is not restricted.
    for (const char* name : kFixedPlacementLocales)
        if (std::strcmp(f->locales.actual->name, name) == 0)
            return true;
    return false;
}

// Formatting by the platform formatter, then the substitution of digits
// relative to the platform's zero digit.
template <typename Formatting>
int32_t formatWith(LocaleNumberFormat* f, int32_t symbolMode, char16_t* destination, int32_t capacity,
                   LocaleStatus* status, Formatting formatting)
{
    if (enterLocaleCall(status))
        return 0;
    if (!f || (!destination && capacity > 0)) {
        *status = status::kIllegalArgument;
        return 0;
    }
    // The lasting formatter is changed in place for the mode asked for and stays that way.
    // Problems in doing so are ignored, and the formatting goes on with whatever was applied.
    if (f->kind == nf::kCurrencyKind && symbolMode != f->platform->symbolMode) {
        LocaleStatus ignored = status::kNoError;
        applyCurrencySettings(f, symbolMode, &ignored);
    }
    std::u16string text;
    if (!readPlatformText(&text, [&](char16_t* out, int32_t n, UErrorCode* error) {
            return formatting(platformFormatter(f), out, n, error);
        })) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    const int32_t length = int32_t(text.size());
    bool substitute = false;
    int32_t zero = 0;
    // Needed only when a digit type was set explicitly and differs from the locale's own zero
    // digit. If that digit cannot be read, the text stays as the platform made it.
    if (isSet(f, nf::kDigitsType)) {
        LocaleStatus s = status::kNoError;
        zero = platformAttribute(f, nf::kDigitsType, &s);
        substitute = s <= 0 && zero != f->digitsType;
    }
    // The size is an upper bound when digits are replaced, as one unit can grow into a surrogate
    // pair. For 5 units it answers 13: at most 10 units of text plus the 2 that the check below
    // asks for need 12.
    if (capacity == 0)
        return substitute ? 2 * length + 3 : length + 1;
    if (!substitute)
        return copyLocaleText16(text.data(), text.size(), destination, capacity, status);
    std::u16string substituted;
    substituted.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // With a platform zero of 0x30 and a digit type of 0x660, the unit 0x37 ('7') becomes
        // 0x667. Separators, signs and currency texts lie outside the ten digits and are copied.
        if (int32_t(unit) >= zero && int32_t(unit) <= zero + 9)
            appendCodePoint16(substituted, uint32_t(f->digitsType + (unit - zero)));
        else
            substituted += unit;
    }
    // The substituted text keeps one unit to spare besides its terminator.
    if (int64_t(substituted.size()) + 2 > capacity) {
        destination[0] = 0;
        *status = status::kBufferOverflow;
        return 0;
    }
    std::memcpy(destination, substituted.c_str(), (substituted.size() + 1) * sizeof(char16_t));
    // Counts the terminator but not the spare unit, so the capacity needed is one more than the
    // answer.
    return int32_t(substituted.size()) + 1;
}

} // namespace

// Takes the first row of the kind with this value, so negative number placement 0 gives "(#)". A
// value of -1 finds no row of a real kind and ends in kNoPattern.
const NumberFormatPattern& numberFormatPatternFor(PatternKind kind, int32_t value)
{
    for (const NumberFormatPattern& row : kPatterns)
        if (row.kind == kind && row.value == value)
            return row;
    return kNoPattern;
}

// The way back from a layout to its placement. "(# )" and "( #)" give 0 just as "(#)" does, so
// applying a value read this way can drop the space.
const NumberFormatPattern& numberFormatPatternFor(const char* text)
{
    for (const NumberFormatPattern& row : kPatterns)
        if (std::strcmp(row.text, text) == 0)
            return row;
    return kNoPattern;
}

int32_t copyLocaleText16(const char16_t* text, size_t length, char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    // Five units of text answer 6 here, the terminator included. The buffer is not touched and may
    // be null.
    if (capacity == 0)
        return int32_t(length) + 1;
    // The sign is tested first, as a negative capacity turned into size_t would be huge and pass
    // the second test. A text of 5 units does not fit 5 units of buffer, because the terminator
    // needs the sixth.
    if (capacity < 0 || size_t(capacity) < length + 1) {
        if (capacity > 0 && buffer)
            buffer[0] = 0;
        *status = status::kBufferOverflow;
        return 0;
    }
    std::memcpy(buffer, text, length * sizeof(char16_t));
    buffer[length] = 0;
    return int32_t(length) + 1;
}

LocaleNumberFormat* LocaleNumberFormat::open(int32_t kind, const LocaleObject* requested, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (kind != nf::kNumberKind && kind != nf::kCurrencyKind) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    auto* format = static_cast<LocaleNumberFormat*>(localeAlloc(sizeof(LocaleNumberFormat)));
    auto* platform = static_cast<NumberFormatPlatform*>(localeAlloc(sizeof(NumberFormatPlatform)));
    // The two blocks are allocated together and checked once, so if either is missing both go back
    // before the return.
    if (!format || !platform) {
        localeFree(format);
        localeFree(platform);
        *status = status::kMemoryAllocation;
        return nullptr;
    }
    std::memset(static_cast<void*>(format), 0, sizeof(LocaleNumberFormat));
    new (format) LocaleNumberFormat {};
    // -1 means not chosen. The value 0 would not do, as it is a real placement, and applySettings
    // tests for -1 to leave the platform's affixes alone.
    format->fractionalDigits = -1;
    format->negativeNumberFormat = -1;
    format->negativeCurrencyFormat = -1;
    format->positiveCurrencyFormat = -1;
    format->kind = kind;
    // Linked to the record before anything else can fail, so that close finds and releases it on
    // the error paths below.
    format->platform = new (platform) NumberFormatPlatform {nullptr, nf::kShowSymbol};
    // The locales come before the formatter, because createNumberFormatter takes its identifier
    // from the actual one.
    if (!LocaleServiceLocales::init(&format->locales, requested, kNumberFormatKeyword, status)) {
        close(format);
        return nullptr;
    }
    LocaleStatus s = status::kNoError;
    platform->formatter = createNumberFormatter(format, styleOf(format), &s);
    mergeLocaleStatus(status, s);
    if (!platform->formatter) {
        close(format);
        return nullptr;
    }
    s = status::kNoError;
    applySettings(format, &s);
    mergeLocaleStatus(status, s);
    // Only an error gives the record up; a warning is passed on with a usable record.
    if (*status > 0) {
        close(format);
        return nullptr;
    }
    return format;
}

void LocaleNumberFormat::close(LocaleNumberFormat* format)
{
    if (!format)
        return;
    LocaleServiceLocales::clear(&format->locales);
    // Copes with a record that open did not finish, whose formatter can still be null. The
    // formatter is closed before the block that holds its pointer is freed.
    if (format->platform) {
        if (format->platform->formatter)
            unum_close(static_cast<UNumberFormat*>(format->platform->formatter));
        localeFree(format->platform);
    }
    localeFree(format);
}

int32_t LocaleNumberFormat::getAttribute(const LocaleNumberFormat* format, int32_t index, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return -1;
    if (!format || index < 0 || index >= nf::kAttributeCount) {
        *status = status::kIllegalArgument;
        return -1;
    }
    // An attribute set to the locale's own value still counts as explicit. For an unset one, 0 can
    // also come from a platform failure, so check the status rather than the result.
    if (isSet(format, index))
        return explicitAttribute(format, index);
    return platformAttribute(format, index, status);
}

void LocaleNumberFormat::setAttribute(LocaleNumberFormat* format, int32_t index, int32_t value, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return;
    if (!format || value < 0 || index < 0 || index >= nf::kAttributeCount) {
        *status = status::kIllegalArgument;
        return;
    }
    // Relies on the three placement attributes having the highest indices. The other attributes
    // can be set in these locales too.
    if (index >= nf::kNegativeNumberFormat && fixedPlacementLocale(format)) {
        *status = status::kUnsupported;
        return;
    }
    switch (index) {
    case nf::kFractionalDigits: format->fractionalDigits = value; break;
    case nf::kUseGrouping:
    case nf::kLeadingZero:
    case nf::kTrailingZeros: {
        if (value > 1) {
            *status = status::kInvalidAttrValue;
            return;
        }
        const int32_t bit = index == nf::kUseGrouping ? 1 : index == nf::kLeadingZero ? 2 : 4;
        // Clearing the switch still marks the attribute as explicit further down, so "off" is kept
        // apart from "not set".
        format->attributeFlags = value ? format->attributeFlags | bit : format->attributeFlags & ~bit;
        break;
    }
    case nf::kDigitsType:
        // Surrogates and the noncharacters 0xFFFE and 0xFFFF cannot be digits. A surrogate on its
        // own would also make ill-formed text when the digits are written.
        if (value > nf::kMaxDigitsType || value == 0xFFFE || value == 0xFFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            *status = status::kInvalidAttrValue;
            return;
        }
        format->digitsType = value;
        break;
    case nf::kNegativeNumberFormat:
    case nf::kNegativeCurrencyFormat:
    case nf::kPositiveCurrencyFormat: {
        // The highest value of each kind in kPatterns; a new row there with a higher value needs a
        // change here as well.
        const int32_t highest = index == nf::kNegativeNumberFormat ? 4 : index == nf::kNegativeCurrencyFormat ? 15 : 3;
        if (value > highest) {
            *status = status::kInvalidAttrValue;
            return;
        }
        int32_t& slot = index == nf::kNegativeNumberFormat       ? format->negativeNumberFormat
                        : index == nf::kNegativeCurrencyFormat ? format->negativeCurrencyFormat
                                                               : format->positiveCurrencyFormat;
        slot = value;
        break;
    }
    default: break;
    }
    // Reached only with a value that passed its checks, so a refused one changes neither the field
    // nor its bit. All settings are then applied again, since they affect each other: the minimum
    // fraction digits, for example, depend on two attributes.
    format->explicitSet |= 1 << index;
    applySettings(format, status);
}

int32_t LocaleNumberFormat::getSymbol(LocaleNumberFormat* format, int32_t index, char16_t* destination, int32_t capacity,
                                      LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || index < 0 || index >= nf::kSymbolCount || (!destination && capacity > 0)) {
        *status = status::kIllegalArgument;
        return 0;
    }
    const std::u16string text = symbolText(format, index, status);
    if (*status > 0) {
        // On an error the buffer becomes an empty text, so old contents are not taken for a
        // symbol.
        if (capacity > 0)
            destination[0] = 0;
        return 0;
    }
    return copyLocaleText16(text.data(), text.size(), destination, capacity, status);
}

void LocaleNumberFormat::setSymbol(LocaleNumberFormat* format, int32_t index, const char16_t* text, int32_t length,
                                   LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return;
    if (!format || !text || index < 0 || index >= nf::kSymbolCount) {
        *status = status::kIllegalArgument;
        return;
    }
    // The length is settled before the checks, so the limits apply to the text up to its first
    // NUL.
    const int32_t n = cutAtNul16(text, length);
    const SymbolSlot slot = symbolSlot(format, index);
    bool valid = n >= slot.minLength && n <= slot.maxLength;
    // ISO codes must be capitals: "EUR" is accepted and "eur" refused.
    if (valid && index == nf::kCurrencyISOCode)
        for (int32_t i = 0; i < n; ++i)
            valid = valid && text[i] >= u'A' && text[i] <= u'Z';
    if (!valid) {
        *status = status::kIllegalArgument;
        return;
    }
    std::memcpy(slot.text, text, size_t(n) * sizeof(char16_t));
    // The slot's greatest length leaves room for this terminator, which symbolText needs to read
    // the field back.
    slot.text[n] = 0;
    format->explicitSet |= 1 << symbolBit(index);
    applySettings(format, status);
}

int32_t LocaleNumberFormat::getGroupingPattern(LocaleNumberFormat* format, char16_t* destination, int32_t capacity,
                                               LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || (!destination && capacity > 0)) {
        *status = status::kIllegalArgument;
        return 0;
    }
    // Without an explicit pattern the text is built from the platform's group sizes, so it ends in
    // ";*".
    const std::u16string text = groupingPatternText(format, status);
    if (*status > 0) {
        if (capacity > 0)
            destination[0] = 0;
        return 0;
    }
    return copyLocaleText16(text.data(), text.size(), destination, capacity, status);
}

void LocaleNumberFormat::setGroupingPattern(LocaleNumberFormat* format, const char16_t* text, int32_t length,
                                            LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return;
    if (!format || !text) {
        *status = status::kIllegalArgument;
        return;
    }
    const int32_t n = cutAtNul16(text, length);
    // Accepts at most 9 units, so no more than 10 with the terminator are written to the field
    // below.
    if (!validGroupingPattern(text, n)) {
        *status = status::kIllegalArgument;
        return;
    }
    std::memcpy(format->groupingPattern, text, size_t(n) * sizeof(char16_t));
    format->groupingPattern[n] = 0;
    // From here on groupingPatternText answers the stored text, and the platform's sizes are no
    // longer read.
    format->explicitSet |= 1 << kGroupingPatternBit;
    applySettings(format, status);
}

int32_t LocaleNumberFormat::formatDouble(LocaleNumberFormat* format, double value, int32_t symbolMode,
                                         char16_t* destination, int32_t capacity, LocaleStatus* status)
{
    return formatWith(format, symbolMode, destination, capacity, status,
                      [value](UNumberFormat* p, char16_t* out, int32_t n, UErrorCode* error) {
                          return unum_formatDouble(p, value, out, n, nullptr, error);
                      });
}

int32_t LocaleNumberFormat::formatInteger(LocaleNumberFormat* format, int64_t value, int32_t symbolMode,
                                          char16_t* destination, int32_t capacity, LocaleStatus* status)
{
    return formatWith(format, symbolMode, destination, capacity, status,
                      [value](UNumberFormat* p, char16_t* out, int32_t n, UErrorCode* error) {
                          // The value stays a 64-bit integer on its way to ICU. As a double it
                          // could lose digits beyond 2^53: 9007199254740993 would become
                          // 9007199254740992.
                          return unum_formatInt64(p, value, out, n, nullptr, error);
                      });
}

LocaleObject* LocaleNumberFormat::getLocale(const LocaleNumberFormat* format, int32_t which, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (!format) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    return LocaleServiceLocales::getLocale(&format->locales, which, status);
}

} // namespace services::globalization
