#pragma once
// Small services of the shell: the display scale the descriptor asks for,
// the battery's capacity, and the names of orientations and console
// message identifiers used in log lines.

#include "shell/app/CTAppDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace shell {

// "high" display mode asks for the screen's scale; on a screen whose scale
// is above 1 a device on the descriptor's excluded list inverts that.
bool isHighResSupported(const CTAppDescriptor& descriptor, const DeviceIdentity& device, float screenScale);
float displayScale(const CTAppDescriptor& descriptor, const DeviceIdentity& device, float screenScale);

// The first power supply of type "Battery" under 'powerSupplyRoot'
// (/sys/class/power_supply): its capacity in percent and 100; both 0 when
// there is none.
struct BatteryCapacity {
    float current = 0;
    float max = 0;
};
BatteryCapacity readBatteryCapacity(const std::string& powerSupplyRoot = "/sys/class/power_supply");

const char* stringForDeviceOrientation(int orientation);
const char* stringForInterfaceOrientation(int orientation);
// "IDS_<?>" outside 1 to 101.
const char* stringForLocalizedId(int id);

// An application identifier: present, 1 to 212 characters of a-z, A-Z,
// 0-9, "." and "-".
bool isValidApplicationId(const std::optional<std::string>& id);
// A publisher identifier: absent, empty, or 40 hexadecimal digits and ".1".
bool isValidPublisherId(const std::optional<std::string>& id);

// The storage-name derivation of an application: -1 for an invalid
// application identifier, -2 for an invalid publisher identifier, else -3
// (the derivation is not available on this platform; 0 would be success).
// The derivation itself answers -4 for a zero-length buffer where the size
// query would answer -3.
constexpr int32_t kStorageNameUnavailable = -3;
int32_t storageNameSize(const std::optional<std::string>& applicationId, const std::optional<std::string>& publisherId);
int32_t deriveStorageName(const std::optional<std::string>& applicationId,
    const std::optional<std::string>& publisherId, char* out, size_t length);
// None when either identifier is missing or the derivation is not
// available (always, on this platform).
std::optional<std::string> storageNameForApplication(const std::optional<std::string>& applicationId,
    const std::optional<std::string>& publisherId);

} // namespace shell
