#pragma once
// Every accessor of a descriptor as "name: value" lines, in the order of
// the descriptor's members; absent values print as "(none)". What
// `qrishell --print-descriptor` shows.

#include "shell/app/CTAppDescriptor.h"

namespace platform {
struct DeviceProfile;
}

#include <string>
#include <vector>

namespace shell {

// The stand-in device: a phone, or the pad with `--device pad`.
DeviceIdentity standInDevice(bool pad);
// The identity a descriptor is read for on 'device'.
DeviceIdentity deviceIdentity(const platform::DeviceProfile& device);

std::vector<std::string> descriptorLines(const CTAppDescriptor& descriptor);

} // namespace shell
