#include "net/realtime/rtmp/RtmpConnection.h"

#include "net/monitor/NetworkMonitor.h"

namespace qnet {

void RtmpConnection::onNetworkChange(const NetworkMonitor* monitor)
{
    if (m_owner)
        m_owner->postStatus(kNetworkChange, "status");
    if (!isOpen())
        return;
    // No peer-to-peer session is hosted here, so the local address decides:
    // one that is unknown, or no longer the device's, ends the connection.
    const SocketAddress local = m_channel.localAddress();
    if (!local.isValid() || !monitor || !monitor->isLocalAddress(local))
        m_closed.store(true, std::memory_order_release);
}

} // namespace qnet
