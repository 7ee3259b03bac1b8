/*
 * Finds the application URL rules that belong to a core and decides which of their two questions a
 * URL calls for. applicationURLsOf answers null unless a method frame is current.
 */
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
    // Only the application's own URLs are copied for the rules.
    if (url.empty())
        return std::nullopt;
    if (url.find(':') == std::string_view::npos)
        return isApplicationURL(base) ? rules.resolveAppURL(std::string(url), base) : std::nullopt;
    return isApplicationURL(url) ? rules.canonicalizeAppURL(std::string(url)) : std::nullopt;
}

} // namespace coreplayer
