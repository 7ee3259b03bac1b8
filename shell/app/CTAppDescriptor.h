#pragma once
// The application's configuration as the shell reads it: the bundle's
// Info.plist (XML, read once when the descriptor is loaded), each key
// converted by the property-list value rules below, and for an absent key
// the built-in default. The device lists of the render-mode rule match the
// stand-in device's machine string.
//
// Value rules: a boolean of a string is true when, after leading blanks, a
// sign and leading zeros, it starts with Y, y, T, t or a digit 1-9; of a
// number when it is not 0. An integer of a string is its leading decimal
// integer (0 when none), of a real its truncation, of a boolean 0 or 1;
// results are clamped to 32 bits. Arrays and dictionaries give false and 0.

#include "shell/app/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The descriptor namespace of version 2.7, the default of CTNamespaceURI.
constexpr const char* kDefaultNamespaceURI = "http://ns.mirel.com/qri/application/2.7";

struct DeviceIdentity {
    std::string machine;   // "Linux1,1"; empty when unknown (no list entry matches)
    std::string model;     // "iPhone" or "iPad"
};

// The descriptor's file in a bundle, and the application descriptor's.
inline constexpr const char* kInfoPlistName = "Info.plist";
inline constexpr const char* kApplicationXml = "META-INF/QRI/application.xml";

class CTAppDescriptor {
public:
    // The descriptor of the bundle at 'bundlePath' whose program is
    // 'executableName'. Without an Info.plist every key is absent. False
    // with 'error' for a plist that cannot be read (a folder, an unreadable
    // file) or does not parse.
    bool load(const std::string& bundlePath, const std::string& executableName, const DeviceIdentity& device,
        PropertyListError& error);
    // As load, from the text of an Info.plist.
    bool loadText(std::string_view text, const std::string& bundlePath, const std::string& executableName,
        const DeviceIdentity& device, PropertyListError& error);

    std::string initialWindowContent() const;
    std::string initialWindowTitle() const { return stringOr("CTInitialWindowTitle", "TestApp"); }
    std::string version() const { return stringOr("CFBundleShortVersionString", "1.0"); }
    std::string namespaceURI() const { return stringOr("CTNamespaceURI", kDefaultNamespaceURI); }
    std::string appID() const { return stringOr("CFBundleIdentifier", "com.mirel.qri.TestApp"); }
    bool wantsFullScreen() const { return boolOr("UIStatusBarHidden", true); }
    bool wantsLandscape() const { return aspectIs("landscape"); }
    bool wantsPortrait() const { return aspectIs("portrait"); }
    bool autoOrients() const { return boolOr("CTAutoOrients", false); }
    // "cpu" when the device is on CTForceRenderModeCPUDevices (unless the
    // mode is "cpu" already); decided on the first call.
    const std::string& renderMode() const;
    // The runner's choice (qrishell --render), in place of the descriptor's.
    void overrideRenderMode(std::string mode) { m_renderMode = std::move(mode); }
    std::optional<std::string> forceRenderModeCPUDevices() const { return stringIfPresent("CTForceRenderModeCPUDevices"); }
    std::string softKeyboardBehavior() const { return stringOr("CTSoftKeyboardBehavior", "pan"); }
    std::optional<std::string> debugHost() const { return stringIfPresent("DebugHost"); }
    bool debugMode() const { return boolOr("DebugMode", false); }
    bool enablePingback() const { return boolOr("EnablePingback", false); }
    bool pushNotificationEnabled() const { return boolOr("CTPushNotificationEnabled", false); }
    std::string displayMode() const { return stringOr("CTRequestedDisplayResolution", "standard"); }
    std::optional<std::string> displayModeExcludedDevices() const { return stringIfPresent("CTDisplayResolutionExcludedDevices"); }
    bool resolveURLAgainstRootQVX() const { return boolOr("CTResolveURLAgainstRootQVX", false); }
    int32_t maxQVXMajorVersion() const { return intOr("CTMaxQVXMajorVersion", 32); }
    int32_t wantsTextureUploadTracking() const { return boolOr("CTTextureUploadTracking", false) ? 1 : 0; }
    int32_t incomingDebugPort() const { return intOr("incomingDebugPort", -1); }
    bool exitsOnSuspend() const { return boolOr("UIApplicationExitsOnSuspend", false); }
    // Absent (no list) when the key is; string entries only.
    std::optional<std::vector<std::string>> extensions() const;
    // Extension entry points are looked up as "<id>_<name>".
    bool hidesExtensionSymbols() const { return boolOr("CTHideQneSymbols", false); }
    bool hasDefaultOrientation() const { return m_info.find("UIInterfaceOrientation") != nullptr; }
    std::optional<std::string> interfaceOrientation() const { return stringIfPresent("UIInterfaceOrientation"); }
    // A string key of the information dictionary (the launch image's keys).
    std::optional<std::string> infoString(const std::string& key) const { return stringIfPresent(key.c_str()); }
    bool isPadDevice() const { return m_device.model == "iPad"; }
    bool initialWindowVisible() const { return false; }

    // Whether the device list (entries split at blanks) names 'machine':
    // an entry with a comma names one model exactly, one without a family
    // by prefix. An empty machine matches nothing.
    static bool deviceListMatches(const std::string& list, const std::string& machine);
    static bool boolValue(const PropertyValue& value);
    static int32_t intValue(const PropertyValue& value);

private:
    std::string stringOr(const char* key, const char* fallback) const;
    std::optional<std::string> stringIfPresent(const char* key) const;
    bool boolOr(const char* key, bool fallback) const;
    int32_t intOr(const char* key, int32_t fallback) const;
    bool aspectIs(const char* word) const;

    PropertyValue m_info;
    std::string m_bundlePath;
    std::string m_executableName;
    DeviceIdentity m_device;
    mutable std::optional<std::string> m_renderMode;
};

} // namespace shell
