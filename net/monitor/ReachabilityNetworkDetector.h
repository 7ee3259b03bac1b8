#pragma once
// This platform's reachability watch: a route-netlink socket joined to the
// link and address groups (IPv4 and IPv6), asked once per run-loop turn.
// Any datagram that holds a link or address message tells the owner once.
//
// start() opens the socket and adds the detector to the run loop; when the
// socket cannot be made, or there is no loop, nothing is scheduled and the
// owner is never told. The destructor leaves the loop and closes the
// socket. Loop thread only.

#include "net/monitor/NetworkMonitor.h"
#include "platform/runloop/RunLoopSource.h"

#include <cstddef>
#include <cstdint>

namespace platform { class RunLoop; }

namespace qnet {

class ReachabilityNetworkDetector final : public NetworkMonitor, private platform::RunLoopSource {
public:
    ReachabilityNetworkDetector(ReachabilityListener* owner, platform::RunLoop* loop) : NetworkMonitor(owner), m_loop(loop) { }
    ~ReachabilityNetworkDetector() override;

    bool isLocalAddress(const SocketAddress&) const override { return false; }
    void start() override;

    bool isScheduled() const { return m_scheduled; }
    // Tells the owner when 'datagram' reports a change; what dispatch does
    // with each datagram it reads.
    bool handleDatagram(const uint8_t* datagram, size_t length);

    // How long a turn may block before the socket is read again.
    static constexpr int kPollMillis = 250;

private:
    int maxWaitMillis() const override { return kPollMillis; }
    void dispatch() override;

    platform::RunLoop* m_loop;
    int m_socket = -1;
    bool m_scheduled = false;
};

} // namespace qnet
