/*
 * Turns identifiers into canonical ICU locales held in blocks of the layer's allocator, and keeps
 * the one platform object the process asks for locale lists, calendars and the current locale. An
 * installed platform wins; otherwise an ICU one is built on first use. Installing a platform also
 * empties the available-locale cache, because its records were built from the previous platform's
 * list. Both platform pointers sit behind one lock.
 */
#include "services/globalization/LocalePlatform.h"

#include "platform/device/DeviceProfile.h"
#include "services/globalization/LocaleObject.h"
#include "services/globalization/LocaleResolution.h"

#include <unicode/ucal.h>
#include <unicode/uenum.h>
#include <unicode/uloc.h>

#include <cstring>
#include <mutex>

namespace services::globalization {

namespace {

std::mutex s_platformLock;
// The installed platform; null: the default.
std::shared_ptr<const LocalePlatform> s_installed;
std::shared_ptr<const LocalePlatform> s_default;

// Answers the installed pointer as it is, null included: ScopedLocalePlatform must put back
// "nothing installed", not the default object that localePlatform() would answer.
std::shared_ptr<const LocalePlatform> installed()
{
    std::lock_guard hold(s_platformLock);
    return s_installed;
}

} // namespace

PlatformLocale* platformLocaleCreate(const char* identifier)
{
    if (!identifier)
        return nullptr;
    char canonical[PlatformLocale::kCapacity];
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = uloc_canonicalize(identifier, canonical, int32_t(sizeof canonical), &error);
    // ICU reports a text that exactly fills the buffer as a warning, not a failure, and then
    // writes no NUL. Testing for it caps an accepted identifier at 255 characters, so the copy of
    // length + 1 below stays within 256.
    if (U_FAILURE(error) || error == U_STRING_NOT_TERMINATED_WARNING || length >= int32_t(sizeof canonical))
        return nullptr;
    auto* locale = static_cast<PlatformLocale*>(localeAlloc(sizeof(PlatformLocale)));
    if (!locale)
        return nullptr;
    std::memcpy(locale->identifier, canonical, size_t(length) + 1);
    return locale;
}

PlatformLocale* platformLocaleCopy(const PlatformLocale* locale)
{
    if (!locale)
        return nullptr;
    auto* made = static_cast<PlatformLocale*>(localeAlloc(sizeof(PlatformLocale)));
    if (made)
        std::memcpy(made, locale, sizeof *made);
    return made;
}

void platformLocaleRelease(PlatformLocale* locale) { localeFree(locale); }

const char* platformLocaleIdentifier(const PlatformLocale* locale) { return locale ? locale->identifier : ""; }

bool LocalePlatform::hasCalendar(const char* locale, const char* name) const
{
    char canonical[PlatformLocale::kCapacity];
    UErrorCode error = U_ZERO_ERROR;
    uloc_canonicalize(locale ? locale : "", canonical, int32_t(sizeof canonical), &error);
    if (U_FAILURE(error) || error == U_STRING_NOT_TERMINATED_WARNING)
        return false;
    UEnumeration* calendars = ucal_getKeywordValuesForLocale("calendar", canonical, false, &error);
    if (U_FAILURE(error))
        return false;
    bool found = false;
    // The strings belong to the enumeration, so they are compared before uenum_close. The match is
    // exact, case included.
    for (const char* value; !found && (value = uenum_next(calendars, nullptr, &error)) && U_SUCCESS(error);)
        found = std::strcmp(value, name) == 0;
    uenum_close(calendars);
    return found;
}

std::vector<std::string> IcuLocalePlatform::availableLocaleIdentifiers() const
{
    std::vector<std::string> identifiers;
    const int32_t count = uloc_countAvailable();
    identifiers.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        if (const char* id = uloc_getAvailable(i))
            identifiers.emplace_back(id);
    return identifiers;
}

std::string currentLocaleFromLanguages(const std::vector<std::string>& languages)
{
    if (languages.empty() || languages.front().empty())
        return "en_US";
    std::string identifier = languages.front();
    for (char& c : identifier)
        if (c == '-')
            c = '_';
    return identifier;
}

std::shared_ptr<const LocalePlatform> localePlatform()
{
    std::lock_guard hold(s_platformLock);
    if (s_installed)
        return s_installed;
    // Built under the lock, so that racing first callers share one object and the device languages
    // are read once.
    if (!s_default)
        s_default = std::make_shared<IcuLocalePlatform>(
            currentLocaleFromLanguages(platform::DeviceProfile::fromEnvironment().languages));
    return s_default;
}

void setLocalePlatform(std::shared_ptr<const LocalePlatform> platform)
{
    {
        std::lock_guard hold(s_platformLock);
        s_installed = std::move(platform);
    }
    // Called after the inner scope has let go of s_platformLock: loadAvailableLocaleIds takes the
    // cache lock first and the platform lock second, so taking them here in the reverse order
    // could deadlock.
    releaseAvailableLocales();
}

ScopedLocalePlatform::ScopedLocalePlatform(std::shared_ptr<const LocalePlatform> platform) : m_previous(installed())
{
    setLocalePlatform(std::move(platform));
}

ScopedLocalePlatform::~ScopedLocalePlatform() { setLocalePlatform(std::move(m_previous)); }

} // namespace services::globalization
