#pragma once
// Formatting dates by the rules of a locale.
//
// A date format record keeps a date style and a time style, or a custom
// pattern (both style codes 0), for an actual locale resolved with the
// keyword "calendar" (so a "calendar" keyword of the request selects the
// platform's calendar). Every operation makes a new platform formatter
// (ICU's udat) from these settings and releases it afterwards.
//
// Date fields are Gregorian: year 1601-30827, month 1-12, day, hour,
// minute, second, read in UTC or in the default zone (the TZ variable's
// zone, else the host's). Names and the first weekday come from the
// formatter's symbols and calendar. UTF-16 texts follow the layer's
// copying rule (LocaleNumberFormat.h).

#include "services/globalization/LocaleResolution.h"

#include <cstddef>
#include <cstdint>

namespace services::globalization {

namespace dateformat {
// Style codes.
constexpr int32_t kCustom = 0;
constexpr int32_t kLong = 1;
constexpr int32_t kShort = 2;
constexpr int32_t kNone = 3;
constexpr int32_t kMedium = 4;

// Name lists.
constexpr int32_t kMonths = 1;
constexpr int32_t kStandaloneMonths = 2;
constexpr int32_t kShortMonths = 3;
constexpr int32_t kWeekdays = 4;
constexpr int32_t kShortWeekdays = 5;
constexpr int32_t kNarrowStandaloneWeekdays = 6;

// getAttribute's selectors.
constexpr int32_t kFirstWeekdayAttribute = 0;
constexpr int32_t kDateStyleAttribute = 1;
constexpr int32_t kTimeStyleAttribute = 2;

constexpr int32_t kMinYear = 1601;
constexpr int32_t kMaxYear = 30827;
} // namespace dateformat

struct DateFields {
    int32_t year;
    int32_t month;   // 1-12
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    bool utc;
};

struct LocaleDateFormat {
    static constexpr size_t kPatternCapacity = 256;

    LocaleServiceLocales locales;
    int32_t dateStyle;
    int32_t timeStyle;
    char16_t pattern[kPatternCapacity];
    char16_t convertedPattern[kPatternCapacity];

    // Both codes 1-4 (else kIllegalArgument): custom patterns come only by
    // applyPattern.
    static LocaleDateFormat* open(int32_t dateStyle, int32_t timeStyle, const LocaleObject* requested, LocaleStatus* status);
    static void close(LocaleDateFormat* format);
    // Codes 1-4, else kIllegalArgument and no change; empties the pattern.
    static void setStyles(LocaleDateFormat* format, int32_t dateStyle, int32_t timeStyle, LocaleStatus* status);
    static int32_t getAttribute(LocaleDateFormat* format, int32_t which, LocaleStatus* status);
    static int32_t format(LocaleDateFormat* format, const DateFields& fields, char16_t* destination, int32_t capacity,
                          LocaleStatus* status);
    static int32_t countNames(LocaleDateFormat* format, int32_t kind, LocaleStatus* status);
    static int32_t getName(LocaleDateFormat* format, int32_t kind, int32_t index, char16_t* destination, int32_t capacity,
                           LocaleStatus* status);
    // 0 for Sunday; -1 and kPlatformAPIFailed without a calendar.
    static int32_t getFirstWeekday(LocaleDateFormat* format, LocaleStatus* status);
    static int32_t getPattern(LocaleDateFormat* format, char16_t* destination, int32_t capacity, LocaleStatus* status);
    // Validates and stores a custom pattern ('length' -1: up to the first 0
    // unit): letter runs longer than allowed are cut and an open quote is
    // closed, both with kUsingFallbackWarning; a letter that is no pattern
    // letter, or more than 255 units, is kPatternSyntaxError and nothing
    // changes.
    static void applyPattern(LocaleDateFormat* format, const char16_t* pattern, int32_t length, LocaleStatus* status);
    static LocaleObject* getLocale(const LocaleDateFormat* format, int32_t which, LocaleStatus* status);
};

} // namespace services::globalization
