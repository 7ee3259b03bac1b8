#pragma once
// What drives a CTPlayer from the main run loop: the 10 ms network timer,
// the play step and its interval statistics, and the one-shot service of
// the player's asynchronous messages on the main thread.
//
// The glue keeps no play timer running: the stage view's display timer
// calls the play step (through CTPlayer::playNowIfPlaying), so there is
// one frame source. Once killTimers has run, no callback does anything,
// even one the run loop still delivers.

#include "platform/runloop/RunLoop.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace coreplayer {

class CTPlayer;
class CorePlayer;

class CTPlayerTimerGlue {
public:
    // The run loop comes from the player (CTPlayer::setRunLoop) when a
    // timer is started; it must outlive the glue.
    explicit CTPlayerTimerGlue(CTPlayer& player);
    // Stops both timers.
    ~CTPlayerTimerGlue();
    CTPlayerTimerGlue(const CTPlayerTimerGlue&) = delete;
    CTPlayerTimerGlue& operator=(const CTPlayerTimerGlue&) = delete;

    static constexpr uint64_t kNetworkIntervalMs = 10;

    // A repeating 10 ms timer on the player's run loop that serves the
    // player's network objects. A timer already running is stopped first,
    // so each load leaves exactly one. False without a run loop.
    bool startNetworkTimer();
    // A repeating timer of 'ms' that runs the play step (the one running
    // before is stopped). Nothing in the shell starts it.
    bool startPlayTimerWithMilliseconds(int32_t ms);
    void stopPlayTimer();
    void stopNetworkTimer();
    // Marks the timers killed, then stops both.
    void killTimers();

    // The network timer's callback: serves the player's network objects,
    // through the entry guard. Nothing without a running network timer or
    // after killTimers.
    void doNetwork();
    // The play step: one player tick through the entry guard, the
    // stage view's first didLoad, the network objects, and the interval
    // since the previous step. False when the step shut the player down:
    // the player, and this glue with it, no longer exist.
    bool doPlay();

    bool hasNetworkTimer() const { return m_doNetworkTimer.has_value(); }
    bool hasPlayTimer() const { return m_doPlayTimer.has_value(); }
    bool didKillTimers() const { return m_didKillTimers; }
    // Steps measured (every step but the first) and the sum of their
    // intervals on the player's clock, in ms.
    int32_t doPlayInvocations() const { return m_doPlayInvocations; }
    double doPlayIntervalSum() const { return m_doPlayIntervalSum; }
    // 0 before two steps.
    double averageDoPlayInterval() const
    {
        return m_doPlayInvocations ? m_doPlayIntervalSum / m_doPlayInvocations : 0;
    }

private:
    CTPlayer& m_player;
    platform::RunLoop* m_timerLoop = nullptr;   // where the timers below run
    std::optional<platform::RunLoop::TimerId> m_doPlayTimer;
    std::optional<platform::RunLoop::TimerId> m_doNetworkTimer;
    // The player's clock at the previous step; none before the first (a
    // reading of 0 is a reading like any other).
    std::optional<int32_t> m_lastDoPlayTimerStamp;
    int32_t m_doPlayInvocations = 0;
    double m_doPlayIntervalSum = 0;
    bool m_didKillTimers = false;
};

// One posting of a player's asynchronous messages to the main thread,
// served with a budget of 3,600,000 ms: the service of a player that is
// not playing a movie. Made by the player, it lives until it has run (or
// its run loop is gone); a player deleted meanwhile is not touched.
class ServiceASyncOnMainThread {
public:
    static constexpr int32_t kBudgetMs = 3600000;

    // Null without a player.
    static std::unique_ptr<ServiceASyncOnMainThread> initWithCorePlayer(CTPlayer* player);
    // Posts doService to the player's run loop without waiting; the
    // posting owns the object from here on.
    static void service(std::unique_ptr<ServiceASyncOnMainThread> self);
    // Runs the queued messages (nothing while a tick is in progress).
    void doService();

private:
    explicit ServiceASyncOnMainThread(CTPlayer& player);
    CTPlayer& m_corePlayer;
    std::weak_ptr<void> m_playerAlive;
};

} // namespace coreplayer
