#pragma once
// The tunnel's sent requests whose responses are still to be read, oldest
// first: the writer thread pushes, the reader thread pops. Each holds its
// HTTP connection and the reader of its response.

#include "net/realtime/rtmp/RtmptProtocol.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace platform { class CFHttpConnection; }

namespace qnet {

struct RtmptRequest final : RtmptByteSource {
    explicit RtmptRequest(std::unique_ptr<platform::CFHttpConnection> connection);
    ~RtmptRequest();
    long read(uint8_t* buffer, size_t size) override;

    std::unique_ptr<platform::CFHttpConnection> http;
    RtmptResponseReader response;
};

class RtmptRequestQueue {
public:
    void push(std::shared_ptr<RtmptRequest> request);
    // The oldest, or null.
    std::shared_ptr<RtmptRequest> pop();
    // Closes and lets go of every queued request.
    void clear();
    size_t count() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::shared_ptr<RtmptRequest>> m_requests;
};

} // namespace qnet
