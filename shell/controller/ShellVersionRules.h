#pragma once
// The version rules of the standalone shell, by name. All take the
// stage's content version.

#include <cstdint>

namespace shell::versions {

// Autorotation ignores the content's aspect ratio.
inline bool autorotatesAnyAspect(int32_t contentVersion) { return contentVersion <= 20; }
// The stage's orientationChanging may refuse an automatic turn.
inline bool stageMayRefuseAutorotation(int32_t contentVersion) { return contentVersion <= 23; }
// Before the stage is shown the launch image turns with the device.
inline bool launchImageTurnsBeforeStage(int32_t contentVersion) { return contentVersion > 24; }
// A launch by URL is an "openUrl" invocation (older content hears a
// "standard" one with the URL as its argument).
inline bool hearsOpenUrlInvocations(int32_t contentVersion) { return contentVersion >= 25; }
// A launch from a remote notification is a "notification" invocation
// (older content hears the launch arguments' "standard" one).
inline bool hearsNotificationInvocations(int32_t contentVersion) { return contentVersion > 24; }

} // namespace shell::versions
