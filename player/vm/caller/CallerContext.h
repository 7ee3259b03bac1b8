#pragma once
// The security context of the running code in its player.

#include <string>

namespace coreplayer {

class CorePlayer;
class PlayerOxmCore;
class PlayerToplevel;
class ScriptMovie;
class SecurityContext;

// The movie of the running code; null when no movie code runs.
ScriptMovie* runningMovie(PlayerToplevel* top);
PlayerOxmCore* coreOf(PlayerToplevel* top);

// Null on a core without a player or with no movie code running.
SecurityContext* callerSecurityContext(PlayerToplevel* top);

// The running code's player and security context.
struct Caller {
    CorePlayer* player;
    SecurityContext* context;
    std::string url;   // the context's URL
};
// SecurityError 2000 when no movie code runs (or no player runs it).
Caller callerOf(PlayerToplevel* top);

// SecurityError 3205 unless the running code is in the application or
// the runtime sandbox (no running code counts as remote).
void requireApplicationSandbox(PlayerToplevel* top);

// The context's real URL; "" for none.
std::string securityContextURL(SecurityContext* context);
// Whether cross-domain checks for the context compare exact domains.
bool usesExactDomains(SecurityContext* context);

// The sandbox content from 'url' is placed in when nothing else places it.
bool isApplicationSandboxURL(const std::string& url);
bool isRemoteSandboxURL(const std::string& url);

} // namespace coreplayer
