#pragma once
// Small services of the shell: the display scale the descriptor asks for,
// the battery's capacity, and the names of orientations and console
// message identifiers used in log lines.

#include "shell/app/CTAppDescriptor.h"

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

} // namespace shell
