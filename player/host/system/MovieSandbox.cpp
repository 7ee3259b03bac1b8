/*
 * Works out a movie's sandbox name and its two flags, from the player's security context when
 * there is one and from the movie's URL alone otherwise.
 */
#include "player/host/system/MovieSandbox.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"

namespace coreplayer {

MovieSandbox movieSandbox(PlayerOxmCore& core, const ScriptMovie& movie)
{
    CorePlayer* player = core.corePlayer();
    if (!player) {
        SandboxType sandbox = sandboxForURL(movie.url());
        // With only the URL to go by, both flags get the same answer: true for an application URL,
        // false for any other.
        bool application = sandbox == SandboxType::Application;
        return {sandboxTypeName(sandbox), application, application};
    }
    SecurityContext* context = player->securityContexts().contextForMovieURL(movie.url(), movie.version());
    if (!context) {
        SandboxType sandbox = sandboxForURL(movie.url());
        bool application = sandbox == SandboxType::Application;
        return {sandboxTypeName(sandbox), application, application};
    }
    SecurityDomain* realm = context->getSecurityDomain(0);
    const char* name = context->getSandboxTypeName();
    // The name is never null, and a missing realm simply doesn't count.
    return {name ? name : "",
            context->isApplicationSandbox() || (realm && realm->isRuntimeRealm()),
            player->isPrivilegedContext(context)};
}

} // namespace coreplayer
