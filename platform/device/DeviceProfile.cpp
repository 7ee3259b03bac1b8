#include "platform/device/DeviceProfile.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

constexpr const char* kKnownLanguages[] = {"en", "ja", "fr", "de", "ko", "es", "it", "pt", "ru",
    "sv", "pl", "hu", "cs", "tr", "fi", "da", "no", "nl"};

std::string osText()
{
    utsname name {};
    if (uname(&name) != 0)
        return {};
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

// "en_GB.UTF-8@euro" → "en-GB".
std::string languageTag(std::string_view entry)
{
    entry = entry.substr(0, entry.find_first_of(".@"));
    std::string tag(entry);
    for (char& c : tag)
        if (c == '_')
            c = '-';
    return tag;
}

} // namespace

std::vector<std::string> DeviceProfile::parseLanguages(const std::string& value)
{
    std::vector<std::string> languages;
    std::string_view rest = value;
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string tag = languageTag(rest.substr(0, colon));
        if (!tag.empty() && tag != "C" && tag != "POSIX")
            languages.push_back(std::move(tag));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return languages;
}

DeviceProfile DeviceProfile::fromEnvironment()
{
    DeviceProfile profile;
    const char* language = std::getenv("LANGUAGE");
    if (!language || !*language)
        language = std::getenv("LANG");
    if (language)
        profile.languages = parseLanguages(language);
    profile.os = osText();
    profile.touchscreenKind = touchscreenKindFromEnvironment();
    return profile;
}

int32_t DeviceProfile::touchscreenKindFromEnvironment()
{
    const char* value = std::getenv("ZOLVO_TOUCHSCREEN");
    if (!value)
        return 0;
    int32_t kind = 0;
    auto [end, error] = std::from_chars(value, value + std::strlen(value), kind);
    return error == std::errc() && !*end ? kind : 0;
}

std::string DeviceProfile::languageList() const
{
    std::string list;
    for (const std::string& language : languages) {
        if (!list.empty())
            list += ';';
        list += language;
    }
    return list;
}

std::string DeviceProfile::languageCode() const
{
    if (languages.empty())
        return {};
    // The language and script subtags (a script subtag has four letters).
    std::string_view first = languages.front();
    size_t dash = first.find('-');
    if (dash != std::string_view::npos) {
        size_t end = first.find('-', dash + 1);
        size_t length = (end == std::string_view::npos ? first.size() : end) - dash - 1;
        first = first.substr(0, length == 4 ? dash + 5 : dash);
    }
    if (first == "zh-Hant")
        return "zh-TW";
    if (first == "zh-Hans")
        return "zh-CN";
    for (const char* known : kKnownLanguages)
        if (first == known)
            return known;
    return "xu";
}

} // namespace platform
