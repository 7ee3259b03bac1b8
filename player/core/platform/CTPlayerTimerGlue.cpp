/*
 * Turns run loop timers and posts into work on a player. Ticks and network service pass through
 * PlayerEntryGuard, and the timer ids are kept for cancelling. doPlay's answer tells the caller
 * whether player and glue still exist, while a posted message service checks a liveness token
 * first, since it can outlast its player.
 */
#include "player/core/platform/CTPlayerTimerGlue.h"

#include "player/core/platform/CTPlayer.h"
#include "player/core/sockets/TCPSocketStream.h"
#include "player/entry/PlayerEntryGuard.h"

namespace coreplayer {

CTPlayerTimerGlue::CTPlayerTimerGlue(CTPlayer& player)
    : m_player(player)
{
}

CTPlayerTimerGlue::~CTPlayerTimerGlue()
{
    stopPlayTimer();
    stopNetworkTimer();
}

bool CTPlayerTimerGlue::startNetworkTimer()
{
    // A timer left running would serve the objects a second time every
    // 10 ms and never stop.
    stopNetworkTimer();
    platform::RunLoop* loop = m_player.runLoop();
    if (!loop)
        return false;
    m_timerLoop = loop;
    m_doNetworkTimer = loop->addRepeatingTimer(kNetworkIntervalMs, [this] { doNetwork(); });
    return true;
}

bool CTPlayerTimerGlue::startPlayTimerWithMilliseconds(int32_t ms)
{
    stopPlayTimer();
    platform::RunLoop* loop = m_player.runLoop();
    if (!loop)
        return false;
    m_timerLoop = loop;
    // Values below 1 are raised to 1 ms: 0 and -5 both give 1, which also keeps a negative number
    // from turning into a huge unsigned interval.
    m_doPlayTimer = loop->addRepeatingTimer(uint64_t(ms > 1 ? ms : 1), [this] { doPlay(); });
    return true;
}

void CTPlayerTimerGlue::stopPlayTimer()
{
    if (m_doPlayTimer && m_timerLoop)
        m_timerLoop->cancelTimer(*m_doPlayTimer);
    m_doPlayTimer.reset();
}

void CTPlayerTimerGlue::stopNetworkTimer()
{
    if (m_doNetworkTimer && m_timerLoop)
        m_timerLoop->cancelTimer(*m_doNetworkTimer);
    m_doNetworkTimer.reset();
}

void CTPlayerTimerGlue::killTimers()
{
    m_didKillTimers = true;
    stopNetworkTimer();
    stopPlayTimer();
}

void CTPlayerTimerGlue::doNetwork()
{
    if (!m_doNetworkTimer || m_didKillTimers)
        return;
    PlayerEntryGuard::enter(m_player, [this] {
        m_player.serviceNetworkObjects();
        servicePlayerSockets(m_player);
    });
}

bool CTPlayerTimerGlue::doPlay()
{
    // True although nothing ran: false is kept for a player that is gone.
    if (m_didKillTimers)
        return true;
    CTPlayer& player = m_player;
    EntryResult result = PlayerEntryGuard::enter(player, [&] {
        // Read before the tick, so an interval runs from start to start and includes the tick's
        // own work.
        int32_t now = player.getTimer();
        DoPlay(&player, 1, 1);
        if (!player.didLoadSent() && player.getStageView()) {
            // Marked before the call, so a step entered again from didLoad does not send it twice.
            player.markDidLoadSent();
            player.getStageView()->didLoad();
        }
        player.serviceNetworkObjects();
        servicePlayerSockets(player);
        // The first step only leaves its stamp. Steps at 100, 350 and 600 give 2 intervals with a
        // sum of 500, an average of 250 ms.
        if (m_lastDoPlayTimerStamp) {
            m_doPlayIntervalSum += double(now - *m_lastDoPlayTimerStamp);
            ++m_doPlayInvocations;
        }
        m_lastDoPlayTimerStamp = now;
    });
    // On ShutDown the player has taken this glue with it, so return without touching a member.
    if (result == EntryResult::ShutDown)
        return false;
    // A shutdown the tick asked for runs now, at the outermost entry.
    if (player.mustShutdown() && player.entryDepth() == 0) {
        player.shutdown();
        return false;
    }
    return true;
}

ServiceASyncOnMainThread::ServiceASyncOnMainThread(CTPlayer& player)
    : m_corePlayer(player)
    , m_playerAlive(player.aliveToken())
{
}

std::unique_ptr<ServiceASyncOnMainThread> ServiceASyncOnMainThread::initWithCorePlayer(CTPlayer* player)
{
    if (!player)
        return nullptr;
    return std::unique_ptr<ServiceASyncOnMainThread>(new ServiceASyncOnMainThread(*player));
}

void ServiceASyncOnMainThread::service(std::unique_ptr<ServiceASyncOnMainThread> self)
{
    if (!self)
        return;
    platform::RunLoop* loop = self->m_corePlayer.runLoop();
    if (!loop)
        return;
    // std::function needs a copyable task: the posting shares the object.
    std::shared_ptr<ServiceASyncOnMainThread> posted(std::move(self));
    loop->post([posted] { posted->doService(); });
}

void ServiceASyncOnMainThread::doService()
{
    // The player reference may dangle when the post arrives; only the token can be asked.
    if (m_playerAlive.expired())
        return;
    m_corePlayer.serviceAsyncMessages(kBudgetMs);
}

} // namespace coreplayer
