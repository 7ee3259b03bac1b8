#include "player/core/url/ApplicationURLs.h"

#include "player/core/url/UrlText.h"

#include <atomic>

namespace coreplayer {

namespace {

std::atomic<ApplicationURLsFinder> g_finder {nullptr};

} // namespace

void installApplicationURLsFinder(ApplicationURLsFinder finder) { g_finder.store(finder, std::memory_order_release); }

const ApplicationURLs* applicationURLsOf(PlayerOxmCore* core)
{
    const ApplicationURLsFinder finder = g_finder.load(std::memory_order_acquire);
    return core && finder ? finder(core) : nullptr;
}

bool isApplicationURL(std::string_view url) { return startsWithNoCase(url, "app:/") || startsWithNoCase(url, "app-storage:/"); }

std::optional<std::string> askApplicationURLs(const ApplicationURLs& rules, std::string_view url, const std::string& base)
{
    if (url.empty())
        return std::nullopt;
    if (isApplicationURL(base) && url.find(':') == std::string_view::npos)
        return rules.resolveAppURL(std::string(url), base);
    if (isApplicationURL(url))
        return rules.canonicalizeAppURL(std::string(url));
    return std::nullopt;
}

} // namespace coreplayer
