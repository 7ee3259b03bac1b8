/*
 * Compares and case-maps UTF-16 text by locale on top of ICU. A collator keeps its settings as a
 * set of flags; a change to them is translated first into compare options and then into ICU
 * strength and attributes, which are applied to the open ICU collator. A case mapper holds only
 * its locales and passes the actual one to ICU on each call. Both records come from the layer's
 * own allocator, must be released with their own close, and report failures through the status
 * argument.
 */
#include "services/globalization/LocaleCollation.h"

#include "services/globalization/LocalePlatform.h"
#include "services/globalization/LocaleText16.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <new>

namespace services::globalization {

namespace {

// The flags that can be set or read; a bit outside this mask is refused.
constexpr int32_t kAllFlags = collation::kIgnoreCase | collation::kIgnoreSymbols | collation::kIgnoreKanaType
                              | collation::kIgnoreDiacritics | collation::kIgnoreCharacterWidth
                              | collation::kNumericComparison;

// Clearing the lowest set bit must leave nothing, which holds for one bit only: 4 & 3 is 0, while
// 6 & 5 is 4 and is refused. The test for a positive value keeps out 0, which would pass the other
// two.
bool isSingleFlag(int32_t flag) { return flag > 0 && (flag & (flag - 1)) == 0 && (flag & kAllFlags) == flag; }

// Recomputes everything from the flags and writes each attribute, on or off, so no setting from an
// earlier state lingers in the ICU collator. It must run after each change of the flags.
void applyOptions(LocaleCollator* collator)
{
    *collator->compareOptions = compareOptionsFor(collator->flags);
    const IcuCollationAttributes attributes = icuAttributesFor(*collator->compareOptions);
    UErrorCode error = U_ZERO_ERROR;
    ucol_setStrength(collator->platformCollator, UColAttributeValue(attributes.strength));
    ucol_setAttribute(collator->platformCollator, UCOL_CASE_LEVEL, attributes.caseLevel ? UCOL_ON : UCOL_OFF, &error);
    ucol_setAttribute(collator->platformCollator, UCOL_NUMERIC_COLLATION, attributes.numeric ? UCOL_ON : UCOL_OFF, &error);
    // Canonically equivalent texts compare equal, whatever their marks' order.
    ucol_setAttribute(collator->platformCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &error);
}

const char* actualIdentifier(const LocaleServiceLocales& locales)
{
    return platformLocaleIdentifier(locales.actual ? locales.actual->platformLocale : nullptr);
}

} // namespace

// Ignoring symbols and ignoring kana type have no option here, so those two flags do not affect
// the comparison. No flags at all still gives kLocalized.
int32_t compareOptionsFor(int32_t flags)
{
    int32_t options = compareoptions::kLocalized;
    if (flags & collation::kIgnoreCase)
        options |= compareoptions::kCaseInsensitive;
    if (flags & collation::kNumericComparison)
        options |= compareoptions::kNumerically;
    if (flags & collation::kIgnoreDiacritics)
        options |= compareoptions::kDiacriticInsensitive;
    if (flags & collation::kIgnoreCharacterWidth)
        options |= compareoptions::kWidthInsensitive;
    return options;
}

// Picks the strength from the widest difference to be ignored, so diacritics are tested first.
// Ignoring nothing stays tertiary. Ignoring width alone gives secondary with the case level, so
// "a" and "A" still differ. Ignoring case and diacritics gives primary without it, so "resume"
// equals "Résumé".
IcuCollationAttributes icuAttributesFor(int32_t compareOptions)
{
    const bool noCase = compareOptions & compareoptions::kCaseInsensitive;
    const bool noDiacritics = compareOptions & compareoptions::kDiacriticInsensitive;
    const bool noWidth = compareOptions & compareoptions::kWidthInsensitive;
    IcuCollationAttributes attributes {UCOL_TERTIARY, false, bool(compareOptions & compareoptions::kNumerically)};
    if (noDiacritics) {
        // Primary differences only: width goes with it; case only through the case level.
        attributes.strength = UCOL_PRIMARY;
        attributes.caseLevel = !noCase;
    } else if (noCase || noWidth) {
        // Secondary: case and width (tertiary differences) both go; the
        // case level keeps case when only width is ignored.
        attributes.strength = UCOL_SECONDARY;
        attributes.caseLevel = !noCase;
    }
    return attributes;
}

// Builds the record in stages and returns null with a status if one fails. The caller owns the
// result.
LocaleCollator* LocaleCollator::open(const LocaleObject* requested, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    auto* collator = static_cast<LocaleCollator*>(localeAlloc(sizeof(LocaleCollator)));
    auto* options = static_cast<int32_t*>(localeAlloc(sizeof(int32_t)));
    if (!collator || !options) {
        // One of the two may have been allocated, so both are handed back.
        localeFree(collator);
        localeFree(options);
        *status = status::kMemoryAllocation;
        return nullptr;
    }
    // From here on close can take the record apart at any stage: the locales are empty and the ICU
    // collator is null until they are filled in.
    new (collator) LocaleCollator {0, {}, options, nullptr};
    *options = compareOptionsFor(0);
    if (!LocaleServiceLocales::init(&collator->locales, requested, kCollationKeyword, status)) {
        close(collator);
        return nullptr;
    }
    UErrorCode error = U_ZERO_ERROR;
    collator->platformCollator = ucol_open(actualIdentifier(collator->locales), &error);
    if (U_FAILURE(error) || !collator->platformCollator) {
        // The status is written after the cleanup, so it is the last word on the failure.
        close(collator);
        *status = status::kPlatformAPIFailed;
        return nullptr;
    }
    // Puts the settings for no flags in place, so the collator starts from them and not from the
    // locale's own ICU defaults.
    applyOptions(collator);
    return collator;
}

// Accepts null and half-built records, which open relies on. The record's own block goes last,
// since the other pointers are read from it.
void LocaleCollator::close(LocaleCollator* collator)
{
    if (!collator)
        return;
    LocaleServiceLocales::clear(&collator->locales);
    if (collator->platformCollator)
        ucol_close(collator->platformCollator);
    localeFree(collator->compareOptions);
    localeFree(collator);
}

// Changes one flag and leaves the others alone. A value that combines several flags is refused.
void LocaleCollator::setAttribute(LocaleCollator* collator, int32_t flag, bool on, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return;
    if (!collator || !isSingleFlag(flag)) {
        *status = status::kIllegalArgument;
        return;
    }
    // Reported as unsupported, yet there is no return: the flag is still stored, and getAttribute
    // reads it back.
    if (flag == collation::kIgnoreSymbols || flag == collation::kIgnoreKanaType)
        *status = status::kUnsupported;
    collator->flags = on ? collator->flags | flag : collator->flags & ~flag;
    applyOptions(collator);
}

int32_t LocaleCollator::getAttribute(const LocaleCollator* collator, int32_t flag, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!collator || !isSingleFlag(flag)) {
        *status = status::kIllegalArgument;
        return 0;
    }
    return (collator->flags & flag) ? 1 : 0;
}

// Matching turns the five ignore flags on, and sorting turns them off. Numeric comparison goes off
// in both modes, so an earlier setting of it does not survive a change of mode.
void LocaleCollator::setMode(LocaleCollator* collator, int32_t mode, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return;
    if (!collator || (mode != collation::kSortingMode && mode != collation::kMatchingMode)) {
        *status = status::kIllegalArgument;
        return;
    }
    const bool matching = mode == collation::kMatchingMode;
    // The symbol and kana flags report kUnsupported on each call. The local status keeps that from
    // making a valid change of mode look like a failure.
    LocaleStatus ignored;
    for (int32_t flag : {collation::kIgnoreCase, collation::kIgnoreSymbols, collation::kIgnoreKanaType,
                         collation::kIgnoreDiacritics, collation::kIgnoreCharacterWidth})
        setAttribute(collator, flag, matching, &ignored);
    setAttribute(collator, collation::kNumericComparison, false, &ignored);
}

bool LocaleCollator::equals(const LocaleCollator* collator, const char16_t* a, int32_t lengthA, const char16_t* b,
                            int32_t lengthB, LocaleStatus* status)
{
    return localeCompareStrings(collator, a, lengthA, b, lengthB, status) == 0;
}

LocaleObject* LocaleCollator::getLocale(const LocaleCollator* collator, int32_t which, LocaleStatus* status)
{
    return LocaleServiceLocales::getLocale(collator ? &collator->locales : nullptr, which, status);
}

// 1. A null collator or text: kIllegalArgument and 0.
// 2. Each text ends at its first NUL unit.
// 3. An empty text is smaller than any other.
// 4. Otherwise the platform collator's order.
int32_t localeCompareStrings(const LocaleCollator* collator, const char16_t* a, int32_t lengthA, const char16_t* b,
                             int32_t lengthB, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!collator || !a || !b) {
        *status = status::kIllegalArgument;
        return 0;
    }
    lengthA = cutAtNul16(a, lengthA);
    lengthB = cutAtNul16(b, lengthB);
    // At least one length is 0 here, so equal lengths mean that both texts are empty. Otherwise
    // the text with units left is the greater: "" against "x" gives -1.
    if (!lengthA || !lengthB)
        return lengthA == lengthB ? 0 : lengthA ? 1 : -1;
    switch (ucol_strcoll(collator->platformCollator, a, lengthA, b, lengthB)) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

// Opens no ICU object, as the mapping functions take the locale's name directly. The locales are
// resolved with the collation keyword, as for a collator.
LocaleCaseMapper* LocaleCaseMapper::open(const LocaleObject* requested, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    auto* mapper = static_cast<LocaleCaseMapper*>(localeAlloc(sizeof(LocaleCaseMapper)));
    if (!mapper) {
        *status = status::kMemoryAllocation;
        return nullptr;
    }
    new (mapper) LocaleCaseMapper {};
    if (!LocaleServiceLocales::init(&mapper->locales, requested, kCollationKeyword, status)) {
        localeFree(mapper);
        return nullptr;
    }
    return mapper;
}

void LocaleCaseMapper::close(LocaleCaseMapper* mapper)
{
    if (!mapper)
        return;
    LocaleServiceLocales::clear(&mapper->locales);
    localeFree(mapper);
}

LocaleObject* LocaleCaseMapper::getLocale(const LocaleCaseMapper* mapper, int32_t which, LocaleStatus* status)
{
    return LocaleServiceLocales::getLocale(mapper ? &mapper->locales : nullptr, which, status);
}

// 1. Argument checks (a destination's first unit is cleared first).
// 2. The source ends at its first NUL; an empty one maps to "".
// 3. The mapped length L under the actual locale ("" for none: root rules).
// 4. Capacity 0: L + 1; too small: kBufferOverflow; else the L units and a 0.
int32_t localeChangeCase(const LocaleCaseMapper* mapper, char16_t* destination, int32_t capacity,
                         const char16_t* source, int32_t sourceLength, LocaleStatus* status, bool toLower)
{
    if (enterLocaleCall(status))
        return 0;
    // Has to come before the general check, which would report -1 as kIllegalArgument along with
    // the other negative capacities.
    if (capacity == -1) {
        *status = status::kNumberOverflow;
        return 0;
    }
    if ((!destination && capacity > 0) || capacity < 0 || !mapper || !source) {
        *status = status::kIllegalArgument;
        return 0;
    }
    // Cleared ahead of the work, so a later failure leaves an empty text and not the caller's old
    // content.
    if (capacity > 0)
        destination[0] = 0;
    sourceLength = cutAtNul16(source, sourceLength);
    // The size of the terminator alone. A destination with room already holds it from the step
    // above, and 0 would read as a failure.
    if (!sourceLength)
        return 1;
    const char* locale = actualIdentifier(mapper->locales);
    auto map = [&](char16_t* out, int32_t room, UErrorCode* error) {
        return toLower ? u_strToLower(out, room, source, sourceLength, locale, error)
                       : u_strToUpper(out, room, source, sourceLength, locale, error);
    };
    UErrorCode error = U_ZERO_ERROR;
    const int32_t mapped = map(nullptr, 0, &error);
    // With no room given, ICU reports an overflow and still returns the full length. That is the
    // expected outcome of this pass, so it is not a failure.
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) {
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    if (capacity == 0)
        return mapped + 1;
    // The terminator needs room too: a mapped length of 3 fits into 4 units, while a capacity of 3
    // is refused.
    if (capacity < mapped + 1) {
        *status = status::kBufferOverflow;
        return 0;
    }
    // Must be reset, because ICU functions do nothing when they are given an error code that
    // already holds a failure.
    error = U_ZERO_ERROR;
    map(destination, capacity, &error);
    if (U_FAILURE(error)) {
        destination[0] = 0;
        *status = status::kPlatformAPIFailed;
        return 0;
    }
    destination[mapped] = 0;
    return mapped + 1;
}

} // namespace services::globalization
