/*
 * Keeps one process-wide table from a player's address to its installed pair, with one lock around
 * both reads and writes.
 */
#include "render/3d/script/PlayerContext3DTelemetry.h"

#include <mutex>
#include <unordered_map>

namespace coreplayer {

namespace {

std::mutex g_lock;
std::unordered_map<const CorePlayer*, PlayerContext3DTelemetry> g_installed;

} // namespace

void setPlayerContext3DTelemetry(const CorePlayer& player, PlayerContext3DTelemetry installed)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!installed.metrics && !installed.records)
        g_installed.erase(&player);
    else
        g_installed[&player] = installed;
}

PlayerContext3DTelemetry playerContext3DTelemetry(const CorePlayer& player)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_installed.find(&player);
    // Returned by value, so the caller's copy does not depend on the entry once the lock is
    // released.
    return found == g_installed.end() ? PlayerContext3DTelemetry {} : found->second;
}

} // namespace coreplayer
