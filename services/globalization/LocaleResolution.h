#pragma once
// Matching a requested locale against the platform's locales.
//
// Every globalization object is made for a requested identifier and works
// with an actual locale: the available locale that scores best against the
// request (localeMatchScore), or the user's current locale when the request
// is "i-default" or empty, or when nothing of the request's language and
// script is available (kUsingDefaultWarning). Each service passes its
// keyword, which takes part in matching: "collation" (Collator,
// StringTools), "calendar", "numberformat", "userinterface" (the default of
// the preference ordering). For "collation" the current locale carries no
// platform locale: collation and case mapping for it are locale-neutral.
//
// The available locales are cached process-wide, loaded from the installed
// platform (LocalePlatform.h) on the first request, and immutable once
// loaded; callers receive copies. The cache is freed by the process
// globals' teardown (releaseAvailableLocales). Its records live in the C++
// heap, not the fixed allocator: a process may make and end several page
// heaps (tests, the tools) while the cache stays valid.

#include "services/globalization/LocaleObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace services::globalization {

constexpr const char* kCollationKeyword = "collation";
constexpr const char* kCalendarKeyword = "calendar";
constexpr const char* kNumberFormatKeyword = "numberformat";
constexpr const char* kUserInterfaceKeyword = "userinterface";

// Score levels.
constexpr uint32_t kScoreSameLanguage = 0x8100;
constexpr uint32_t kScoreSameScript = 0xC100;
// The least score of a usable match (language and script), the least
// without a fallback warning, and the highest pass of the ordering.
constexpr uint32_t kScoreUsable = 0xC000;
constexpr uint32_t kScoreExact = 0xE400;
constexpr uint32_t kScoreIdentical = 0xFE00;

// The cache's content: records made from the platform's identifiers (the
// names normalised, "en_US" read as "en-US"), each with its platform locale.
class AvailableLocales {
public:
    size_t count() const { return m_entries.size(); }
    const LocaleObject* at(size_t index) const { return &m_entries[index]->record; }

private:
    friend std::shared_ptr<const AvailableLocales> loadAvailableLocaleIds();
    struct Entry {
        LocaleObject record;
        PlatformLocale* platform;
        ~Entry();
    };
    std::vector<std::unique_ptr<Entry>> m_entries;
};

// The cache, loaded when empty. Holding the pointer keeps the entries.
std::shared_ptr<const AvailableLocales> loadAvailableLocaleIds();
// Frees the cache (the next request loads it again).
void releaseAvailableLocales();
// Whether the cache is loaded.
bool availableLocalesLoaded();

// The score of candidate 'b' for the request 'a' (0: other languages).
uint32_t localeMatchScore(const LocaleObject* a, const LocaleObject* b, const char* keyword, LocaleStatus* status);
// localeMatchScore of two identifiers (null reads "i-default"); 0xFE00 when both are null.
uint32_t localeIdMatchScore(const char* a, const char* b, const char* keyword, LocaleStatus* status);

// A new record of the user's current locale with its platform locale
// (none for the keyword "collation").
LocaleObject* createCurrentLocale(const char* keyword, LocaleStatus* status);
// The actual record for 'requested' (see above): a copy of the best
// available record (kUsingFallbackWarning below kScoreExact), or with
// keywords the best record's name followed by the request's keywords, a
// "calendar" value mapped to the platform's name or removed when the
// platform has no such calendar.
LocaleObject* createLocaleForId(const LocaleObject* requested, const char* keyword, LocaleStatus* status);

// The pair every service record holds: the actual locale and a copy of the
// request, both owned.
struct LocaleServiceLocales {
    LocaleObject* actual = nullptr;
    LocaleObject* requested = nullptr;

    static constexpr int32_t kActual = 0;
    static constexpr int32_t kActualAlso = 1;
    static constexpr int32_t kRequested = 2;

    // 'requested' may be null ("i-default"). True when both records exist;
    // on failure nothing is kept.
    static bool init(LocaleServiceLocales* pair, const LocaleObject* requested, const char* keyword, LocaleStatus* status);
    static void clear(LocaleServiceLocales* pair);
    // A new copy of the actual (0, 1) or requested (2) record.
    static LocaleObject* getLocale(const LocaleServiceLocales* pair, int32_t which, LocaleStatus* status);
};

// The available locales that a service of 'keyword' resolves to themselves.
class LocaleIdEnumerator {
public:
    static LocaleIdEnumerator* open(const char* keyword, LocaleStatus* status);
    static void close(LocaleIdEnumerator* enumerator);
    // True while a further entry exists; then false with kIndexOutOfBounds.
    static bool next(LocaleIdEnumerator* enumerator, LocaleStatus* status);
    // A new copy of the current entry; kIllegalArgument when there is none.
    static LocaleObject* current(const LocaleIdEnumerator* enumerator, LocaleStatus* status);

private:
    LocaleIdEnumerator(std::shared_ptr<const AvailableLocales> cache, const char* keyword)
        : m_cache(std::move(cache)), m_keyword(keyword) { }
    std::shared_ptr<const AvailableLocales> m_cache;
    const char* m_keyword;
    int64_t m_index = -1;
    const LocaleObject* m_current = nullptr;
};

// Reorders 'have' (identifiers, a null entry last) so that the entries that
// best serve 'want' (likewise) lead it, and answers how many do.
int32_t orderPreferredLocales(const char** want, const char** have, const char* keyword, LocaleStatus* status);

} // namespace services::globalization
