#include "platform/device/DeviceProfile.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

constexpr const char* kKnownLanguages[] = {"en", "ja", "fr", "de", "ko", "es", "it", "pt", "ru",
    "sv", "pl", "hu", "cs", "tr", "fi", "da", "no", "nl"};

// "en_GB.UTF-8@euro" → "en-GB".
std::string languageTag(std::string_view entry)
{
    // Cuts at whichever of "." and "@" comes first; with neither, find_first_of gives npos and the
    // whole entry stays.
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
        // Empty entries, as between two colons, are dropped too; the order is kept and duplicates
        // stay.
        if (!tag.empty() && tag != "C" && tag != "POSIX")
            languages.push_back(std::move(tag));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return languages;
}

DeviceProfile DeviceProfile::standIn(bool pad)
{
    DeviceProfile profile;
    if (pad) {
        profile.model = "iPad";
        profile.pad = true;
        profile.boundsWidth = 768;
        profile.boundsHeight = 1024;
    }
    profile.applyShellScale(profile.shellScale);
    return profile;
}

void DeviceProfile::applyShellScale(float scale)
{
    shellScale = scale;
    // The fraction is cut off, not rounded: 320 points at scale 2 give 640 pixels, 768 at 1.3 give
    // 998.
    screenWidth = int32_t(uint32_t(scale * boundsWidth));
    screenHeight = int32_t(uint32_t(scale * boundsHeight));
    screenDPI = densityRule(systemMajorVersion(), pad, shellScale, screenScale);
    os = osDescription(systemName, systemVersion, machine, false);
}

int DeviceProfile::systemMajorVersion() const
{
    // from_chars stops at the first non-digit and leaves this 0 when the text starts with none.
    int major = 0;
    std::from_chars(systemVersion.data(), systemVersion.data() + systemVersion.size(), major);
    return major;
}

int32_t DeviceProfile::densityRule(int systemMajorVersion, bool pad, float shellScale, float screenScale)
{
    int32_t dpi = pad ? 132 : 163;
    if (systemMajorVersion >= 4 && shellScale == 2 && screenScale == 2)
        dpi = pad ? 264 : 326;
    // Tested after the scale 2 rule and without regard to 'pad', so a pad at shell scale 3 also
    // gets 401.
    if (systemMajorVersion >= 8 && shellScale == 3)
        return 401;
    return dpi;
}

std::string DeviceProfile::osDescription(const std::string& systemName, const std::string& systemVersion,
    const std::string& machine, bool urlEncoded)
{
    std::string text;
    for (const std::string* part : { &systemName, &systemVersion, &machine }) {
        if (part->empty())
            continue;
        if (!text.empty())
            text += " ";
        text += *part;
    }
    if (!urlEncoded)
        return text;
    std::string encoded;
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up print as two hex digits and not as a sign-extended
        // number.
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '-'
            || c == '.') {
            encoded.push_back(c);
        } else {
            // Room for "%", two hex digits and the terminator; a blank becomes "%20".
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

DeviceProfile DeviceProfile::fromEnvironment(bool pad)
{
    DeviceProfile profile = standIn(pad);
    const char* language = std::getenv("LANGUAGE");
    // A LANGUAGE that is set but empty counts as unset.
    if (!language || !*language)
        language = std::getenv("LANG");
    if (language)
        profile.languages = parseLanguages(language);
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
    // The number must fill the whole value: "2" gives 2, "2x" gives 0, and so does a number too
    // large for 32 bits.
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
        // "zh-Hant-TW" has its dashes at 2 and 7, so the length is 4 and seven characters stay,
        // "zh-Hant"; in "en-GB" the length is 2 and only "en" stays.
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
