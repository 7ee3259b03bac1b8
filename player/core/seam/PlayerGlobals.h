#pragma once
// A thin stand-in for the process globals while they are being built: the
// clock and start stamp, the asynchronous-object registry, the reference
// count of initialisations, the live player list, the settings the player
// core reads, and in-memory log categories.

#include "player/core/async/ASyncManager.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace base { class Clock; }
namespace KKgc { class GC; }

namespace coreplayer {

class CorePlayer;

struct PlayerSettings {
    bool isDebugger = false;
    bool adaptRateEnable = false;
    int32_t adaptRateMinRender = 500;
    int32_t adaptRateTrigger = 200;
    int32_t adaptRateMax = 100;
    bool limitFramerate = false;
    int32_t thirdPartyStorage = 0;
    int32_t scriptTimeoutAdmin = 0;   // administrator script time limit (0: none)
};

class PlayerGlobals {
public:
    explicit PlayerGlobals(const base::Clock& clock);
    ~PlayerGlobals();
    PlayerGlobals(const PlayerGlobals&) = delete;
    PlayerGlobals& operator=(const PlayerGlobals&) = delete;

    const base::Clock& clock() const { return *m_clock; }
    uint64_t startNanos() const { return m_startNanos; }

    void initialize();
    void shutdown();
    int initializationCount() const;

    void addPlayer(CorePlayer* player);
    void removePlayer(CorePlayer* player);
    bool isRegistered(const CorePlayer* player) const;
    size_t playerCount() const;
    void updatePlatformActivity();
    int activityLevel() const { return m_activityLevel; }
    void relieveMemoryPressure();

    ASyncManager& asyncManager() { return m_asyncManager; }
    PlayerSettings& settings() { return m_settings; }
    bool outOfMemorySeen = false;

    // Log categories (bit n of the mask enables category n).
    void setLogCategories(uint32_t mask) { m_logMask = mask; }
    bool logCategoryEnabled(int category) const;
    void logCategoryMessage(int category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    const std::vector<std::string>& logLines(int category) const;

private:
    const base::Clock* m_clock;
    uint64_t m_startNanos;
    mutable std::recursive_mutex m_lock;
    int m_initializationCount = 0;
    std::vector<CorePlayer*> m_players;
    int m_activityLevel = 0;
    ASyncManager m_asyncManager;
    PlayerSettings m_settings;
    uint32_t m_logMask = 0;
    std::vector<std::string> m_logs[32];
};

} // namespace coreplayer
