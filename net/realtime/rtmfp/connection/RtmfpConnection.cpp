/*
 * Sets up the sockets, the instance and the groups engine on the caller's thread, then hands them
 * to one loop thread that polls, delivers datagrams, runs calls and timers and grants send turns.
 * Events the instance posts are queued and completed from the loop in order. The state moves from
 * running through stopping to stopped: a stop request makes the loop close the instance, and the
 * loop goes on until the instance reports its end. Teardown touches what the loop uses, so it runs
 * only before the thread starts or after it is joined.
 */
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/connection/RtmfpMulticastSocketSet.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpJob.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <strings.h>
#include <vector>

namespace {

constexpr int kIPv4 = 0;
constexpr int kIPv6 = 1;

} // namespace

RtmfpConnection::RtmfpConnection(RtmfpConnectionOwner* owner, RtmfpRandomSource* source, RtmfpConnectionSettings settings)
    : m_owner(owner), m_settings(std::move(settings)), m_crypto(new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, source)), m_codec(new FlowSignatureCodec), m_flows(new RtmfpList), m_records(new RtmfpList)
{
    m_codec->setGroupsEnabled(1);
}

RtmfpConnection::~RtmfpConnection()
{
    // The wait in close is bounded, the join in reap is not. Teardown must follow the join, as the
    // loop may still use the instance and the sockets after the bound has passed.
    close();
    m_thread.reap();
    teardown();
    m_records->release();
    m_flows->release();
    m_codec->release();
    m_crypto->release();
}

bool RtmfpConnection::isServerless(const std::string& url) { return strcasecmp(url.c_str(), "rtmfp:") == 0; }

bool RtmfpConnection::openSocket(Socket& socket, int family)
{
    socket.fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket.fd < 0)
        return false;
    const int size = kReceiveBuffer;
    ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_storage any {};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&any);
        a->sin_family = AF_INET;
        length = sizeof *a;
    } else {
        // Keeps IPv4 traffic off this socket, since it has a socket of its own.
        const int only = 1;
        ::setsockopt(socket.fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        auto* a = reinterpret_cast<sockaddr_in6*>(&any);
        a->sin6_family = AF_INET6;
        length = sizeof *a;
    }
    socklen_t n = sizeof any;
    // The bind asks for port 0, so getsockname overwrites 'any' with the port the system chose.
    if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&any), length) != 0 ||
        ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&any), &n) != 0) {
        ::close(socket.fd);
        socket.fd = -1;
        return false;
    }
    socket.port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&any)->sin_port : reinterpret_cast<sockaddr_in6*>(&any)->sin6_port);
    return true;
}

int RtmfpConnection::connect(const std::string& url, const std::string& host, uint16_t port)
{
    if (m_state == kRunning)
        return 1;
    // A connection that has stopped cannot be connected again.
    if (m_state != kCreated)
        return 0;
    m_serverless = isServerless(url);
    // The results are not checked: a socket that failed keeps fd -1 and slot -1, which the later
    // steps pass over.
    openSocket(m_sockets[kIPv4], AF_INET);
    openSocket(m_sockets[kIPv6], AF_INET6);
    m_clock = now();
    m_instance = RtmfpInstance::create(this, this, m_crypto, m_codec);
    m_engine = RtmfpEngine::create(m_instance);
    if (!m_instance || !m_engine || !m_instance->setFlowListener(this) || !m_flowsWake.open() || !m_calls.start()) {
        teardown();
        return 0;
    }
    // The id (1 or 2) and the returned slot are different numbers: sends and turn requests name
    // the id, while received datagrams and granted turns name the slot.
    if (m_sockets[kIPv4].fd >= 0)
        m_sockets[kIPv4].slot = m_instance->addInterface(1);
    if (m_sockets[kIPv6].fd >= 0)
        m_sockets[kIPv6].slot = m_instance->addInterface(2);
    // Group datagrams leave from the socket of their family, so that
    // members answer at the address the sessions use.
    m_multicast = std::make_unique<RtmfpMulticastSocketSet>([this](const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length) {
        return sendDatagram(to.family() == kRtmfpFamilyIPv6 ? 2 : 1, to, bytes, length);
    });
    m_engine->setMulticastSockets(m_multicast.get(), this);
    // A relay that cannot be reached is no failure of the connect.
    if (!m_settings.relayHost.empty() && !startRelay())
        dropRelay();
    m_instance->setSessionTimeout(kSessionTimeout);
    m_instance->setKeepalivePeriod(kKeepalivePeriod);
    if (m_serverless) {
        m_connected = true;
        groupsReady();
        // Raised inside connect, before the thread runs: the owner hears it while state() still
        // says created.
        m_owner->onStatus("NetConnection.Connect.Success", "status");
    } else if (!openServerFlow(url, host, port)) {
        m_calls.stop();
        teardown();
        return 0;
    }
    // Set before the thread starts, because sendDatagram refuses everything in the created state
    // and a later store could overwrite a state the loop has set.
    m_state = kRunning;
    if (!m_thread.start([this] { return run(); })) {
        m_state = kStopped;
        m_calls.stop();
        teardown();
        return 0;
    }
    return 1;
}

bool RtmfpConnection::close()
{
    if (!m_thread.started())
        return true;
    m_thread.requestStop();
    return m_thread.waitStopped(RtmfpLoopThread::kCloseBound);
}

std::string RtmfpConnection::nearID()
{
    std::string id;
    // No loop runs yet, so the ID is read directly; afterwards it is read on the loop's thread,
    // and a call that is not run leaves it empty.
    if (m_state == kCreated)
        return m_crypto->peerId() ? m_crypto->peerId() : "";
    callOnRtmfpThread([&] { id = m_crypto->peerId() ? m_crypto->peerId() : ""; });
    return id;
}

bool RtmfpConnection::probeSessions()
{
    return callOnRtmfpThread([this] { m_instance->probeOpenSessions(); }) == RtmfpCallQueue::Result::Ran;
}

uint16_t RtmfpConnection::localPort(int interfaceId) const
{
    return interfaceId == 1 || interfaceId == 2 ? m_sockets[interfaceId - 1].port : 0;
}

bool RtmfpConnection::wantsSendTurn(int interfaceId) const { return interfaceId >= 1 && interfaceId <= 3 && m_wantsTurn[interfaceId]; }

int32_t RtmfpConnection::now()
{
    using namespace std::chrono;
    // Only the low 32 bits are kept, so the clock wraps after about 49.7 days, from 2147483647 to
    // -2147483648. Compare times by their difference, not by size.
    return int32_t(uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
}

void RtmfpConnection::postEvent(int code, RtmfpJob* job)
{
    // The queue holds its own reference until completeJobs or teardown releases it.
    rtmfpRetain(job);
    m_jobs.emplace_back(code, job);
}

void RtmfpConnection::requestWritable(int32_t interfaceId)
{
    if (interfaceId >= 1 && interfaceId <= 3)
        m_wantsTurn[interfaceId] = true;
}

bool RtmfpConnection::sendDatagram(int32_t interfaceId, const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length)
{
    // Read once, so both tests see the same value. Sending stays possible while stopping, as the
    // closing instance may still have datagrams to send.
    const int state = m_state;
    if (state != kRunning && state != kStopping)
        return false;
    if (interfaceId == 3)
        return m_relay && m_relay->send(bytes, length, to);
    if (interfaceId != 1 && interfaceId != 2)
        return false;
    const Socket& socket = m_sockets[interfaceId - 1];
    if (socket.fd < 0 || to.family() != (interfaceId == 1 ? kRtmfpFamilyIPv4 : kRtmfpFamilyIPv6))
        return false;
    sockaddr_storage s {};
    socklen_t n = sizeof s;
    // A full send buffer makes the non-blocking send fail, which is reported as false; nothing is
    // queued here.
    return to.getSocketAddress(reinterpret_cast<sockaddr*>(&s), &n) &&
           ::sendto(socket.fd, bytes, length, 0, reinterpret_cast<sockaddr*>(&s), n) == ssize_t(length);
}

void RtmfpConnection::stopped()
{
    // The state comes before the mark, so an owner woken by waitStopped already finds it stopped.
    m_state = kStopped;
    m_thread.markStopped();
}

void RtmfpConnection::beginStop()
{
    if (m_state == kStopping || m_state == kStopped)
        return;
    m_state = kStopping;
    m_calls.stop();
    // The allocation is released while its socket is still there.
    if (m_relay)
        m_relay->close();
    m_instance->close(0);
}

void RtmfpConnection::completeJobs()
{
    while (!m_jobs.empty()) {
        auto [code, job] = m_jobs.front();
        // Removed before it is completed: completing it may post more events, which join the end
        // of the queue and are handled by this same loop.
        m_jobs.pop_front();
        m_instance->completeJob(code, job);
        rtmfpRelease(job);
    }
}

void RtmfpConnection::receiveRelayed()
{
    uint8_t buffer[kMaxDatagram];
    sockaddr_storage from {};
    socklen_t n = sizeof from;
    const ssize_t got = ::recvfrom(m_relaySocket.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
    if (got >= 0)
        m_relay->onDatagram(buffer, size_t(got), RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&from)), m_relaySocket.slot);
}

void RtmfpConnection::receive(Socket& socket)
{
    uint8_t buffer[kMaxDatagram];
    sockaddr_storage from {};
    socklen_t n = sizeof from;
    // Takes one datagram per call; others waiting keep the socket readable for the next poll. One
    // longer than 5000 bytes is cut to that size.
    const ssize_t got = ::recvfrom(socket.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
    if (got < 0)
        return;
    m_instance->onDatagram(buffer, size_t(got), RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&from)), socket.slot);
}

int RtmfpConnection::run()
{
    bool pollFailed = false;
    while (m_state != kStopped) {
        completeJobs();
        bool turn = false;
        for (bool wants : m_wantsTurn)
            turn = turn || wants;
        // A send turn still wanted makes the poll return at once; otherwise the instance says how
        // long to sleep.
        const int timeout = turn || !m_jobs.empty() ? 0 : m_instance->sleepTime(true);
        // The order is fixed, as the code below goes by index. poll skips negative descriptors, so
        // a missing socket or relay keeps its place without effect.
        std::vector<pollfd> fds = { { m_thread.stopFd(), POLLIN, 0 }, { m_calls.postedFd(), POLLIN, 0 }, { m_calls.marshalledFd(), POLLIN, 0 },
                                    { m_sockets[kIPv4].fd, POLLIN, 0 }, { m_sockets[kIPv6].fd, POLLIN, 0 }, { m_relaySocket.fd, POLLIN, 0 },
                                    { m_flowsWake.readFd(), POLLIN, 0 } };
        // The groups' multicast sockets come after the fixed seven.
        if (m_multicast)
            for (int fd : m_multicast->descriptors())
                fds.push_back({ fd, POLLIN, 0 });
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeout);
        m_clock = now();
        // An interrupted poll is no failure: the pass goes on to the timers and the loop polls
        // again.
        if (ready < 0 && errno != EINTR) {
            pollFailed = true;
            beginStop();
        } else if (ready > 0) {
            if (fds[0].revents) {
                // Without the drain the byte would keep the pipe readable, and the loop would spin
                // while the instance shuts down.
                m_thread.drainStop();
                beginStop();
            }
            // One posted call per pass, so that datagrams and timers get their turn between calls.
            if (fds[1].revents)
                m_calls.runOnePosted();
            if (fds[2].revents)
                m_calls.runMarshalled();
            for (int i = 0; i < 2; ++i) {
                if (fds[3 + i].revents & POLLIN)
                    receive(m_sockets[i]);
            }
            // The descriptors were gathered before the calls above ran, so the relay is tested
            // again here.
            if ((fds[5].revents & POLLIN) && m_relay)
                receiveRelayed();
            if (fds[6].revents) {
                // Drained before the check: a wake that arrives during the check leaves its byte
                // and brings another one.
                m_flowsWake.drain();
                if (m_state == kRunning)
                    checkConnectedFlows();
            }
            bool multicastReady = false;
            for (size_t i = 7; i < fds.size(); ++i)
                multicastReady = multicastReady || (fds[i].revents & POLLIN);
            // The stop may have begun earlier in this same pass.
            if (multicastReady && m_state == kRunning)
                m_multicast->receiveAll(m_engine);
        }
        m_instance->runTimers();
        completeJobs();
        for (int id = 1; id <= 3; ++id) {
            const int32_t slot = id == 3 ? m_relaySocket.slot : m_sockets[id - 1].slot;
            if (m_wantsTurn[id])
                m_wantsTurn[id] = slot >= 0 && m_instance->onInterfaceWritable(slot);
        }
        // A shut down instance reports it through its event 13.
        if (m_state == kStopping)
            completeJobs();
    }
    return pollFailed ? -1 : 0;
}

void RtmfpConnection::teardown()
{
    for (auto& job : m_jobs)
        rtmfpRelease(job.second);
    m_jobs.clear();
    // The flows go before the instance that carries them.
    while (auto* record = static_cast<RtmfpStreamRecord*>(m_records->first())) {
        // The list's reference may be the last one, so the record is held until its flows are
        // closed.
        record->retain();
        m_records->removeFirst();
        closeRecordFlows(record);
        record->release();
    }
    for (auto& [id, pending] : m_pending)
        pending.flow->release();
    m_pending.clear();
    while (auto* flow = static_cast<RtmfpSendFlow*>(m_flows->first())) {
        flow->retain();
        m_flows->removeFirst();
        flow->close();
        flow->release();
    }
    // Not released here: its reference was the list's, let go above. The return flow has a
    // reference of its own.
    m_serverFlow = nullptr;
    rtmfpRelease(m_serverReturnFlow);
    m_serverReturnFlow = nullptr;
    // The relay's timers are on the instance's list.
    dropRelay();
    if (m_engine)
        m_engine->close();
    rtmfpRelease(m_engine);
    m_engine = nullptr;
    // The engine's groups closed their sockets through it.
    m_multicast.reset();
    rtmfpRelease(m_instance);
    m_instance = nullptr;
    for (Socket& s : m_sockets) {
        if (s.fd >= 0)
            ::close(s.fd);
        // Back to fd -1, slot -1 and port 0, so a second teardown closes nothing twice and
        // localPort gives 0.
        s = Socket {};
    }
}
