#include "player/display/runner/ContentAccess.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/runner/ScriptPlayer.h"

namespace coreplayer {

SecurityContext* contentSecurityContext(CorePlayer& player, const ScriptPlayer& content, int32_t callerVersion)
{
    SecurityContextTable& contexts = player.security().securityContexts();
    // An image: the context its URL stands for (made on first use, URL only).
    if (content.isImageMovie())
        return contexts.getContextForURL(UrlResolution(content.url()), callerVersion);
    // A movie: the context its code runs in.
    return contexts.contextForMovieURL(content.url(), content.version());
}

int32_t contentAccess(CorePlayer& player, SecurityContext* caller, const ScriptPlayer& content)
{
    if (!caller)
        return content.isImageMovie() ? 2 : 1;
    SecurityContext* owner = contentSecurityContext(player, content, caller->contentVersion());
    if (owner == caller)
        return 1;
    return caller->checkAccess(owner);
}

} // namespace coreplayer
