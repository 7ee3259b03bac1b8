#include "player/core/seam/PlayerGlobals.h"

#include "base/Clock.h"
#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace coreplayer {

PlayerGlobals::PlayerGlobals(const base::Clock& clock)
    : m_clock(&clock)
    , m_startNanos(clock.nowNanos())
{
}

PlayerGlobals::~PlayerGlobals() = default;

void PlayerGlobals::initialize()
{
    std::lock_guard hold(m_lock);
    ++m_initializationCount;
}

void PlayerGlobals::shutdown()
{
    std::lock_guard hold(m_lock);
    if (m_initializationCount > 0)
        --m_initializationCount;
}

int PlayerGlobals::initializationCount() const
{
    std::lock_guard hold(m_lock);
    return m_initializationCount;
}

void PlayerGlobals::addPlayer(CorePlayer* player)
{
    std::lock_guard hold(m_lock);
    m_players.push_back(player);
}

void PlayerGlobals::removePlayer(CorePlayer* player)
{
    std::lock_guard hold(m_lock);
    std::erase(m_players, player);
}

bool PlayerGlobals::isRegistered(const CorePlayer* player) const
{
    std::lock_guard hold(m_lock);
    return std::find(m_players.begin(), m_players.end(), player) != m_players.end();
}

size_t PlayerGlobals::playerCount() const
{
    std::lock_guard hold(m_lock);
    return m_players.size();
}

void PlayerGlobals::updatePlatformActivity()
{
    std::lock_guard hold(m_lock);
    m_activityLevel = 0;
}

void PlayerGlobals::relieveMemoryPressure()
{
    KKgc::GCHeap* heap = KKgc::GCHeap::instance();
    if (heap && heap->status() == KKgc::MemoryStatus::SoftLimit)
        heap->decommit();
}

bool PlayerGlobals::logCategoryEnabled(int category) const
{
    return category >= 0 && category < 32 && (m_logMask & (1u << category));
}

void PlayerGlobals::logCategoryMessage(int category, const char* format, ...)
{
    if (!logCategoryEnabled(category))
        return;
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::lock_guard hold(m_lock);
    m_logs[category].push_back(text);
}

const std::vector<std::string>& PlayerGlobals::logLines(int category) const
{
    return m_logs[category & 31];
}

} // namespace coreplayer
