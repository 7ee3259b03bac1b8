/*
 * Turns the kernel's route-netlink notifications into onReachabilityChanged() calls. start() opens
 * a non-blocking socket and joins the run loop, dispatch() drains that socket when the loop asks,
 * and the destructor undoes both. m_socket stays -1 until the bind has succeeded, so a failed
 * start() leaves nothing to undo and can be called again.
 */
#include "net/monitor/ReachabilityNetworkDetector.h"

#include "net/netinfo/NetlinkChanges.h"
#include "platform/runloop/RunLoop.h"

#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qnet {

ReachabilityNetworkDetector::~ReachabilityNetworkDetector()
{
    // The loop lets go first; a dispatch() after the close would read a dead descriptor.
    if (m_scheduled)
        m_loop->removeSource(this);
    if (m_socket >= 0)
        ::close(m_socket);
}

void ReachabilityNetworkDetector::start()
{
    if (m_socket >= 0 || !m_loop)
        return;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return;
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    m_socket = fd;
    m_loop->addSource(this);
    m_scheduled = true;
}

bool ReachabilityNetworkDetector::handleDatagram(const uint8_t* datagram, size_t length)
{
    if (!summarizeNetlinkDatagram(datagram, length).changed())
        return false;
    onReachabilityChanged();
    return true;
}

void ReachabilityNetworkDetector::dispatch()
{
    // Everything waiting is read; one change told per turn however many
    // messages came.
    bool changed = false;
    alignas(nlmsghdr) uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) {
                // The kernel dropped notifications: something changed.
                changed = true;
                continue;
            }
            // Usually EAGAIN: the non-blocking socket has been emptied.
            break;
        }
        if (n == 0)
            break;
        // Once changed is true the summary is skipped, yet the reads go on so that the queue is
        // empty for the next turn.
        changed = changed || summarizeNetlinkDatagram(buffer, size_t(n)).changed();
    }
    if (changed)
        onReachabilityChanged();
}

} // namespace qnet
