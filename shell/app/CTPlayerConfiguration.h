#pragma once
// How the player is configured on this device: the rendering engine the
// descriptor's render mode selects, the software renderer's fixed pixel
// format and quality, and two switches from the user defaults.
//
// User defaults live in the sandbox's Library/Preferences/defaults.plist,
// an XML property list holding one dictionary; booleans are read with the
// descriptor's value rules, and a missing or unreadable file reads as no
// defaults at all.

#include "shell/app/CTAppDescriptor.h"

#include <string>

namespace shell {

class UserDefaults {
public:
    // From <sandboxRoot>/Library/Preferences/defaults.plist.
    static UserDefaults load(const std::string& sandboxRoot);
    // False when absent.
    bool boolForKey(const char* key) const;

private:
    PropertyValue m_values;
};

class CTPlayerConfiguration {
public:
    static constexpr int32_t kSoftwareEngine = 1;
    static constexpr int32_t kGPUEngine = 3;
    static constexpr int32_t kDirectEngine = 4;

    CTPlayerConfiguration(const CTAppDescriptor& descriptor, UserDefaults defaults)
        : m_descriptor(descriptor)
        , m_defaults(std::move(defaults))
    {
    }

    // "direct" 4, "gpu" 3 (exact spelling), anything else 1.
    int32_t renderingEngineType() const;
    int32_t pixelFormat() const { return 2; }
    int32_t displayQuality() const { return 1; }
    bool isAccelerometerMuted() const { return m_defaults.boolForKey("ZPIsAccelerometerMuted"); }
    bool isCoreSurfaceEnabled() const { return m_defaults.boolForKey("ZPIsCoreSurfaceEnabled"); }
    bool textureUploadTracking() const { return m_descriptor.wantsTextureUploadTracking() != 0; }

private:
    const CTAppDescriptor& m_descriptor;
    UserDefaults m_defaults;
};

} // namespace shell
