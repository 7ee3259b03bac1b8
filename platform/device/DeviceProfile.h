#pragma once
// What the player tells content about the device it runs on: the screen,
// its density, the preferred languages and the system's own name. Linux has
// no device record to ask, so the device is a stand-in phone (320x568
// points at scale 2, model "iPhone", machine "Linux1,1", system "iPhone OS"
// 9.3), or the pad (768x1024 points, model "iPad"); the process gives the
// languages, from LANGUAGE (':'-separated) or else LANG, and the
// touchscreen kind, from ZOLVO_TOUCHSCREEN. Headless runs and tests make a
// profile of their own.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DeviceProfile {
    // The device record.
    std::string model = "iPhone";
    std::string machine = "Linux1,1";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "9.3";
    bool pad = false;
    // The main screen: its bounds in points and its own scale.
    float boundsWidth = 320;
    float boundsHeight = 568;
    float screenScale = 2;
    // The status bar's height in points, at the top of the main screen; the
    // application's frame is the rest. The stand-in shows none (the lab runs
    // full screen, as its descriptor asks); a profile may set one.
    float statusBarHeight = 0;
    // The scale the shell draws at (1 unless the application asks for the
    // screen's resolution).
    float shellScale = 2;

    // What content is told, derived from the record by applyShellScale():
    // the screen in pixels at the shell's scale and its density.
    int32_t screenWidth = 640;
    int32_t screenHeight = 1136;
    int32_t screenDPI = 326;
    // Language tags, most preferred first ("en", "fr-CA", "zh-Hant").
    std::vector<std::string> languages;
    // System name, version and machine, joined by single blanks.
    std::string os = "iPhone OS 9.3 Linux1,1";
    std::string cpuArchitecture = "ARM";
    // 0 none, 1 finger, 2 stylus; other values name no known kind.
    int32_t touchscreenKind = 0;

    // The stand-in phone, or the pad, with this process's languages and
    // touchscreen kind.
    static DeviceProfile fromEnvironment(bool pad = false);
    // The stand-in device alone (no languages).
    static DeviceProfile standIn(bool pad);
    // Sets the shell's scale and what follows from it: the pixel size, the
    // density and the os text.
    void applyShellScale(float scale);
    // The leading number of systemVersion ("9.3" gives 9; 0 when none).
    int systemMajorVersion() const;

    // 163 (132 on a pad); 326 (264) from system 4 on when the shell's and
    // the screen's scales are both exactly 2; 401 from system 8 on at shell
    // scale 3.
    static int32_t densityRule(int systemMajorVersion, bool pad, float shellScale, float screenScale);
    // System name, version and machine, blank-separated, empty parts left
    // out; 'urlEncoded' escapes every byte but letters, digits, "-" and ".".
    static std::string osDescription(const std::string& systemName, const std::string& systemVersion,
        const std::string& machine, bool urlEncoded);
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
