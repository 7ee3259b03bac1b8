#pragma once
// Comparing strings and mapping letter case by the rules of a locale.
//
// A collation record keeps the attribute flags a script Collator sets, the
// platform compare options they make (recomputed after every change) and
// an open platform collator for its actual locale, with those options
// applied. Both records resolve their locale with the keyword "collation";
// for the user's current locale the actual record has no platform locale
// and comparing and case mapping follow the root rules.
//
// The platform's compare options map to collator attributes by one table
// (icuAttributesFor): ignoring diacritics compares at the primary strength,
// ignoring case or width at the secondary one (width differences, like
// case, are tertiary), and the case level keeps case apart where it is not
// ignored; numeric comparison is the numeric collation attribute. Ignoring
// symbols and kana type has no platform option: setting either reports
// kUnsupported (the flag is still kept).

#include "services/globalization/LocaleResolution.h"

#include <cstdint>

struct UCollator;

namespace services::globalization {

// The attribute flags of a collation record.
namespace collation {
constexpr int32_t kIgnoreCase = 1;
constexpr int32_t kIgnoreSymbols = 2;
constexpr int32_t kIgnoreKanaType = 4;
constexpr int32_t kIgnoreDiacritics = 8;
constexpr int32_t kIgnoreCharacterWidth = 16;
constexpr int32_t kNumericComparison = 32;
constexpr int32_t kSortingMode = 0;
constexpr int32_t kMatchingMode = 1;
} // namespace collation

// The platform's compare options.
namespace compareoptions {
constexpr int32_t kCaseInsensitive = 0x1;
constexpr int32_t kLocalized = 0x20;
constexpr int32_t kNumerically = 0x40;
constexpr int32_t kDiacriticInsensitive = 0x80;
constexpr int32_t kWidthInsensitive = 0x100;
} // namespace compareoptions

// Always kLocalized, plus the options of flags 1, 32, 8 and 16.
int32_t compareOptionsFor(int32_t flags);

// The collator attributes of a set of compare options.
struct IcuCollationAttributes {
    int32_t strength;   // a UColAttributeValue: UCOL_PRIMARY, UCOL_SECONDARY or UCOL_TERTIARY
    bool caseLevel;
    bool numeric;
};
IcuCollationAttributes icuAttributesFor(int32_t compareOptions);

struct LocaleCollator {
    int32_t flags;
    LocaleServiceLocales locales;
    // Separately allocated, as the options word the platform reads.
    int32_t* compareOptions;
    UCollator* platformCollator;

    // With no flags set; null on failure, with everything released.
    static LocaleCollator* open(const LocaleObject* requested, LocaleStatus* status);
    static void close(LocaleCollator* collator);
    // 'flag' one of the six, else kIllegalArgument and nothing changes.
    static void setAttribute(LocaleCollator* collator, int32_t flag, bool on, LocaleStatus* status);
    static int32_t getAttribute(const LocaleCollator* collator, int32_t flag, LocaleStatus* status);
    // Matching sets flags 1, 2, 4, 8 and 16 and clears 32; sorting clears all.
    static void setMode(LocaleCollator* collator, int32_t mode, LocaleStatus* status);
    static bool equals(const LocaleCollator* collator, const char16_t* a, int32_t lengthA, const char16_t* b,
                       int32_t lengthB, LocaleStatus* status);
    static LocaleObject* getLocale(const LocaleCollator* collator, int32_t which, LocaleStatus* status);
};

// -1, 0 or 1. Each text ends at its length or at a NUL unit before it (a
// length of -1: at the first NUL); an empty text is smaller than any other.
int32_t localeCompareStrings(const LocaleCollator* collator, const char16_t* a, int32_t lengthA, const char16_t* b,
                             int32_t lengthB, LocaleStatus* status);

struct LocaleCaseMapper {
    LocaleServiceLocales locales;

    static LocaleCaseMapper* open(const LocaleObject* requested, LocaleStatus* status);
    static void close(LocaleCaseMapper* mapper);
    static LocaleObject* getLocale(const LocaleCaseMapper* mapper, int32_t which, LocaleStatus* status);
};

// The source (ending at its length or a NUL before it) mapped to upper or
// lower case under the mapper's actual locale into 'destination' of
// 'capacity' units: the mapped length + 1, the text ending in a 0 unit.
// Capacity 0 answers the size needed; a smaller buffer gives
// kBufferOverflow and 0; -1 gives kNumberOverflow.
int32_t localeChangeCase(const LocaleCaseMapper* mapper, char16_t* destination, int32_t capacity,
                         const char16_t* source, int32_t sourceLength, LocaleStatus* status, bool toLower);

} // namespace services::globalization
