#pragma once
// The connection's byte channel when it tunnels over HTTP or HTTPS: every
// flush of the writer is a numbered POST, and the responses, read in the
// order their requests went, carry the server's bytes.
//
// open: the ident step (plain HTTP only: "/fcs/ident2", whose answer may
// name the address to use instead of the given host), then "/open/1",
// whose first line is the session id; opening on an ident address that
// fails is retried once on the given host. Later paths are path + "/" +
// session id + "/" + sequence number (0 after open). At most the server's
// "X-RTMPT-Max-Pipelined-Requests" (1 without it) responses wait to be
// read (the one being read among them) while one more is sent. Each response starts with an interval byte
// asking how soon to poll ("/idle") when no request is outstanding; one
// with bit 0 clear ends the tunnel.
//
// Threads: the writer posts (post, idle), the reader receives; stop comes
// from any thread, and close once the writer no longer posts and the
// reader has ended (the connection's writer thread, as it ends). Reads of
// a response wait at most 10,000 ms on the player's clock.

#include "net/realtime/rtmp/RtmptRequestQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace base { class Clock; }
namespace platform { class CFHttpConnection; }

namespace qnet {

// What the tunnel asks of the connection that owns it.
class RtmptTunnelOwner {
public:
    // The connection was closed: an open in progress ends at once.
    virtual bool tunnelOwnerClosed() const = 0;
    // Asks the writer to post "/idle" at its next pass, and wakes it.
    virtual void requestPoll() = 0;
    // Wakes the writer (the tunnel closes under it).
    virtual void wakeForTunnel() = 0;
    // The connect URL's permission check, applied to an ident address.
    virtual bool permitsTunnelHost(const std::string& host, int32_t port) = 0;

protected:
    ~RtmptTunnelOwner() = default;
};

class RtmptTunnel {
public:
    static constexpr uint32_t kPollSleepMs = 20;
    static constexpr size_t kIdentLineLimit = 40;
    static constexpr size_t kOpenLineLimit = 32;

    struct Settings {
        // "name:port:address" entries pinning a host name to an address for
        // the tunnel's requests, as a hosts file would (empty: the resolver's).
        std::vector<std::string> hostAddresses;
    };

    RtmptTunnel(RtmptTunnelOwner& owner, const base::Clock& clock, Settings settings = {});
    // close.
    ~RtmptTunnel();
    RtmptTunnel(const RtmptTunnel&) = delete;
    RtmptTunnel& operator=(const RtmptTunnel&) = delete;

    bool open(const std::string& host, int32_t port, bool https);
    // n, or -1 on failure or without a session.
    long post(const std::string& path, const uint8_t* bytes, size_t n);
    // Bytes of the server's responses; 0 without a session; -1 once the
    // tunnel ended (or stop was called).
    long receive(uint8_t* buffer, size_t n);
    // Posts "/idle" when no request is queued: its result, else 0.
    long idle();
    void close();
    // The next receive returns -1; a response being read ends now.
    void stop();
    void setContentType(std::string contentType);

    bool hasSession() const;
    std::string sessionId() const;
    // The host the session lives on (the ident address when that was used).
    std::string host() const;
    uint32_t pollInterval() const { return m_pollInterval.load(std::memory_order_acquire); }
    uint32_t maxPipelinedRequests() const { return m_maxPipelined.load(std::memory_order_acquire); }
    uint32_t sequenceNumber() const { return m_sequence.load(std::memory_order_acquire); }
    // Responses whose interval byte has been read, since construction.
    uint32_t responsesRead() const { return m_responsesRead.load(std::memory_order_acquire); }

private:
    std::unique_ptr<platform::CFHttpConnection> makeRequest() const;
    // One "/open/1" on 'host': the session id, or empty.
    std::string openOn(RtmptRequest& opening, const std::string& host, int32_t port, bool https, uint32_t& pipelined);
    std::string contentType() const;
    std::string identAddress(platform::CFHttpConnection& request, const std::string& host, int32_t port);
    bool takeStop();
    // Requests sent whose responses are not read to their end.
    size_t outstanding();
    void dropCurrent();
    std::string urlHost() const;

    RtmptTunnelOwner& m_owner;
    const base::Clock& m_clock;
    Settings m_settings;

    std::mutex m_sendLock;   // a request being made and sent
    mutable std::mutex m_stateLock;   // host, port, https, session id, content type
    std::string m_host;
    int32_t m_port = 0;
    bool m_https = false;
    std::string m_sessionId;
    std::string m_contentType;
    std::atomic<uint32_t> m_sequence { 0 };

    std::mutex m_stopLock;
    bool m_stop = false;

    RtmptRequestQueue m_queue;
    std::mutex m_currentLock;
    std::shared_ptr<RtmptRequest> m_current;   // the reader's, under m_currentLock
    std::atomic<uint32_t> m_pollInterval { 0 };
    std::atomic<uint64_t> m_lastResponse { 0 };
    std::atomic<uint32_t> m_responsesRead { 0 };

    std::mutex m_openLock;
    platform::CFHttpConnection* m_openRequest = nullptr;   // under m_openLock
    std::atomic<uint32_t> m_maxPipelined { 1 };
};

} // namespace qnet
