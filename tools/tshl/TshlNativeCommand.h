#pragma once
// tshltool native: the native tokens a validated program is rewritten into
// under a baseline profile, their counts and the limit check.

#include "base/commandline/ToolOptions.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tshltool {

// Validates 'program' as 'kind' under 'profile' (0 or 1 only), rewrites it
// and prints one instruction a line (opcode name, parameter tokens in hex),
// the counts against their limits, then "ok" or "Error #id: message".
int nativeCommand(std::span<const uint8_t> program, std::string_view kind, int32_t profile);

} // namespace tshltool
