#include "services/host/HostText.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer {

qorex::String* stringOf(qorex::OxmCore* core, const std::string& text)
{
    return qorex::CoreStrings::of(core).newStringUTF8(text.data(), int32_t(text.size()));
}

std::string containerPageURL(CorePlayer& player)
{
    int status = 1;
    SecurityContext* page = nullptr;
    securityOf(player).securityContextForURL(status, page, false);
    return status == 0 && page ? securityContextURL(page) : std::string("<unknown>");
}

} // namespace coreplayer
