/*
 * Finds the security context of the running code and answers questions about it. The context is
 * looked up in the player's context table by the running movie's URL and version.
 * callerSecurityContext gives null when a step of that path is missing, callerOf turns that null
 * into a thrown error, and requireApplicationSandbox treats it as a remote caller.
 */
#include "player/vm/caller/CallerContext.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"

namespace coreplayer {

SecurityContext* callerSecurityContext(PlayerToplevel* top)
{
    PlayerOxmCore* core = coreOf(top);
    CorePlayer* player = core->corePlayer();
    if (!player)
        return nullptr;
    ScriptMovie* movie = runningMovie(top);
    return movie ? securityOf(*player).securityContexts().contextForMovieURL(movie->url(), movie->version()) : nullptr;
}

Caller callerOf(PlayerToplevel* top)
{
    CorePlayer* player = coreOf(top)->corePlayer();
    // Without a player the lookup is skipped, so both missing cases end in the one throw below.
    SecurityContext* context = player ? callerSecurityContext(top) : nullptr;
    if (!context)
        top->throwErrorOfClass(qorex::BuiltinClassId::SecurityError, kNoSecurityContext);
    // Reached only with a context, so the url is read from a real one.
    return {player, context, securityContextURL(context)};
}

std::string securityContextURL(SecurityContext* context) { return context ? context->getRealURL() : std::string(); }

bool usesExactDomains(SecurityContext* context) { return context && context->usesExactRealm(); }

bool isApplicationSandboxURL(const std::string& url) { return sandboxForURL(url) == SandboxType::Application; }

bool isRemoteSandboxURL(const std::string& url) { return sandboxForURL(url) == SandboxType::Remote; }

void requireApplicationSandbox(PlayerToplevel* top)
{
    SecurityContext* context = callerSecurityContext(top);
    // A null context takes the type Remote, which fails the test below and throws.
    const SandboxType type = context ? context->getSandboxType() : SandboxType::Remote;
    if (type != SandboxType::Application && type != SandboxType::Runtime)
        coreOf(top)->throwPlayerError(top->getBuiltinClass(qorex::BuiltinClassId::SecurityError), kApplicationFeatureError);
}

} // namespace coreplayer
