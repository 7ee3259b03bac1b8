#include "player/vm/oxmcore/AppServices.h"

#include "player/core/security/SecurityContext.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer {

AppServices* appServices(const PlayerOxmCore& core)
{
    return static_cast<AppServices*>(coreService(core, CoreServiceSlot::AppServices));
}

void setAppServices(PlayerOxmCore& core, std::unique_ptr<AppServices> services)
{
    core.setLinkedApplicationURLs(services.get());
    setCoreService(core, CoreServiceSlot::AppServices, std::move(services));
}

std::optional<qorex::OxmObject*> askAppServices(PlayerToplevel& top, const SecurityContext* context, const char* permission)
{
    AppServices* services = appServices(*top.playerCore());
    const SecurityDomain* domain = context ? context->getSecurityDomain(0) : nullptr;
    if (!services || !domain)
        return std::nullopt;
    return services->checkPermission(permission, domain, top);
}

} // namespace coreplayer
