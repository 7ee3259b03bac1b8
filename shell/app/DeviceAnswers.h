#pragma once
// What the player reports about the stand-in device: the device record
// behind Capabilities, the screen DPI rule, the operating-system text, the
// content language code and the capabilities query string.

#include <cstdint>
#include <string>

namespace shell {

// 163 (132 on a pad); 326 (264) from system 4 on when the shell's and the
// screen's scales are both exactly 2; 401 from system 8 on at shell scale 3.
int32_t screenDPI(int systemMajorVersion, bool pad, float shellScale, float screenScale);

// System name, version and machine, blank-separated, empty parts left
// out; 'urlEncoded' escapes every byte but letters, digits, "-" and ".".
std::string osDescription(const std::string& systemName, const std::string& systemVersion, const std::string& machine,
    bool urlEncoded);

// From the first entry of a ";"-separated preferred-language list: its
// language (and "-" script), "zh-Hant" as "zh-TW", "zh-Hans" as "zh-CN",
// one of the eighteen listed languages as it is, anything else "xu".
std::string contentLanguageCode(const std::string& preferredLanguages);

struct DeviceDescription {
    std::string manufacturer;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    std::string screenColor = "color";
    int32_t pixelAspectRatio = 1;
    std::string os;
    std::string cpuArchitecture = "ARM";
    std::string language;
    bool hasIME = false;
    bool supports32BitProcesses = true;
    bool supports64BitProcesses = false;
    int32_t screenDPI = 0;
};

struct DeviceFacts {
    std::string systemName = "iPhone OS";
    std::string systemVersion = "9.3";
    std::string machine = "Linux1,1";
    bool pad = false;
    float shellScale = 2;
    float screenScale = 2;
    // The screen's bounds in points.
    float boundsWidth = 320;
    float boundsHeight = 568;
    std::string preferredLanguages = "en";
};

// For content version 'contentVersion' ("Mirel iOS" above 8).
DeviceDescription describeDevice(int contentVersion, const DeviceFacts& facts);

// "&M=...&R=WxH&COL=...&AR=...&OS=...&ARCH=...&L=...&IME=...&PR32=...&PR64=...&LS=<list>",
// every blank written "%20".
std::string capabilitiesQuery(int contentVersion, const DeviceFacts& facts);

} // namespace shell
