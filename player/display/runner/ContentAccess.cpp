#include "player/display/runner/ContentAccess.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/runner/ScriptPlayer.h"

namespace coreplayer {

PolicyState policyStateWithoutRequest(CorePlayer& player, SecurityContext* caller, const std::string& url)
{
    switch (player.security().checkURLRequestSecuritySync(caller, url)) {
    case 1: return PolicyState::Granted;
    case 4: return PolicyState::Refused;
    default: return PolicyState::NoPolicyLoaded;
    }
}

int32_t contentAccess(CorePlayer& player, SecurityContext* caller, const ScriptPlayer& content)
{
    if (!content.isImageMovie())
        return 1;
    if (!caller)
        return 2;
    // The context the content's URL stands for (made on first use, URL only).
    SecurityContext* owner = player.security().securityContexts().getContextForURL(UrlResolution(content.url()), caller->contentVersion());
    if (owner == caller)
        return 1;
    return caller->checkAccess(owner);
}

} // namespace coreplayer
