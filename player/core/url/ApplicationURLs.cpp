#include "player/core/url/ApplicationURLs.h"

#include "player/core/url/UrlText.h"
#include "player/entry/PlayerCoreLink.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

const ApplicationURLs* applicationURLsOf(PlayerOxmCore* core)
{
    if (!core)
        return nullptr;
    const PlayerCoreLink* link = PlayerCoreLink::of(core);
    return link->linkedCore()->currentMethodFrame() ? link->linkedApplicationURLs() : nullptr;
}

bool isApplicationURL(std::string_view url) { return startsWithNoCase(url, "app:/") || startsWithNoCase(url, "app-storage:/"); }

std::optional<std::string> askApplicationURLs(const ApplicationURLs& rules, std::string_view url, const std::string& base)
{
    if (url.empty())
        return std::nullopt;
    if (url.find(':') == std::string_view::npos)
        return rules.resolveAppURL(std::string(url), base);
    return rules.canonicalizeAppURL(std::string(url));
}

} // namespace coreplayer
