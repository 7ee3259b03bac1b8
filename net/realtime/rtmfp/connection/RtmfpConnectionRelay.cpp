/*
 * Runs the optional path through a TURN relay. startRelay resolves the relay host into
 * m_relayServers, opens a UDP socket for the first address and starts a TurnClient that reports
 * back here. Outgoing relay traffic leaves through sendToServer, and payloads arriving by the
 * relay enter the instance in onData under the relay socket's slot. onAllocated and networkChanged
 * lead to refresh, while onFailed rotates to the next address. m_relayServers owns the addresses
 * and m_relayServer only points into it, so dropRelay clears both together.
 */
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

constexpr const char* kSoftwareName = "Mirel Zolvo Player; ";

} // namespace

bool RtmfpConnection::startRelay()
{
    // The library sits below the network engine's resolver: the system's
    // is asked directly.
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(m_settings.relayHost.c_str(), std::to_string(m_settings.relayPort).c_str(), &hints, &list) != 0 || !list)
        return false;
    // Every address of the relay, in the resolver's order: a relay error
    // moves on to the next.
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET || a->ai_family == AF_INET6)
            m_relayServers.push_back(new RtmfpSocketAddress(a->ai_addr));
    }
    freeaddrinfo(list);
    m_relayIndex = 0;
    // The socket's family must match the address it will send to, so it follows the first entry.
    // On failure the entries stay in m_relayServers until dropRelay releases them.
    if (m_relayServers.empty() || !openSocket(m_relaySocket, familyOf(*m_relayServers[0])))
        return false;
    m_relaySocket.slot = m_instance->addInterface(3);
    m_relay = new TurnClient(m_instance, this, nullptr);
    m_relay->setSoftware((kSoftwareName + m_settings.softwareSuffix).c_str());
    m_relayServer = m_relayServers[0];
    return m_relay->start(m_relayServer, m_relayServer->family());
}

int RtmfpConnection::familyOf(const RtmfpSocketAddress& address) { return address.family() == kRtmfpFamilyIPv6 ? AF_INET6 : AF_INET; }

void RtmfpConnection::onFailed(TurnClient*, void*)
{
    // While the groups are ready without a relay, an error changes nothing.
    if (m_groupsReady && !m_relayReady)
        return;
    m_relayReady = false;
    // Wraps round the list: with three addresses index 2 goes to (2 + 1) % 3 = 0, and a single
    // address is tried again.
    m_relayIndex = (m_relayIndex + 1) % m_relayServers.size();
    m_relayServer = m_relayServers[m_relayIndex];
    // The socket is opened again for the next address's family.
    if (m_relaySocket.fd >= 0)
        ::close(m_relaySocket.fd);
    // sendToServer tests for a negative descriptor, so nothing is written to the closed one if
    // reopening fails.
    m_relaySocket.fd = -1;
    if (openSocket(m_relaySocket, familyOf(*m_relayServer)))
        m_relay->start(m_relayServer, m_relayServer->family());
    ++m_relayFailovers;
}

void RtmfpConnection::onData(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t)
{
    m_instance->onDatagram(bytes, length, source, m_relaySocket.slot);
}

void RtmfpConnection::sendToServer(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& server)
{
    sockaddr_storage s {};
    // Passed in as the buffer's capacity and read back as the address's real length, which sendto
    // needs.
    socklen_t n = sizeof s;
    if (m_relaySocket.fd >= 0 && server.getSocketAddress(reinterpret_cast<sockaddr*>(&s), &n))
        ::sendto(m_relaySocket.fd, bytes, length, 0, reinterpret_cast<sockaddr*>(&s), n);
}

void RtmfpConnection::onAllocated(TurnClient*, void*)
{
    m_relayReady = true;
    refresh();
}

bool RtmfpConnection::networkChanged()
{
    // The relay is restarted on its current address, not the next one; the pointers are tested
    // inside the posted call because it runs later.
    if (m_state != kRunning || !m_groupsReady)
        return false;
    return post([this] {
        if (m_relay && m_relayServer)
            m_relay->start(m_relayServer, m_relayServer->family());
        refresh();
    });
}

namespace {

// The refresh's 5 s, then the owner's session update.
class RefreshTimer final : public RtmfpTimerBase {
public:
    explicit RefreshTimer(RtmfpConnectionOwner* owner) : m_owner(owner) {}
    void onFire(int32_t) override { m_owner->onSessionUpdate(); }

private:
    RtmfpConnectionOwner* m_owner;
};

} // namespace

void RtmfpConnection::refresh()
{
    // Stopping the pending timer merges bursts: refreshes at 0 s and 3 s give one session update
    // at 8 s. The sessions are probed at once each time.
    rtmfpStopTimer(m_refreshTimer);
    m_refreshTimer = rtmfpScheduled<RtmfpTimerBase>(m_instance->timers(), new RefreshTimer(m_owner), kRefreshDelay, 0);
    m_instance->probeOpenSessions();
}

void RtmfpConnection::dropRelay()
{
    rtmfpStopTimer(m_refreshTimer);
    for (RtmfpSocketAddress* a : m_relayServers)
        a->release();
    m_relayServers.clear();
    m_relayServer = nullptr;
    rtmfpRelease(m_relay);
    m_relay = nullptr;
    m_relayReady = false;
    if (m_relaySocket.fd >= 0)
        ::close(m_relaySocket.fd);
    m_relaySocket = Socket {};
}
