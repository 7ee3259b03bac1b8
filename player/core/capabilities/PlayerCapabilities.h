#pragma once
// The capability record the player fills for each capabilities query and for
// the server string, the device part of that string, and the members the
// query writes on the legacy capabilities object.

#include "platform/device/DeviceProfile.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <cstdint>
#include <string>

namespace coreplayer {

struct PlayerCapabilities {
    std::string version = "IOS 21,0,0,157";
    bool hasAudio = true;
    bool hasStreamingAudio = true;
    bool hasStreamingVideo = true;
    bool hasEmbeddedVideo = true;
    bool hasMP3 = true;
    bool hasAudioEncoder = true;
    bool hasVideoEncoder = true;
    bool hasAccessibility = false;
    bool hasPrinting = false;
    bool hasScreenPlayback = false;
    bool hasScreenBroadcast = false;
    bool isDebugger = false;
    std::string playerType = "Desktop";
    bool avHardwareDisable = false;
    bool localFileReadDisable = false;
    bool windowlessDisable = true;
    bool hasTLS = true;
    int32_t isEmbeddedInPaladin = 0;
    std::string maxLevelIDC = "5.1";
    int32_t screenDPI = 72;
};

// The device's own facts, as content of 'contentVersion' sees them.
struct DeviceCapabilities {
    DeviceCapabilities(const platform::DeviceProfile& profile, int32_t contentVersion);

    std::string manufacturer;
    int32_t screenResolutionX;
    int32_t screenResolutionY;
    std::string screenColor = "color";
    int32_t pixelAspectRatio = 1;
    std::string os;
    std::string cpuArchitecture;
    std::string language;
    bool hasIME = false;
    bool supports32BitProcesses = true;
    bool supports64BitProcesses = false;
    int32_t screenDPI;
    std::string languages;   // ';'-separated
};

// "A=t&SA=t&..." with the device part after the version.
std::string formatServerString(const PlayerCapabilities& record, const DeviceCapabilities& device);
// "&M=...&LS=..." with its blanks written %20.
std::string formatDeviceServerPart(const DeviceCapabilities& device);

// Writes the query's members on 'target': the record's (after
// "serverString") and then the device's, "languages" an array.
void fillCapabilities(LegacyObject* target, const std::string& serverString,
    const PlayerCapabilities& record, const DeviceCapabilities& device);

// The user agent of URL requests: the first language between "U; " and ")".
std::string defaultUserAgent(const std::string& firstLanguage);

} // namespace coreplayer
