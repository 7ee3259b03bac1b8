#include "player/host/system/MovieSandbox.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/security/SecurityContext.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"

namespace coreplayer {

MovieSandbox movieSandbox(PlayerOxmCore& core, const ScriptMovie& movie)
{
    CorePlayer* player = core.corePlayer();
    if (!player) {
        SandboxType sandbox = sandboxForURL(movie.url());
        bool application = sandbox == SandboxType::Application;
        return {sandboxTypeName(sandbox), application, application};
    }
    SecurityContext& context = player->securityContexts().contextForURL(movie.url(), movie.version());
    return {sandboxTypeName(context.sandbox()),
            context.isApplicationSandbox() || (context.domain() && context.domain()->applicationFlag),
            player->isPrivilegedContext(&context)};
}

} // namespace coreplayer
