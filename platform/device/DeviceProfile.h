#pragma once
// What the player tells content about the device it runs on: the screen,
// its density, the preferred languages and the system's own name. Linux has
// no device record to ask, so the profile is read from the process: the
// languages from LANGUAGE (':'-separated) or else LANG, the os text from
// uname, the touchscreen kind from ZOLVO_TOUCHSCREEN. Headless runs and
// tests make a profile of their own.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DeviceProfile {
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;
    int32_t screenDPI = 72;
    // Language tags, most preferred first ("en", "fr-CA", "zh-Hant").
    std::vector<std::string> languages;
    // System name, release and machine, joined by single blanks.
    std::string os;
    std::string cpuArchitecture = "ARM";
    // 0 none, 1 finger, 2 stylus; other values name no known kind.
    int32_t touchscreenKind = 0;

    // The profile of this process's environment.
    static DeviceProfile fromEnvironment();
    // Languages of a LANGUAGE or LANG value: "en_GB.UTF-8:fr" gives en-GB and
    // fr; "C" and "POSIX" name no language.
    static std::vector<std::string> parseLanguages(const std::string& value);
    // ZOLVO_TOUCHSCREEN as a decimal integer; 0 when unset or not a number.
    static int32_t touchscreenKindFromEnvironment();

    // The languages ';'-separated, as the platform lists them.
    std::string languageList() const;
    // The first language reduced to the content's code: "zh-Hant" zh-TW,
    // "zh-Hans" zh-CN, a known language itself, any other "xu"; "" without
    // a language.
    std::string languageCode() const;
};

} // namespace platform
