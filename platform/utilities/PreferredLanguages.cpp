/*
 * Turns the environment's language entries into one normalised list, built once per process and
 * handed out as copies of a shared string.
 */
#include "platform/utilities/PreferredLanguages.h"

#include "platform/device/DeviceProfile.h"
#include "platform/utilities/LanguageTag.h"

#include <mutex>

namespace platform {

base::ZolvoString preferredLanguageList(const std::vector<std::string>& entries)
{
    base::ZolvoString list("");
    for (const std::string& entry : entries) {
        LanguageTag tag;
        if (!tag.parse(entry.c_str()))
            continue;
        // Testing the list, not the entry's index, keeps a skipped first entry from leaving a
        // leading separator.
        if (list.length() > 0)
            list.append(";");
        base::ZolvoString formatted;
        formatLanguageTag(formatted, tag, "-");
        list.append(formatted.c_str());
    }
    if (list.length() == 0)
        list = "en";
    return list;
}

void PlatformGetPreferredLanguages(base::ZolvoString& out)
{
    // The environment does not change under a running process.
    static std::once_flag once;
    // Written inside call_once alone, so the read below needs no lock.
    static std::string cached;
    std::call_once(once, [] {
        cached = preferredLanguageList(DeviceProfile::fromEnvironment().languages).c_str();
    });
    out = cached.c_str();
}

} // namespace platform
