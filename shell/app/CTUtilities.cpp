/*
 * Answers the shell's small questions about display scale, battery, log names and identifiers,
 * keeping no state between calls. The scale and storage functions build on one another:
 * displayScale turns the yes or no of isHighResSupported into a factor, and deriveStorageName runs
 * the checks of storageNameSize before looking at its own length argument. Bad input gives a
 * fallback value, not an exception.
 */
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
    // The inversion works both ways. At scale 2, a listed device in "high" mode drops to 1.0,
    // while a listed device in another mode rises to 2.0. At scale 1 the list is not consulted.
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
        // An unreadable type file leaves the string empty, so that supply is passed over like a
        // mains adapter.
        if (type != "Battery")
            continue;
        std::string text;
        std::ifstream(powerSupplyRoot + "/" + supply + "/capacity") >> text;
        char* end = nullptr;
        long percent = std::strtol(text.c_str(), &end, 10);
        // The first battery settles the answer: if its capacity is unusable the result is 0 and 0,
        // and no later battery is tried. Testing *end rejects trailing characters such as "85%",
        // and a number too large for long is clamped by strtol and then fails the upper bound.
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
    // Values start at 1, hence the shift. The landscape names run opposite to the device table: 3
    // is LandscapeRight here but LandscapeLeft there.
    return orientation >= 1 && orientation <= 4 ? kNames[orientation - 1] : "UIInterfaceOrientation<?>";
}

const char* stringForLocalizedId(int id)
{
    static const char* const kNames[] = {
#include "shell/app/MessageIdNames.inc"
    };
    // Ties the included list to the bound in the next line; adding a name means changing both
    // numbers.
    static_assert(std::size(kNames) == 101);
    return id >= 1 && id <= 101 ? kNames[id - 1] : "IDS_<?>";
}

bool isValidApplicationId(const std::optional<std::string>& id)
{
    if (!id || id->empty() || id->size() > 212)
        return false;
    for (char c : *id) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

bool isValidPublisherId(const std::optional<std::string>& id)
{
    if (!id || id->empty())
        return true;
    // The length test must come first, because compare throws when its start position lies beyond
    // the end of the string. 40 digits and ".1" make 42.
    if (id->size() != 42 || id->compare(40, 2, ".1") != 0)
        return false;
    for (size_t i = 0; i < 40; ++i) {
        char c = (*id)[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

int32_t storageNameSize(const std::optional<std::string>& applicationId, const std::optional<std::string>& publisherId)
{
    if (!isValidApplicationId(applicationId))
        return -1;
    if (!isValidPublisherId(publisherId))
        return -2;
    return kStorageNameUnavailable;
}

int32_t deriveStorageName(const std::optional<std::string>& applicationId,
    const std::optional<std::string>& publisherId, char*, size_t length)
{
    // The application identifier is checked first, so two invalid identifiers give -1. A zero
    // length gives -4 only once both have passed, and the buffer is never written.
    int32_t checked = storageNameSize(applicationId, publisherId);
    if (checked != kStorageNameUnavailable)
        return checked;
    return length == 0 ? -4 : kStorageNameUnavailable;
}

std::optional<std::string> storageNameForApplication(const std::optional<std::string>& applicationId,
    const std::optional<std::string>& publisherId)
{
    // The size query answers no size on this platform (-1, -2 or -3), so
    // no identifiers give a name.
    (void)applicationId;
    (void)publisherId;
    return std::nullopt;
}

} // namespace shell
