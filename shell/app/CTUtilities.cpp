#include "shell/app/CTUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace shell {

bool isHighResSupported(const CTAppDescriptor& descriptor, const DeviceIdentity& device, float screenScale)
{
    bool high = descriptor.displayMode() == "high";
    std::optional<std::string> excluded = descriptor.displayModeExcludedDevices();
    if (excluded && screenScale > 1 && CTAppDescriptor::deviceListMatches(*excluded, device.machine))
        high = !high;
    return high;
}

float displayScale(const CTAppDescriptor& descriptor, const DeviceIdentity& device, float screenScale)
{
    return isHighResSupported(descriptor, device, screenScale) ? screenScale : 1.0f;
}

BatteryCapacity readBatteryCapacity(const std::string& powerSupplyRoot)
{
    std::vector<std::string> supplies;
    if (DIR* folder = opendir(powerSupplyRoot.c_str())) {
        while (dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                supplies.push_back(entry->d_name);
        closedir(folder);
    }
    // The first in name order, so the answer does not depend on the listing.
    std::sort(supplies.begin(), supplies.end());
    for (const std::string& supply : supplies) {
        std::string type;
        std::ifstream(powerSupplyRoot + "/" + supply + "/type") >> type;
        if (type != "Battery")
            continue;
        std::string text;
        std::ifstream(powerSupplyRoot + "/" + supply + "/capacity") >> text;
        char* end = nullptr;
        long percent = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || percent < 0 || percent > 100)
            return {};
        return BatteryCapacity { float(percent), 100.0f };
    }
    return {};
}

const char* stringForDeviceOrientation(int orientation)
{
    static const char* const kNames[] = {
        "UIDeviceOrientationUnknown", "UIDeviceOrientationPortrait", "UIDeviceOrientationPortraitUpsideDown",
        "UIDeviceOrientationLandscapeLeft", "UIDeviceOrientationLandscapeRight", "UIDeviceOrientationFaceUp",
        "UIDeviceOrientationFaceDown",
    };
    return orientation >= 0 && orientation <= 6 ? kNames[orientation] : "UIDeviceOrientation<?>";
}

const char* stringForInterfaceOrientation(int orientation)
{
    static const char* const kNames[] = {
        "UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
        "UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft",
    };
    return orientation >= 1 && orientation <= 4 ? kNames[orientation - 1] : "UIInterfaceOrientation<?>";
}

const char* stringForLocalizedId(int id)
{
    static const char* const kNames[] = {
#include "shell/app/MessageIdNames.inc"
    };
    static_assert(std::size(kNames) == 101);
    return id >= 1 && id <= 101 ? kNames[id - 1] : "IDS_<?>";
}

} // namespace shell
