/*
 * Decides from the global settings whether calling code may upload or download files. Both entry
 * points hand their own switch and domain list to fileSettingsRefuse, where true means refused;
 * only the upload path lets application content past first.
 */
#include "storage/files/script/FileReferenceSettings.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlResolution.h"
#include "player/vm/caller/CallerContext.h"

#include <algorithm>
#include <strings.h>

namespace coreplayer {

bool fileSettingsRefuse(const GlobalsSettings& settings, SecurityContext* context, bool disabled,
    const std::vector<std::string>& enabled)
{
    // Tested before the domain list, so a listed host is refused too.
    if (settings.localFileReadDisable)
        return true;
    if (!disabled)
        return false;
    const std::string host = UrlResolution(securityContextURL(context)).host();
    // A caller without a host is refused. An empty list refuses whoever gets here, since none_of
    // is then true. A subdomain of a listed host does not match.
    return host.empty() || std::none_of(enabled.begin(), enabled.end(), [&](const std::string& domain) {
               return strcasecmp(domain.c_str(), host.c_str()) == 0;
           });
}

bool uploadSettingsRefuse(CorePlayer& player, SecurityContext* context)
{
    if (context && context->isApplicationSandbox())
        return false;
    const GlobalsSettings& settings = globalsOf(player).settings();
    return fileSettingsRefuse(settings, context, settings.fileUploadDisable, settings.fileUploadEnabledDomains);
}

bool downloadSettingsRefuse(CorePlayer& player, SecurityContext* context)
{
    const GlobalsSettings& settings = globalsOf(player).settings();
    return fileSettingsRefuse(settings, context, settings.fileDownloadDisable, settings.fileDownloadEnabledDomains);
}

} // namespace coreplayer
