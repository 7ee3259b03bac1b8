#pragma once
// The connection's IP multicast sockets: one non-blocking UDP socket a
// group address, bound to that address and port (shared with other
// sockets of the host), joined from any source or, for a source-specific
// address, from that source only. Datagrams to a group go out through the
// sender the connection gives (its own socket of the family, so members
// answer the address its sessions use). Received datagrams of at most
// kLargest + 1 bytes (so an oversized one is still told apart) go to the
// engine with the socket's index. RTMFP thread only.

#include "net/realtime/rtmfp/engine/RtmfpMulticastSockets.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class RtmfpMulticastSocketSet final : public RtmfpMulticastSockets {
public:
    using Sender = std::function<bool(const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length)>;
    static constexpr size_t kLargest = 8192;

    explicit RtmfpMulticastSocketSet(Sender sender);
    ~RtmfpMulticastSocketSet() override;

    int32_t open(RtmfpEngine* engine, void* cookie, const RtmfpSocketAddress& group, const RtmfpSocketAddress* source, int32_t index) override;
    void close(RtmfpEngine* engine, void* cookie, int32_t handle) override;
    bool send(RtmfpEngine* engine, void* cookie, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& group) override;

    // The descriptors of the open sockets (for the loop's poll).
    std::vector<int> descriptors() const;
    size_t openCount() const;
    // Reads every datagram waiting on any socket and hands it to 'engine';
    // the count handed over.
    int receiveAll(RtmfpEngine* engine);

private:
    struct Entry {
        int fd = -1;
        int32_t index = -1;
    };
    Sender m_sender;
    std::vector<Entry> m_entries;
};
