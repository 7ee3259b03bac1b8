#pragma once
// tshltool's "optimise" command on a program that has validated: the
// option words from --options and --options2 (hexadecimal with "0x", else
// decimal; 0 when absent), then the optimised program's text form on
// standard output, or the input's under a comment when no pass changed it.

#include "base/commandline/ToolOptions.h"

#include <cstdint>
#include <span>

namespace tshltool {

int runOptimiseCommand(const qorex::tools::ToolOptions& options, std::span<const uint8_t> program);

} // namespace tshltool
