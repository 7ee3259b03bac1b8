/*
 * Opens, drains and closes one UDP socket per joined multicast group, naming each by its slot in
 * m_entries. open converts the addresses, has openJoined create, bind and join the socket, and
 * stores the descriptor beside the engine's index; the slot number is the handle that close takes.
 * receiveAll walks the same slots and passes what it reads to the engine, which may close sockets
 * meanwhile. A slot with a negative descriptor is free, and slots are reused but not removed, so
 * live handles stay valid.
 */
#include "net/realtime/rtmfp/connection/RtmfpMulticastSocketSet.h"

#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

struct SystemAddress {
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

bool systemAddress(const RtmfpSocketAddress& in, SystemAddress& out)
{
    out.length = sizeof out.storage;
    return in.getSocketAddress(reinterpret_cast<sockaddr*>(&out.storage), &out.length) &&
           (out.family() == AF_INET || out.family() == AF_INET6);
}

// Membership on the interface the routing table gives the group, from any
// source or from 'source' only.
bool join(int fd, const SystemAddress& group, const SystemAddress* source)
{
    const int level = group.family() == AF_INET6 ? IPPROTO_IPV6 : IPPROTO_IP;
    if (source) {
        // Zero initialisation leaves the interface index 0, by which the kernel chooses the
        // interface.
        group_source_req request {};
        std::memcpy(&request.gsr_group, &group.storage, group.length);
        std::memcpy(&request.gsr_source, &source->storage, source->length);
        return ::setsockopt(fd, level, MCAST_JOIN_SOURCE_GROUP, &request, sizeof request) == 0;
    }
    group_req request {};
    std::memcpy(&request.gr_group, &group.storage, group.length);
    return ::setsockopt(fd, level, MCAST_JOIN_GROUP, &request, sizeof request) == 0;
}

int openJoined(const SystemAddress& group, const SystemAddress* source)
{
    // Non-blocking because receiveAll reads until recvfrom fails; a blocking socket would stall
    // there once drained.
    const int fd = ::socket(group.family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Address reuse alone: every socket bound to the group's port hears
    // each datagram (port reuse would hand each to one of them).
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Set before bind, as the option cannot be changed on a bound IPv6 socket.
    if (group.family() == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // Bound to the group address itself, so that other groups on the same
    // port are not heard here.
    if (::bind(fd, group.get(), group.length) != 0 || !join(fd, group, source)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

RtmfpMulticastSocketSet::RtmfpMulticastSocketSet(Sender sender) : m_sender(std::move(sender)) {}

RtmfpMulticastSocketSet::~RtmfpMulticastSocketSet()
{
    for (Entry& entry : m_entries)
        if (entry.fd >= 0)
            ::close(entry.fd);
}

int32_t RtmfpMulticastSocketSet::open(RtmfpEngine*, void*, const RtmfpSocketAddress& group, const RtmfpSocketAddress* source, int32_t index)
{
    SystemAddress groupAddress, sourceAddress;
    if (!systemAddress(group, groupAddress) || (source && !systemAddress(*source, sourceAddress)) ||
        (source && sourceAddress.family() != groupAddress.family()))
        return -1;
    const int fd = openJoined(groupAddress, source ? &sourceAddress : nullptr);
    if (fd < 0)
        return -1;
    // The lowest free slot is taken first: with handles 0, 1 and 2 open, closing 1 makes the next
    // open return 1. A closed handle must therefore not be kept.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].fd < 0) {
            m_entries[i] = { fd, index };
            return int32_t(i);
        }
    m_entries.push_back({ fd, index });
    return int32_t(m_entries.size() - 1);
}

void RtmfpMulticastSocketSet::close(RtmfpEngine*, void*, int32_t handle)
{
    // A second close of the same handle stops here, so it cannot close a descriptor number the
    // system has since given to something else.
    if (handle < 0 || size_t(handle) >= m_entries.size() || m_entries[size_t(handle)].fd < 0)
        return;
    ::close(m_entries[size_t(handle)].fd);
    m_entries[size_t(handle)] = Entry {};
}

bool RtmfpMulticastSocketSet::send(RtmfpEngine*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& group)
{
    // An empty sender gives false rather than a throw.
    return m_sender && m_sender(group, bytes, length);
}

std::vector<int> RtmfpMulticastSocketSet::descriptors() const
{
    std::vector<int> out;
    for (const Entry& entry : m_entries)
        if (entry.fd >= 0)
            out.push_back(entry.fd);
    return out;
}

size_t RtmfpMulticastSocketSet::openCount() const { return descriptors().size(); }

int RtmfpMulticastSocketSet::receiveAll(RtmfpEngine* engine)
{
    int handed = 0;
    // A 9000-byte datagram is cut to 8193 bytes, which is above kLargest and so still shows as
    // oversized.
    uint8_t buffer[kLargest + 1];
    // A socket the engine closes on the way is skipped from then on.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Slots are indexed afresh on each pass, since a callback that opens a socket may
        // reallocate m_entries.
        while (m_entries[i].fd >= 0) {
            sockaddr_storage from {};
            socklen_t n = sizeof from;
            const ssize_t got = ::recvfrom(m_entries[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0)
                break;
            // Empty datagrams count too, and with a null engine the data is read, counted and
            // dropped.
            ++handed;
            if (engine)
                engine->onMulticastDatagram(buffer, size_t(got), RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&from)), m_entries[i].index);
        }
    }
    return handed;
}
