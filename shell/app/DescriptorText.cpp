/*
 * Turns a descriptor into printable lines and a device profile into the identity a descriptor is
 * read for. Each line is a fixed label joined to one accessor's value, with the two text overloads
 * covering optional strings and flags. The extension list is formatted beforehand because it needs
 * a loop.
 */
#include "shell/app/DescriptorText.h"

#include "platform/device/DeviceProfile.h"

namespace shell {

namespace {

std::string text(const std::optional<std::string>& value)
{
    return value ? *value : "(none)";
}

// An integer passed here would convert to bool and print as "true" or "false", which is why the
// numeric accessors below go through std::to_string instead.
std::string text(bool value)
{
    return value ? "true" : "false";
}

} // namespace

DeviceIdentity standInDevice(bool pad) { return deviceIdentity(platform::DeviceProfile::standIn(pad)); }

// Only the machine and model are carried over; the machine is what isHighResSupported matches
// against the excluded-device list.
DeviceIdentity deviceIdentity(const platform::DeviceProfile& device) { return DeviceIdentity { device.machine, device.model }; }

std::vector<std::string> descriptorLines(const CTAppDescriptor& d)
{
    // An absent list stays "(none)", while a present but empty one prints "[]". Two names a and b
    // print "[a, b]", since the separator is left out at index 0.
    std::string extensions = "(none)";
    if (auto names = d.extensions()) {
        extensions = "[";
        for (size_t i = 0; i < names->size(); ++i)
            extensions += (i ? ", " : "") + (*names)[i];
        extensions += "]";
    }
    return {
        "initialWindowContent: " + d.initialWindowContent(),
        "initialWindowTitle: " + d.initialWindowTitle(),
        "version: " + d.version(),
        "namespaceURI: " + d.namespaceURI(),
        "appID: " + d.appID(),
        "renderMode: " + d.renderMode(),
        "forceRenderModeCPUDevices: " + text(d.forceRenderModeCPUDevices()),
        "softKeyboardBehavior: " + d.softKeyboardBehavior(),
        "debugHost: " + text(d.debugHost()),
        "displayMode: " + d.displayMode(),
        "displayModeExcludedDevices: " + text(d.displayModeExcludedDevices()),
        "incomingDebugPort: " + std::to_string(d.incomingDebugPort()),
        "initialWindowVisible: " + text(d.initialWindowVisible()),
        "autoOrients: " + text(d.autoOrients()),
        "wantsLandscape: " + text(d.wantsLandscape()),
        "wantsPortrait: " + text(d.wantsPortrait()),
        "hasDefaultOrientation: " + text(d.hasDefaultOrientation()),
        "wantsFullScreen: " + text(d.wantsFullScreen()),
        "resolveURLAgainstRootQVX: " + text(d.resolveURLAgainstRootQVX()),
        "maxQVXMajorVersion: " + std::to_string(d.maxQVXMajorVersion()),
        "wantsTextureUploadTracking: " + std::to_string(d.wantsTextureUploadTracking()),
        "isPadDevice: " + text(d.isPadDevice()),
        "debugMode: " + text(d.debugMode()),
        "enablePingback: " + text(d.enablePingback()),
        "pushNotificationEnabled: " + text(d.pushNotificationEnabled()),
        "extensions: " + extensions,
        "exitsOnSuspend: " + text(d.exitsOnSuspend()),
    };
}

} // namespace shell
