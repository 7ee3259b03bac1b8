#pragma once
// What the locale layer asks of the platform, and the platform it asks.
//
// Linux's C library has no collation strengths, numeric collation or
// per-locale case mapping, so the platform's locale services are ICU's:
// a platform locale is an ICU locale identifier ("en_US",
// "de_DE@calendar=buddhist"), the available locales are ICU's, a calendar
// exists when ICU lists it for the locale's "calendar" keyword (ICU itself
// falls back to gregorian for any name), and the user's current locale is
// the device's first language ("en_US" when the device has none, as on a
// headless run).
//
// The platform is process-wide and injectable: a test installs one with a
// fixed list and a fixed current locale. Installing one empties the
// available-locale cache (LocaleResolution.h); it is not done while other
// threads use the layer.

#include <memory>
#include <string>
#include <vector>

namespace services::globalization {

// A platform locale: the ICU identifier, canonical. Made and released by
// the functions below (the layer's allocator); never shared between records.
struct PlatformLocale {
    static constexpr size_t kCapacity = 256;
    char identifier[kCapacity];
};

// The canonical ICU locale of 'identifier' ("en-US" gives "en_US"); null
// when ICU refuses it or no memory is left.
PlatformLocale* platformLocaleCreate(const char* identifier);
PlatformLocale* platformLocaleCopy(const PlatformLocale* locale);
// Null is ignored.
void platformLocaleRelease(PlatformLocale* locale);
// "" for null (ICU's root locale).
const char* platformLocaleIdentifier(const PlatformLocale* locale);

class LocalePlatform {
public:
    virtual ~LocalePlatform() = default;
    // The platform's locale identifiers in its own form and order ("en_US").
    virtual std::vector<std::string> availableLocaleIdentifiers() const = 0;
    // The user's current locale in the platform's form.
    virtual std::string currentLocaleIdentifier() const = 0;
    // Whether the platform has the calendar 'name' for 'locale'.
    virtual bool hasCalendar(const char* locale, const char* name) const;
};

// ICU's available locales; the current locale is given.
class IcuLocalePlatform final : public LocalePlatform {
public:
    explicit IcuLocalePlatform(std::string current) : m_current(std::move(current)) { }
    std::vector<std::string> availableLocaleIdentifiers() const override;
    std::string currentLocaleIdentifier() const override { return m_current; }

private:
    std::string m_current;
};

// A fixed list and current locale (the calendars are still ICU's).
class FixedLocalePlatform final : public LocalePlatform {
public:
    FixedLocalePlatform(std::vector<std::string> available, std::string current)
        : m_available(std::move(available)), m_current(std::move(current)) { }
    std::vector<std::string> availableLocaleIdentifiers() const override { return m_available; }
    std::string currentLocaleIdentifier() const override { return m_current; }

private:
    std::vector<std::string> m_available;
    std::string m_current;
};

// The platform identifier of a device language tag ("en-GB" gives "en_GB");
// "en_US" for none.
std::string currentLocaleFromLanguages(const std::vector<std::string>& languages);

// The installed platform: by default ICU's, whose current locale is the
// process's device language (the LANGUAGE or LANG profile).
std::shared_ptr<const LocalePlatform> localePlatform();
// Installs 'platform' (null: the default again) and empties the cache.
void setLocalePlatform(std::shared_ptr<const LocalePlatform> platform);

// Installs a platform for a scope, then the one before it.
class ScopedLocalePlatform {
public:
    explicit ScopedLocalePlatform(std::shared_ptr<const LocalePlatform> platform);
    ~ScopedLocalePlatform();
    ScopedLocalePlatform(const ScopedLocalePlatform&) = delete;
    ScopedLocalePlatform& operator=(const ScopedLocalePlatform&) = delete;

private:
    std::shared_ptr<const LocalePlatform> m_previous;
};

} // namespace services::globalization
