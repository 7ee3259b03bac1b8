#pragma once
// legacyprobe --player: the call scripts on a headless player. The player's
// session makes the legacy runtime (LegacyActions); the script runs as code
// of the session's movie, on the global objects of that movie's security
// context, and every call goes through the player's call protocol (its
// argument stack, recursion limit and queued actions), so the natives call
// back the way they do in a running player. The player's clock stands
// still except while a wait line runs the player's ticks: it then follows
// the machine's.

#include "tools/legacyprobe/ProbeScript.h"

#include <string_view>

namespace legacyprobe {

// 'options.collector' is not used: the player has its own. An error when
// no player could be made.
ProbeResult runPlayerProbeScript(std::string_view script, const ProbeOptions& options);

} // namespace legacyprobe
