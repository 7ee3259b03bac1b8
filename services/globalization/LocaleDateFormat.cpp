/*
 * Formats dates, lists month and weekday names and reports the first weekday and the pattern of a
 * locale through short-lived ICU formatters. A record holds only settings: two style codes, a
 * custom pattern and the resolved locales. open and setStyles store checked style codes, while
 * applyPattern stores a checked pattern and turns both styles custom. Operations that need the
 * platform go through createDateFormatter, which makes a formatter of those settings for a
 * DateFormatterHolder to close on return. Texts leave by copyLocaleText16, so a caller can ask for
 * the size with capacity 0 and then for the text.
 */
#include "services/globalization/LocaleDateFormat.h"

#include "services/globalization/LocaleText16.h"
#include "services/globalization/LocalePlatform.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace services::globalization {

namespace df = dateformat;

namespace {

// The pattern letters: the longest run allowed and the length a longer
// run is cut to.
struct PatternLetter {
    char letter;
    int32_t longest;
    int32_t cut;
};

// Only E and M are cut below their longest run: "EEEEE" stays, but "EEEEEE" becomes "EEEE". For
// the other letters both numbers agree, so "ddd" becomes "dd". An unquoted ASCII letter without a
// row, such as L, makes applyPattern refuse the pattern.
constexpr PatternLetter kPatternLetters[] = {
    {'E', 5, 4}, {'y', 5, 5}, {'M', 5, 4}, {'d', 2, 2}, {'G', 1, 1}, {'H', 2, 2}, {'h', 2, 2},
    {'K', 2, 2}, {'k', 2, 2}, {'m', 2, 2}, {'s', 2, 2}, {'a', 1, 1}, {'z', 4, 4}, {'Z', 4, 4},
    {'v', 4, 4}, {'Q', 4, 4}, {'D', 3, 3}, {'F', 1, 1}, {'w', 2, 2}, {'W', 1, 1}, {'S', 5, 5},
};

const PatternLetter* patternLetter(char16_t c)
{
    for (const PatternLetter& letter : kPatternLetters)
        if (char16_t(letter.letter) == c)
            return &letter;
    return nullptr;
}

// ICU reserves unquoted ASCII letters for pattern fields and takes other characters as literal
// text, so applyPattern looks up just these in the table.
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Relies on the codes 1 to 4 being contiguous. kCustom (0) falls below the range, which keeps open
// and setStyles from making a record custom without a pattern.
bool validStyle(int32_t code) { return code >= df::kLong && code <= df::kMedium; }

UDateFormatStyle platformStyle(int32_t code)
{
    switch (code) {
    case df::kLong: return UDAT_LONG;
    case df::kShort: return UDAT_SHORT;
    case df::kMedium: return UDAT_MEDIUM;
    default: return UDAT_NONE;
    }
}

// The default zone: the TZ variable's zone ID, else the host's.
std::u16string defaultZone()
{
    const char* tz = std::getenv("TZ");
    // A leading colon is dropped: ":Europe/Paris" names the zone "Europe/Paris". A TZ of ":" alone
    // counts as empty and falls through to the host's zone.
    if (tz && *tz == ':')
        ++tz;
    if (tz && *tz) {
        std::u16string zone;
        // Going through unsigned char keeps a byte above 127 from being sign-extended, which would
        // turn 0xE9 into the unit 0xFFE9.
        for (const char* c = tz; *c; ++c)
            zone += char16_t(static_cast<unsigned char>(*c));
        return zone;
    }
    char16_t buffer[128];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = ucal_getHostTimeZone(buffer, 128, &error);
    // ICU answers the full length even when the ID does not fit, so n must be checked against the
    // buffer before that many units are read from it.
    return U_FAILURE(error) || n <= 0 || n >= 128 ? std::u16string(u"UTC") : std::u16string(buffer, size_t(n));
}

// Closes the formatter when it goes out of scope, early error returns included. Keep it a local
// and do not copy it: a copy would close the same formatter again.
struct DateFormatterHolder {
    UDateFormat* formatter = nullptr;
    ~DateFormatterHolder()
    {
        if (formatter)
            udat_close(formatter);
    }
};

const char* actualIdentifier(const LocaleDateFormat* f)
{
    return platformLocaleIdentifier(f->locales.actual ? f->locales.actual->platformLocale : nullptr);
}

// A new platform formatter of the record's settings in 'zone' (null: the
// default zone).
UDateFormat* createDateFormatter(const LocaleDateFormat* f, const char16_t* zone, LocaleStatus* status)
{
    *status = status::kNoError;
    // 0 passes here, unlike in validStyle, since a record with a custom pattern carries kCustom.
    // The status has just been reset, so a warning set before this call is lost.
    if (f->dateStyle > df::kMedium || f->timeStyle > df::kMedium || f->dateStyle < 0 || f->timeStyle < 0) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    // Must live until udat_open has returned, because zoneId may point into it.
    const std::u16string fallbackZone = zone ? std::u16string() : defaultZone();
    const char16_t* zoneId = zone ? zone : fallbackZone.c_str();
    // The date style alone decides: applyPattern sets both codes to kCustom and validStyle bars it
    // elsewhere, so both are custom or neither is.
    const bool custom = f->dateStyle == df::kCustom;
    const UDateFormatStyle dateStyle = custom ? UDAT_DEFAULT : platformStyle(f->dateStyle);
    const UDateFormatStyle timeStyle = custom ? UDAT_DEFAULT : platformStyle(f->timeStyle);
    UErrorCode error = U_ZERO_ERROR;
    // ICU takes the time style before the date style. Both have the same type, so swapping them
    // would still compile and exchange the two parts.
    UDateFormat* formatter = udat_open(timeStyle, dateStyle, actualIdentifier(f), zoneId, -1, nullptr, 0, &error);
    if (U_FAILURE(error) || !formatter) {
        if (formatter)
            udat_close(formatter);
        *status = status::kPlatformAPIFailed;
        return nullptr;
    }
    // The default styles only serve to open the formatter; the stored pattern then replaces the
    // layout, while the symbols, calendar and zone stay those of the locale and zoneId.
    if (custom)
        udat_applyPattern(formatter, false, f->pattern, -1);
    else if (f->dateStyle == df::kNone && f->timeStyle == df::kNone)
        // Neither part: ICU would fall back to its own default pattern.
        udat_applyPattern(formatter, false, u"", 0);
    return formatter;
}

// The default stands for kNarrowStandaloneWeekdays: countNames and getName check the range of
// 'kind' first, so no other value arrives there.
UDateFormatSymbolType symbolType(int32_t kind)
{
    switch (kind) {
    case df::kMonths: return UDAT_MONTHS;
    case df::kStandaloneMonths: return UDAT_STANDALONE_MONTHS;
    case df::kShortMonths: return UDAT_SHORT_MONTHS;
    case df::kWeekdays: return UDAT_WEEKDAYS;
    case df::kShortWeekdays: return UDAT_SHORT_WEEKDAYS;
    default: return UDAT_STANDALONE_NARROW_WEEKDAYS;
    }
}

// The platform's weekday lists have an empty entry before Sunday.
bool isWeekdayKind(int32_t kind) { return kind >= df::kWeekdays && kind <= df::kNarrowStandaloneWeekdays; }

} // namespace

LocaleDateFormat* LocaleDateFormat::open(int32_t dateStyle, int32_t timeStyle, const LocaleObject* requested,
                                         LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (!validStyle(dateStyle) || !validStyle(timeStyle)) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    auto* format = static_cast<LocaleDateFormat*>(localeAlloc(sizeof(LocaleDateFormat)));
    if (!format) {
        *status = status::kMemoryAllocation;
        return nullptr;
    }
    // The allocation is raw storage, so the record is constructed in place. The empty braces also
    // zero both pattern arrays, which makes them empty texts.
    new (format) LocaleDateFormat {};
    format->dateStyle = dateStyle;
    format->timeStyle = timeStyle;
    if (!LocaleServiceLocales::init(&format->locales, requested, kCalendarKeyword, status)) {
        close(format);
        return nullptr;
    }
    return format;
}

void LocaleDateFormat::close(LocaleDateFormat* format)
{
    if (!format)
        return;
    LocaleServiceLocales::clear(&format->locales);
    localeFree(format);
}

void LocaleDateFormat::setStyles(LocaleDateFormat* format, int32_t dateStyle, int32_t timeStyle, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return;
    if (!format || !validStyle(dateStyle) || !validStyle(timeStyle)) {
        *status = status::kIllegalArgument;
        return;
    }
    format->dateStyle = dateStyle;
    format->timeStyle = timeStyle;
    // A 0 in the first unit is enough: getPattern and createDateFormatter stop at the first 0, so
    // the old units after it do not count.
    format->pattern[0] = 0;
    format->convertedPattern[0] = 0;
}

int32_t LocaleDateFormat::getAttribute(LocaleDateFormat* format, int32_t which, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return -1;
    if (!format) {
        *status = status::kIllegalArgument;
        return -1;
    }
    // -1 can only mean an error, as styles lie in 0 to 4 and weekdays in 0 to 6. After
    // applyPattern both styles read 0.
    switch (which) {
    case df::kFirstWeekdayAttribute: return getFirstWeekday(format, status);
    case df::kDateStyleAttribute: return format->dateStyle;
    case df::kTimeStyleAttribute: return format->timeStyle;
    default: *status = status::kIllegalArgument; return -1;
    }
}

int32_t LocaleDateFormat::format(LocaleDateFormat* format, const DateFields& fields, char16_t* destination,
                                 int32_t capacity, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || (!destination && capacity > 0)) {
        *status = status::kIllegalArgument;
        return 0;
    }
    // The accepted years lie after 1582, when ICU's Gregorian calendar switches from Julian dates
    // by default, so the Gregorian leap year rule holds for the whole range.
    if (fields.year < df::kMinYear || fields.year > df::kMaxYear) {
        *status = status::kIllegalArgument;
        if (capacity > 0)
            destination[0] = 0;
        return 0;
    }
    // The same zone reads the fields and writes the text. Two different zones would shift the
    // written time by the difference between them.
    const std::u16string zone = fields.utc ? std::u16string(u"UTC") : defaultZone();
    // The absolute time of the Gregorian fields in the zone, in whole seconds.
    UErrorCode error = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(zone.c_str(), -1, "", UCAL_GREGORIAN, &error);
    if (U_FAILURE(error) || !calendar) {
        if (calendar)
            ucal_close(calendar);
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    // A new calendar stands at the current time and ucal_setDateTime does not touch the
    // milliseconds. Without the clearing they would keep a chance value instead of 0.
    ucal_clear(calendar);
    // ICU counts months from 0, so January goes in as 0 and December as 11. ICU calls do nothing
    // once 'error' holds a failure, so one check after the calendar is closed covers both steps.
    ucal_setDateTime(calendar, fields.year, fields.month - 1, fields.day, fields.hour, fields.minute, fields.second, &error);
    const UDate when = ucal_getMillis(calendar, &error);
    ucal_close(calendar);
    if (U_FAILURE(error)) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    DateFormatterHolder holder {createDateFormatter(format, zone.c_str(), status)};
    if (!holder.formatter)
        return 0;
    std::u16string text;
    if (!readPlatformText(&text, [&](char16_t* out, int32_t n, UErrorCode* e) {
            return udat_format(holder.formatter, when, out, n, nullptr, e);
        })) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    return copyLocaleText16(text.data(), text.size(), destination, capacity, status);
}

int32_t LocaleDateFormat::countNames(LocaleDateFormat* format, int32_t kind, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || kind < df::kMonths || kind > df::kNarrowStandaloneWeekdays) {
        *status = status::kIllegalArgument;
        return 0;
    }
    // Names do not depend on the zone, so a fixed one spares reading TZ or asking the host.
    DateFormatterHolder holder {createDateFormatter(format, u"UTC", status)};
    if (!holder.formatter)
        return 0;
    const int32_t count = udat_countSymbols(holder.formatter, symbolType(kind));
    if (count <= 0) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    // ICU's 8 weekday entries count as 7 names.
    return isWeekdayKind(kind) ? count - 1 : count;
}

int32_t LocaleDateFormat::getName(LocaleDateFormat* format, int32_t kind, int32_t index, char16_t* destination,
                                  int32_t capacity, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || kind < df::kMonths || kind > df::kNarrowStandaloneWeekdays || (!destination && capacity > 0)) {
        *status = status::kIllegalArgument;
        return 0;
    }
    DateFormatterHolder holder {createDateFormatter(format, u"UTC", status)};
    if (!holder.formatter)
        return 0;
    const UDateFormatSymbolType type = symbolType(kind);
    const int32_t count = udat_countSymbols(holder.formatter, type);
    if (count <= 0) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    const int32_t first = isWeekdayKind(kind) ? 1 : 0;
    // Index 0 is Sunday, which is ICU's entry 1. With 8 entries index 6 reads entry 7, and index 7
    // is out of bounds.
    if (index < 0 || index + first >= count) {
        *status = status::kIndexOutOfBounds;
        return 0;
    }
    std::u16string name;
    if (!readPlatformText(&name, [&](char16_t* out, int32_t n, UErrorCode* e) {
            return udat_getSymbols(holder.formatter, type, index + first, out, n, e);
        })) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    return copyLocaleText16(name.data(), name.size(), destination, capacity, status);
}

int32_t LocaleDateFormat::getFirstWeekday(LocaleDateFormat* format, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return -1;
    if (!format) {
        *status = status::kIllegalArgument;
        return -1;
    }
    DateFormatterHolder holder {createDateFormatter(format, u"UTC", status)};
    if (!holder.formatter)
        return -1;
    const UCalendar* calendar = udat_getCalendar(holder.formatter);
    if (!calendar) {
        *status = status::kPlatformAPIFailed;
        return -1;
    }
    // ICU numbers the weekdays from 1 for Sunday, so Sunday gives 0 and Monday 1.
    return ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK) - 1;
}

int32_t LocaleDateFormat::getPattern(LocaleDateFormat* format, char16_t* destination, int32_t capacity,
                                     LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!format || (!destination && capacity > 0)) {
        *status = status::kIllegalArgument;
        return 0;
    }
    // A custom pattern is answered as stored, with its cuts and added quote, and without opening a
    // formatter.
    if (format->dateStyle == df::kCustom)
        return copyLocaleText16(format->pattern, size_t(cutAtNul16(format->pattern, -1)), destination, capacity, status);
    DateFormatterHolder holder {createDateFormatter(format, u"UTC", status)};
    if (!holder.formatter)
        return 0;
    std::u16string text;
    if (!readPlatformText(&text, [&](char16_t* out, int32_t n, UErrorCode* e) {
            return udat_toPattern(holder.formatter, false, out, n, e);
        })) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    return copyLocaleText16(text.data(), text.size(), destination, capacity, status);
}

void LocaleDateFormat::applyPattern(LocaleDateFormat* format, const char16_t* pattern, int32_t length,
                                    LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return;
    if (!format || !pattern) {
        *status = status::kIllegalArgument;
        return;
    }
    const int32_t n = length < 0 ? cutAtNul16(pattern, -1) : length;
    constexpr int32_t kLongest = int32_t(kPatternCapacity) - 1;
    if (n > kLongest) {
        *status = status::kPatternSyntaxError;
        return;
    }
    // The whole text is checked before anything is stored, so a refused pattern leaves the record
    // unchanged. A doubled quote, ICU's way to write a literal one, flips the flag twice and so
    // has no effect on it.
    bool quoted = false;
    for (int32_t i = 0; i < n; ++i) {
        if (pattern[i] == u'\'')
            quoted = !quoted;
        else if (!quoted && isAsciiLetter(pattern[i]) && !patternLetter(pattern[i])) {
            *status = status::kPatternSyntaxError;
            return;
        }
    }
    std::u16string text(pattern, size_t(n));
    // Runs longer than their letter allows are cut.
    quoted = false;
    for (size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        const PatternLetter* letter = quoted ? nullptr : patternLetter(c);
        if (!letter) {
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < text.size() && text[i + run] == c)
            ++run;
        // Six E exceed the 5 allowed: the two after the fourth are erased and 'run' becomes 4, so
        // 'i' moves on to just past what is left.
        if (run > size_t(letter->longest)) {
            text.erase(i + size_t(letter->cut), run - size_t(letter->cut));
            *status = status::kUsingFallbackWarning;
            run = size_t(letter->cut);
        }
        i += run;
    }
    // The closing quote takes one more unit, so 254 units is the longest text that can still get
    // it: 255 with the quote and 256 with the terminator.
    if (quoted) {
        if (text.size() >= size_t(kLongest)) {
            text.clear();
            *status = status::kBufferOverflow;
        } else {
            text += u'\'';
            *status = status::kUsingFallbackWarning;
        }
    }
    // The text has at most 255 units here, so with its terminator it fits the 256 of the field.
    std::memcpy(format->pattern, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    std::memcpy(format->convertedPattern, format->pattern, sizeof format->pattern);
    // Both codes change together; createDateFormatter and getPattern use the stored pattern only
    // while the date style is kCustom.
    format->dateStyle = df::kCustom;
    format->timeStyle = df::kCustom;
}

LocaleObject* LocaleDateFormat::getLocale(const LocaleDateFormat* format, int32_t which, LocaleStatus* status)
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
