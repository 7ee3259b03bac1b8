#pragma once
// The security context of the running code in its player.

namespace coreplayer {

class PlayerOxmCore;
class PlayerToplevel;
class ScriptMovie;
class SecurityContext;

// The movie of the running code; null when no movie code runs.
ScriptMovie* runningMovie(PlayerToplevel* top);
PlayerOxmCore* coreOf(PlayerToplevel* top);

// Null on a core without a player or with no movie code running.
SecurityContext* callerSecurityContext(PlayerToplevel* top);

} // namespace coreplayer
