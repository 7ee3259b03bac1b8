#pragma once
// Formatting and parsing numbers and currency amounts by the rules of a
// locale.
//
// A number format record keeps the attributes and symbols a script set
// explicitly; everything else is the locale's default, read each time from
// a new platform formatter of the record's style (decimal for numbers,
// currency for currency amounts). After every change the record rewrites
// every setting of its own platform formatter (ICU's unum), which does the
// formatting. Sign and currency placement is one of 28 placement patterns
// (numberFormatPatterns); the shape rules (affixShape, numberShape) map
// affix text onto them, both to find the platform's defaults and to check
// the placement of a parsed currency amount.
//
// Parsing never uses the platform: the record's own parser reads folded
// code points (full-width and national digits, the minus and plus forms,
// the no-break spaces) with the record's separators and signs.
//
// UTF-16 texts copied into a caller's buffer of capacity n (in code units)
// follow the layer's rule: n == 0 answers the size needed, a buffer too
// small is emptied (n > 0) and gives kBufferOverflow, otherwise the text
// and its 0 unit are written and length + 1 is answered.

#include "services/globalization/LocaleResolution.h"
#include "services/globalization/LocaleText16.h"

#include <cstddef>
#include <cstdint>

namespace services::globalization {

namespace numberformat {
constexpr int32_t kNumberKind = 1;
constexpr int32_t kCurrencyKind = 2;

// Attribute indexes.
constexpr int32_t kFractionalDigits = 0;
constexpr int32_t kUseGrouping = 1;
constexpr int32_t kDigitsType = 2;
constexpr int32_t kLeadingZero = 3;
constexpr int32_t kTrailingZeros = 4;
constexpr int32_t kNegativeNumberFormat = 5;
constexpr int32_t kNegativeCurrencyFormat = 6;
constexpr int32_t kPositiveCurrencyFormat = 7;
constexpr int32_t kAttributeCount = 8;

// Symbol indexes.
constexpr int32_t kDecimalSeparator = 0;
constexpr int32_t kGroupingSeparator = 1;
constexpr int32_t kNegativeSymbol = 2;
constexpr int32_t kCurrencyISOCode = 3;
constexpr int32_t kCurrencySymbol = 4;
constexpr int32_t kCurrencyDecimalSeparator = 5;
constexpr int32_t kCurrencyGroupingSeparator = 6;
constexpr int32_t kSymbolCount = 7;

// Symbol modes of a currency record's platform formatter.
constexpr int32_t kShowSymbol = 0;
constexpr int32_t kShowISOCode = 1;

// Parse modes.
constexpr int32_t kWholeNumber = 0;
constexpr int32_t kFindNumber = 1;
constexpr int32_t kCurrencyAmount = 2;

// The highest digits type: its nine digits after it are still code points.
constexpr int32_t kMaxDigitsType = 0x10FFF6;
} // namespace numberformat

// The kinds of the placement patterns (0: no row).
enum class PatternKind : int32_t { None = 0, NegativeCurrency = 1, PositiveCurrency = 2, PlainNumber = 3, NegativeNumber = 4 };

// A placement pattern: "$" the currency symbol or code, "-" the negative
// symbol, "#" the number, " " a space.
struct NumberFormatPattern {
    const char* text;
    PatternKind kind;
    int32_t value;
    int32_t mask;
};

// The first row of that kind and value, or of that exact text; a miss is
// the empty row (text "", kind None, value -1, mask 0).
const NumberFormatPattern& numberFormatPatternFor(PatternKind kind, int32_t value);
const NumberFormatPattern& numberFormatPatternFor(const char* text);

// The platform formatter and the symbol mode it is set up for.
struct NumberFormatPlatform {
    void* formatter;   // a UNumberFormat*
    int32_t symbolMode;
};

struct LocaleNumberFormat {
    static constexpr size_t kSeparatorCapacity = 8;
    static constexpr size_t kCurrencySymbolCapacity = 128;
    static constexpr size_t kGroupingPatternCapacity = 64;

    // Bit 0 use grouping, bit 1 leading zero, bit 2 trailing zeros.
    int32_t attributeFlags;
    // Bit i: attribute i; bit 8 + i: symbol i; bit 15: the grouping pattern.
    int32_t explicitSet;
    int32_t fractionalDigits;
    int32_t digitsType;
    int32_t negativeNumberFormat;
    int32_t negativeCurrencyFormat;
    int32_t positiveCurrencyFormat;
    LocaleServiceLocales locales;
    int32_t kind;
    NumberFormatPlatform* platform;
    char16_t decimalSeparator[kSeparatorCapacity];
    char16_t groupingSeparator[kSeparatorCapacity];
    char16_t currencyDecimalSeparator[kSeparatorCapacity];
    char16_t currencyGroupingSeparator[kSeparatorCapacity];
    char16_t currencySymbol[kCurrencySymbolCapacity];
    char16_t isoCode[kSeparatorCapacity];
    char16_t negativeSymbol[kSeparatorCapacity];
    char16_t groupingPattern[kGroupingPatternCapacity];

    // Kind 1 or 2 (else kIllegalArgument); the locale resolved with
    // "numberformat", the platform formatter made and set up. Statuses
    // merge, so a locale warning survives; null on an error.
    static LocaleNumberFormat* open(int32_t kind, const LocaleObject* requested, LocaleStatus* status);
    static void close(LocaleNumberFormat* format);

    // The explicit value, else the platform default; -1 and
    // kIllegalArgument for an index outside 0-7.
    static int32_t getAttribute(const LocaleNumberFormat* format, int32_t index, LocaleStatus* status);
    // Stores the value and re-applies every setting (its status is the
    // result). kIllegalArgument for a negative value or an unknown index,
    // kUnsupported for a placement attribute (5-7) of the locales that
    // refuse them, kInvalidAttrValue outside the attribute's range.
    static void setAttribute(LocaleNumberFormat* format, int32_t index, int32_t value, LocaleStatus* status);

    static int32_t getSymbol(LocaleNumberFormat* format, int32_t index, char16_t* destination, int32_t capacity,
                             LocaleStatus* status);
    // 'length' -1: up to the first 0 unit; the text is cut at a 0 unit
    // within the length. kIllegalArgument for a null text or one breaking
    // the symbol's rule; nothing changes then.
    static void setSymbol(LocaleNumberFormat* format, int32_t index, const char16_t* text, int32_t length,
                          LocaleStatus* status);
    static int32_t getGroupingPattern(LocaleNumberFormat* format, char16_t* destination, int32_t capacity,
                                      LocaleStatus* status);
    static void setGroupingPattern(LocaleNumberFormat* format, const char16_t* text, int32_t length, LocaleStatus* status);

    // The text of the value; symbolMode chooses the currency symbol or
    // the ISO code for a currency record. Capacity 0 answers the size
    // needed (twice the length + 3 when digits are substituted).
    static int32_t formatDouble(LocaleNumberFormat* format, double value, int32_t symbolMode, char16_t* destination,
                                int32_t capacity, LocaleStatus* status);
    static int32_t formatInteger(LocaleNumberFormat* format, int64_t value, int32_t symbolMode, char16_t* destination,
                                 int32_t capacity, LocaleStatus* status);

    // The number in 'text' by 'mode' (numberformat::kWholeNumber, ...).
    // In: *start (null: 0) and *lengthEnd (-1: up to the first 0 unit).
    // Out: the start and end index of the number found, in code units.
    // kParseError and 0 when nothing is found.
    static double parse(const LocaleNumberFormat* format, const char16_t* text, int32_t* start, int32_t* lengthEnd,
                        int32_t mode, LocaleStatus* status);
    // An amount whose sign and currency placement agree with the record's
    // placement patterns; its currency text goes to 'currency'.
    static double parseCurrency(const LocaleNumberFormat* format, const char16_t* text, int32_t length,
                                char16_t* currency, int32_t capacity, LocaleStatus* status);

    static LocaleObject* getLocale(const LocaleNumberFormat* format, int32_t which, LocaleStatus* status);
};

// The folded code point (single mappings, then ranges; others unchanged).
uint32_t foldChar(uint32_t codePoint);

// The value of the digit at 'text' as an ASCII digit, with the units it
// takes in *used; otherwise the folded code point and *used 0.
uint32_t readDigit(const LocaleNumberFormat* format, const char16_t* text, int32_t remaining, int32_t* used,
                   LocaleStatus* status);

// The shape of an affix (at most 7 characters of "()-$ " and a 0) into
// 'shape' of 'capacity' bytes; the positions of its last run ("$") in
// *runStart and *runEnd, -1 when it has none. Answers the shape's length.
int32_t affixShape(const char16_t* text, int32_t length, const char16_t* negativeSymbol, char* shape, int32_t capacity,
                   int32_t* runStart, int32_t* runEnd);
// The shape of the text before the number, "#", the shape after it (at
// most 64 characters and a 0) into 'shape' of 'capacity' bytes.
int32_t numberShape(const char16_t* negativeSymbol, const char16_t* text, int32_t length, int32_t numberStart,
                    int32_t numberEnd, char* shape, int32_t capacity);

} // namespace services::globalization
