#include "net/realtime/rtmp/ZpadManager.h"

#include "base/Clock.h"
#include "base/fixedmath/FastRandom.h"
#include "platform/threads/PlatformSleep.h"

#include <algorithm>
#include <poll.h>
#include <pthread.h>
#include <system_error>

namespace qnet {

namespace {

constexpr int kReceiveStepMs = 20;

uint32_t processNoise() { return uint32_t(base::integerNoise(int32_t(base::monotonicMillis()))); }

} // namespace

ZpadManager::ZpadManager(const base::Clock& clock, ZpadTargets targets)
    : m_clock(clock)
    , m_targets(std::move(targets))
{
}

ZpadManager::~ZpadManager()
{
    stopTaking();
    m_stopping.store(true, std::memory_order_release);
    for (std::thread& receiver : m_receivers)
        if (receiver.joinable())
            receiver.join();
    for (UDPSocket& socket : m_sockets)
        socket.close();
}

void ZpadManager::stopTaking()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_taking = false;
}

void ZpadManager::discover(uint16_t port, const std::string& uri, int32_t zone, int32_t waitMs,
    const std::atomic<bool>* abandoned)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_request.empty())
            return;
        m_request = zpadRequest(processNoise(), int32_t(m_clock.nowMillis()), zone, uri).serialize();
    }
    const std::string* targets[2] = { &m_targets.ipv4, &m_targets.ipv6 };
    const int32_t families[2] = { kFamilyIPv4, kFamilyIPv6 };
    bool listening = false;
    for (int i = 0; i < 2; ++i) {
        const long sent = m_sockets[i].broadcast(m_request.data(), m_request.size(), port, families[i],
            targets[i]->c_str());
        if (sent != long(m_request.size())) {
            m_sockets[i].close();
            continue;
        }
        try {
            m_receivers[i] = std::thread([this, i] { receive(m_sockets[i]); });
            listening = true;
        } catch (const std::system_error&) {
            m_sockets[i].close();
        }
    }
    for (int32_t left = listening ? waitMs : 0; left > 0; left -= kReceiveStepMs) {
        if (abandoned && abandoned->load(std::memory_order_acquire))
            break;
        platform::sleepMillis(uint32_t(std::min(left, kReceiveStepMs)));
    }
    stopTaking();
}

void ZpadManager::receive(UDPSocket& socket)
{
    pthread_setname_np(pthread_self(), kThreadName);
    uint8_t answer[kAnswerLimit];
    while (!m_stopping.load(std::memory_order_acquire)) {
        pollfd waited { socket.getDescriptor(), POLLIN, 0 };
        const int ready = poll(&waited, 1, kReceiveStepMs);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        SocketAddress sender;
        const long count = socket.receiveFrom(answer, sizeof answer, &sender);
        if (count < 1)
            break;
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_taking)
            break;
        const uint8_t reply = 0;
        socket.sendTo(&reply, 1, sender);
        if (std::optional<ZpadNode> node = zpadAnswerNode(answer, size_t(count)))
            m_nodes.push_back(std::move(*node));
    }
    socket.close();
}

std::optional<ZpadNode> ZpadManager::bestNode()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_taking = false;
    const ZpadNode* best = nullptr;
    for (const ZpadNode& node : m_nodes)
        if (!best || node.affinity < best->affinity || (node.affinity == best->affinity && (processNoise() & 1)))
            best = &node;
    if (!best)
        return std::nullopt;
    return *best;
}

std::vector<uint8_t> ZpadManager::request() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_request;
}

std::vector<ZpadNode> ZpadManager::nodes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_nodes;
}

} // namespace qnet
