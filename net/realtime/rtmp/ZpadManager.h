#pragma once
// Proxy discovery for one connect attempt: the request goes out once over
// IPv4 broadcast and IPv6 all-nodes multicast (both targets a setting),
// a receiver thread per socket ("ZPAD") answers each sender with one byte
// and keeps the nodes whose answers pass, and bestNode picks the smallest
// affinity (a tie by a pseudo-random bit).
//
// Threads end by themselves: each polls its socket in short steps, sees
// the manager's stop mark and closes its own socket; nothing is closed
// under them. After bestNode (or the wait) no node is taken any more.

#include "net/realtime/rtmp/ZpadPacket.h"
#include "net/sockets/UDPSocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace base { class Clock; }

namespace qnet {

struct ZpadTargets {
    std::string ipv4 = "255.255.255.255";
    std::string ipv6 = "ff02::1";
};

class ZpadManager {
public:
    static constexpr const char* kThreadName = "ZPAD";
    static constexpr size_t kAnswerLimit = 1024;

    ZpadManager(const base::Clock& clock, ZpadTargets targets);
    // Stops and joins the receivers.
    ~ZpadManager();
    ZpadManager(const ZpadManager&) = delete;
    ZpadManager& operator=(const ZpadManager&) = delete;

    // Sends the request and waits 'waitMs' for answers (once per manager),
    // or until 'abandoned' (when given) is set: a script may ask for a wait
    // of weeks, which must not hold up the end of its transport.
    void discover(uint16_t port, const std::string& uri, int32_t zone, int32_t waitMs,
        const std::atomic<bool>* abandoned = nullptr);
    // Takes no more nodes; the one with the smallest affinity, or none.
    std::optional<ZpadNode> bestNode();

    // What went out (empty before discover) and the nodes kept so far.
    std::vector<uint8_t> request() const;
    std::vector<ZpadNode> nodes() const;

private:
    void receive(UDPSocket& socket);
    void stopTaking();

    const base::Clock& m_clock;
    ZpadTargets m_targets;
    UDPSocket m_sockets[2];
    std::thread m_receivers[2];
    std::atomic<bool> m_stopping { false };

    mutable std::mutex m_lock;
    bool m_taking = true;   // under m_lock
    std::vector<ZpadNode> m_nodes;
    std::vector<uint8_t> m_request;
};

} // namespace qnet
