#pragma once
// The target of a clip loader's load as the loader hands it on: a level
// name, or a clip's slash-syntax path, or none. A level ("_level3"), the
// root ("/") and a path that turns out to name a level clear the flag word's
// kLevelFlag: the load goes into a level, not into a clip.

#include <cstdint>
#include <optional>
#include <string>

namespace coreplayer {

class LegacyClips;
class ScriptThread;

// The flag word's bit that a level target clears.
constexpr uint32_t kLoadIntoClipFlag = 0x40;

// 'target' relative to 'clip' (may be null); without a flag word the target
// as given. A target that is neither a level nor "/" needs a clip: none
// without one.
std::optional<std::string> resolveLoadTarget(LegacyClips& clips, std::optional<std::string> target, ScriptThread* clip, uint32_t* flags);

} // namespace coreplayer
