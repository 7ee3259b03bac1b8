/*
 * Owns a player's sessions and the transports handed over for later destruction, and services both
 * from the frame. A pass runs queued closes, gives each listed session its turn, destroys those
 * whose service returns false, then reaps stopped transports. The close queue holds bare pointers,
 * which destroy removes along with the session. Shutdown destroys the sessions before it waits, so
 * transports retired on the way are waited for too.
 */
#include "net/script/connections/NetConnectionList.h"

#include "net/script/connections/NetConnectionSession.h"
#include "net/script/connections/PeerSessionTransport.h"

#include "base/Clock.h"
#include "platform/threads/PlatformSleep.h"

#include <algorithm>

namespace coreplayer {

// The clock is kept by reference and 'players' as a bare pointer, so both must outlive this list.
NetConnectionList::NetConnectionList(const base::Clock& clock, qnet::RtmpConnection::Settings transportSettings,
    qnet::RtmpConnectionList* players)
    : m_clock(clock), m_settings(std::move(transportSettings)), m_players(players)
{
}

NetConnectionList::~NetConnectionList() { shutdown(); }

NetConnectionSession* NetConnectionList::add(std::unique_ptr<NetConnectionSession> session)
{
    m_sessions.push_back(std::move(session));
    // The pointer stays good when the vector grows, as only the owning pointers move.
    return m_sessions.back().get();
}

bool NetConnectionList::contains(const NetConnectionSession* session) const
{
    // Compares addresses without following 'session', so a pointer to a destroyed one may be asked
    // about.
    return std::any_of(m_sessions.begin(), m_sessions.end(), [&](const auto& held) { return held.get() == session; });
}

std::vector<NetConnectionSession*> NetConnectionList::sessions() const
{
    std::vector<NetConnectionSession*> out;
    for (auto held = m_sessions.rbegin(); held != m_sessions.rend(); ++held)
        out.push_back(held->get());
    return out;
}

void NetConnectionList::destroy(NetConnectionSession* session)
{
    auto found = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const auto& held) { return held.get() == session; });
    if (found == m_sessions.end())
        return;
    // Off the list first: its destructor may run script-free code only,
    // but nothing may find it half gone.
    std::unique_ptr<NetConnectionSession> going = std::move(*found);
    m_sessions.erase(found);
    // Must precede the reset, or closeQueued could later call close on a freed session.
    std::erase(m_closing, session);
    going.reset();
}

void NetConnectionList::closeConnectionsOfMovie(const void* movie)
{
    queueCloseOfMovie(movie);
    closeQueued();
}

void NetConnectionList::queueCloseOfMovie(const void* movie)
{
    // A null movie would otherwise match every session whose creatorMovie is null.
    if (!movie)
        return;
    for (const auto& session : m_sessions)
        if (session->creatorMovie() == movie && std::find(m_closing.begin(), m_closing.end(), session.get()) == m_closing.end())
            m_closing.push_back(session.get());
}

// A close runs the connection's status listeners, which may close or make
// others: each one is taken off the queue before it closes.
void NetConnectionList::closeQueued()
{
    // Emptiness is tested anew each round: if closing A destroys B, B has left the queue and the
    // loop ends.
    while (!m_closing.empty()) {
        NetConnectionSession* session = m_closing.front();
        m_closing.erase(m_closing.begin());
        session->close();
    }
}

void NetConnectionList::serviceConnections()
{
    closeQueued();
    // Script run by one session may make or end others: each is looked up
    // again before its turn.
    std::vector<NetConnectionSession*> turn;
    // A copy of the order, so sessions added during the pass wait for the next one.
    for (auto at = m_sessions.rbegin(); at != m_sessions.rend(); ++at)
        turn.push_back(at->get());
    for (NetConnectionSession* session : turn) {
        // The lookup must come first, as it keeps service from being called on a session already
        // destroyed.
        if (contains(session) && !session->service())
            destroy(session);
    }
    reapRetired();
}

void NetConnectionList::join(qnet::RtmpConnection* transport)
{
    if (m_players && transport)
        m_players->add(transport);
}

void NetConnectionList::retire(std::unique_ptr<qnet::RtmpConnection> transport)
{
    if (!transport)
        return;
    // Taken off the player's list before a reap can destroy it, so that list keeps no dangling
    // pointer.
    if (m_players)
        m_players->remove(transport.get());
    m_retired.push_back(std::move(transport));
}

void NetConnectionList::retirePeer(std::unique_ptr<PeerSessionTransport> peer)
{
    if (peer)
        m_retiredPeers.push_back(std::move(peer));
}

bool NetConnectionList::reapRetired()
{
    // Evaluated on its own line so that both kinds are reaped even when one still has some left.
    const bool peersGone = reapRetiredPeers(0);
    return qnet::reapRetiredRtmpConnections(m_retired, false) && peersGone;
}

bool NetConnectionList::reapRetiredPeers(uint32_t bound)
{
    // A bound of 0 makes the deadline now: one sweep and no sleep. With 3000, sweeps repeat about
    // every 5 ms until all are gone or the time is up.
    const uint64_t deadline = base::monotonicMillis() + bound;
    for (;;) {
        std::erase_if(m_retiredPeers, [](const auto& peer) { return peer->stopped(); });
        if (m_retiredPeers.empty() || base::monotonicMillis() >= deadline)
            return m_retiredPeers.empty();
        platform::sleepMillis(5);
    }
}

bool NetConnectionList::shutdown()
{
    while (!m_sessions.empty())
        destroy(m_sessions.back().get());
    // The peers are waited for first, and the other transports are then given a bound of their
    // own.
    const bool peersStopped = reapRetiredPeers(kReapBoundMs);
    return qnet::reapRetiredRtmpConnections(m_retired, true, kReapBoundMs) && peersStopped;
}

} // namespace coreplayer
