#pragma once
// A small HTTP/1.1 client for one server at a time, apart from the URL
// loader: libcurl easy handles, each driven by a multi handle of its own.
// Two users:
// - the real-time transport's HTTP tunnel posts a body and reads the reply
//   with blocking calls from its worker threads (post, read, close);
// - uploads build a request (setServer, prepareRequest, appendBody), stream
//   it on the main thread's run loop (startStreamed) and poll bytesWritten,
//   the status and the reply once a frame.
//
// post, read and close may come from different worker threads; with a gate
// (asked for at construction) they exclude each other. read's limit of
// 10000 ms without data runs on the clock given at construction (the
// player's), so headless runs can move it by hand. close sets 'busy' while
// it runs: a post meanwhile is refused, a read ends.
//
// Requests never use a proxy from the environment: only the system proxy
// setting (ProxySetting.h) names one. "Expect: 100-continue" is never sent;
// an interim 1xx response a server sends unasked is read past, so the
// status is the final response's. HTTPS trusts the system store and the
// TLS trust file (platform/tls).

#include "base/Clock.h"
#include "platform/runloop/RunLoopSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class CookieShare;
class PlatformEvent;
class RunLoop;

class CFHttpConnection final : private RunLoopSource {
public:
    static constexpr int64_t kReadLimitMs = 10000;
    static constexpr int kPollMs = 20;

    // 'cookies' is the player's cookie store (null: no cookies); 'gated'
    // makes the gate that serialises post, read and close.
    CFHttpConnection(const base::Clock& clock, std::shared_ptr<CookieShare> cookies, bool gated);
    // close.
    ~CFHttpConnection() override;
    CFHttpConnection(const CFHttpConnection&) = delete;
    CFHttpConnection& operator=(const CFHttpConnection&) = delete;

    void setManageCookies(bool manage) { m_manageCookies = manage; }
    // The "User-Agent" of the requests prepared from now on (the player's
    // own by default).
    void setUserAgent(std::string userAgent) { m_userAgent = std::move(userAgent); }

    // "name:port:address" entries that pin host names to addresses for the
    // posts from now on, as a hosts file would.
    void setHostAddresses(std::vector<std::string> entries) { m_hostAddresses = std::move(entries); }

    // ---- The tunnel's blocking calls ----
    // A POST of 'body' to scheme://host:port/path, with "Content-Type" when
    // 'contentType' is not empty. Blocks until the request has been sent
    // (the response stream is open: true), the transfer failed, or
    // kReadLimitMs passed on the clock. False at once while busy; a failure
    // closes the connection (unless busy).
    bool post(const std::string& host, const std::string& path, int32_t port, const uint8_t* body, size_t length,
        bool secure, const std::string& contentType);
    // Reply bytes read (> 0), or -1 at the end, after an error, while busy,
    // or after kReadLimitMs without data (which also releases the stream:
    // later reads give -1 at once). Sleeps kPollMs between tries.
    long read(uint8_t* buffer, size_t size);
    // Releases the request, the streams, the body and the reply text.
    // Nothing while already closing. A streamed connection is closed on
    // its run loop's thread.
    void close();

    // ---- The upload's request ----
    // Stores the server; drops any body and reply text; status 0. True.
    bool setServer(const std::string& host, int32_t port, bool secure);
    // The request for 'path' with its headers, in this order: "Connection:
    // Close", "User-Agent", "x-zolvo-version", "Accept-Types: text/*", the
    // header text (first line "Content-Type" when not empty, then "Name:
    // value" lines, CR/LF separated; a repeated name keeps its first place
    // and its last value), "Content-Length". curl puts "Host" and, when the
    // store's cookies are managed and match, "Cookie" before them. False for
    // a URL, method or header that is not ASCII text, or a URL without a host.
    bool prepareRequest(const std::string& path, const std::string& headerText, uint32_t bodyLength,
        const std::string& method);
    // Appends to the body, at most up to the length prepareRequest declared.
    void appendBody(const uint8_t* bytes, size_t length);
    // Sends the request with its body on 'loop' (the calling thread's run
    // loop, which must go on turning): 0 started, 1 failed (closed).
    int startStreamed(RunLoop& loop);
    // Request bytes the transfer has sent (body bytes, from curl's upload
    // progress); 0 when unknown.
    int64_t bytesWritten() const { return m_bytesWritten.load(std::memory_order_acquire); }

    // ---- The response ----
    // The last response's status; -1 after a transfer error; 0 when none.
    int32_t getStatus() const { return m_status.load(std::memory_order_acquire); }
    // "Name: value\r\n" lines of the last response's headers.
    std::string responseHeaders() const;
    // Its "Location" header.
    std::string location() const;
    // The streamed request's reply (streaming thread only).
    const std::string& responseBody() const { return m_responseBody; }
    // The streamed transfer has ended (streaming thread only).
    bool streamedEnded() const;

    bool busy() const { return m_busy.load(std::memory_order_acquire); }
    // Posts and reads under way (past the gate, when there is one).
    int callsRunning() const { return m_calls.load(std::memory_order_acquire); }
    bool streamOpen() const { return m_streamOpen.load(std::memory_order_acquire); }

    // The request's header lines as prepareRequest built them.
    const std::vector<std::string>& requestHeaderLines() const { return m_requestLines; }

    struct Transfer;

private:
    // RunLoopSource: the streamed transfer's events.
    int maxWaitMillis() const override;
    void dispatch() override;

    std::string serverURL(const std::string& path) const;
    // Parses the response header message of 'transfer' once.
    void parseResponse(Transfer& transfer);
    void releaseTransfer();
    // The gate around a post or a read, counted in m_calls.
    void takeGate();
    void releaseGate();

    const base::Clock& m_clock;
    std::shared_ptr<CookieShare> m_cookies;
    std::unique_ptr<PlatformEvent> m_gate;
    bool m_manageCookies = true;
    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_streamOpen { false };
    std::atomic<int32_t> m_status { 0 };
    std::atomic<int64_t> m_bytesWritten { 0 };
    std::atomic<int> m_calls { 0 };

    std::string m_host;
    std::string m_userAgent;
    std::vector<std::string> m_hostAddresses;
    int32_t m_port = 0;
    bool m_secure = false;

    // The prepared request and its body (its capacity fixed at prepare).
    std::string m_url;
    std::string m_method;
    std::vector<std::string> m_requestLines;
    std::vector<uint8_t> m_body;
    uint32_t m_bodyCapacity = 0;
    bool m_prepared = false;

    mutable std::mutex m_textLock;   // m_responseHeaders, m_location
    std::string m_responseHeaders;
    std::string m_location;
    std::string m_responseBody;

    std::unique_ptr<Transfer> m_transfer;
    RunLoop* m_loop = nullptr;       // the streamed transfer's loop
};

} // namespace platform
