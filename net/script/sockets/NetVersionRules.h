#pragma once
// The version rules of sockets and groups, by name. Content
// versions are the player's (CorePlayer::contentVersion) unless one says
// the application's or the class's.

#include <cstdint>

namespace coreplayer::versions {

// A socket's "qri2.0" caller check counts application content of this version.
inline bool countsVersion2AppCalls(int32_t applicationContentVersion) { return applicationContentVersion > 7; }
// A socket reports the progress of its output.
inline bool sendsOutputProgress(int32_t contentVersion) { return contentVersion >= 13; }
// A new group specifier asks for groupspec version 2 (older content for 1).
inline bool groupsAskForVersion2(int32_t classVersion) { return classVersion > 17; }

} // namespace render::versions
