#include "net/realtime/rtmfp/connection/RtmfpMulticastSocketSet.h"

#include "net/address/SocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/sockets/UDPSocket.h"

#include <sys/socket.h>

namespace {

bool systemAddress(const RtmfpSocketAddress& in, qnet::SocketAddress& out)
{
    sockaddr_storage s {};
    socklen_t n = sizeof s;
    if (!in.getSocketAddress(reinterpret_cast<sockaddr*>(&s), &n))
        return false;
    out.set(&s, n);
    return out.isValid();
}

} // namespace

RtmfpMulticastSocketSet::RtmfpMulticastSocketSet(Sender sender) : m_sender(std::move(sender)) {}

RtmfpMulticastSocketSet::~RtmfpMulticastSocketSet() = default;

int32_t RtmfpMulticastSocketSet::open(RtmfpEngine*, void*, const RtmfpSocketAddress& group, const RtmfpSocketAddress* source, int32_t index)
{
    qnet::SocketAddress groupAddress, sourceAddress;
    if (!systemAddress(group, groupAddress) || (source && !systemAddress(*source, sourceAddress)) ||
        (source && sourceAddress.family() != groupAddress.family()))
        return -1;
    auto socket = std::make_unique<qnet::UDPSocket>();
    if (!socket->open(groupAddress.family()) || !socket->setReuseAddress(true) || !socket->bindAddress(groupAddress))
        return -1;
    const bool joined = source ? socket->joinSourceGroup(groupAddress, sourceAddress) : socket->setMembership(true, groupAddress);
    if (!joined)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].socket) {
            m_entries[i] = { std::move(socket), index };
            return int32_t(i);
        }
    m_entries.push_back({ std::move(socket), index });
    return int32_t(m_entries.size() - 1);
}

void RtmfpMulticastSocketSet::close(RtmfpEngine*, void*, int32_t handle)
{
    if (handle >= 0 && size_t(handle) < m_entries.size())
        m_entries[size_t(handle)] = Entry {};
}

bool RtmfpMulticastSocketSet::send(RtmfpEngine*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& group)
{
    return m_sender && m_sender(group, bytes, length);
}

std::vector<int> RtmfpMulticastSocketSet::descriptors() const
{
    std::vector<int> out;
    for (const Entry& entry : m_entries)
        if (entry.socket)
            out.push_back(entry.socket->getDescriptor());
    return out;
}

size_t RtmfpMulticastSocketSet::openCount() const { return descriptors().size(); }

int RtmfpMulticastSocketSet::receiveAll(RtmfpEngine* engine)
{
    int handed = 0;
    uint8_t buffer[kLargest + 1];
    // A socket the engine closes on the way is skipped from then on.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        while (m_entries[i].socket) {
            qnet::SocketAddress from;
            const long got = m_entries[i].socket->receiveFrom(buffer, sizeof buffer, &from);
            if (got < 0)
                break;
            const RtmfpSocketAddress source(from.systemAddress());
            ++handed;
            if (engine)
                engine->onMulticastDatagram(buffer, size_t(got), source, m_entries[i].index);
        }
    }
    return handed;
}
