#pragma once
// glprobe's "caps" subcommand: the GL platform context on the surfaceless
// display, its capability fields, modes, sample tables and configurations.

#include <string>

namespace glprobe {

// The report, or an empty string with 'error' set when no context could
// be made. 'caps' is a capability override in its text form (may be empty).
std::string probeCapabilities(const std::string& caps, std::string& error);

} // namespace glprobe
