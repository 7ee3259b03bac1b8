#pragma once
// The stand-in for the phone's URL-loading framework: HTTP and HTTPS
// transfers over libcurl's multi interface, one multi handle and one loader
// thread per loader (a player has one). Curl follows no redirects: each 3xx
// ends its transfer with that response, for the caller's redirect rules.
//
// Results reach the owner only through the sink, called on the loader
// thread after curl has returned, never from inside a curl callback: for
// each transfer one response (the last one curl received: a 401 answered
// with credentials shows the answer's; a final one is delivered as soon as
// its header block is in, before any body), its data blocks in order, then one
// finish or one failure. The sink typically posts them as messages to the
// owner's thread. A cancelled transfer delivers nothing more.
//
// Cookies live in one in-memory share per loader (cookies(), which the
// player's HTTP connections use too); there is no response cache. HTTPS trusts the system store and the CA file of the settings.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class CookieShare;

struct UrlLoadRequest {
    std::string url;
    std::string method = "GET";
    // "Name: value" lines, sent as given (repeated names kept).
    std::vector<std::string> headers;
    std::string body;
    bool hasBody = false;
    bool manageCookies = true;
    // The whole transfer's limit (0: none) and the idle limit: a transfer
    // that neither receives nor sends a byte for that long (connecting,
    // waiting for the response, or stalled in its body; not while held by
    // back-pressure) fails with curl's time-out code. 0: the platform's
    // default, UrlLoader::kDefaultIdleTimeoutMs.
    int64_t timeoutMs = 0;
    int64_t idleTimeoutMs = 0;
    // Credentials answer one authentication challenge.
    std::string authUser;
    std::string authPassword;
    // The caller's own value, handed back with every event.
    int64_t tag = 0;
    // Body bytes that may be on their way to the owner, received and not
    // yet reported handled (UrlLoader::taken); curl stops receiving while
    // that many are. 0: no bound (the owner never reports).
    int64_t deliveryWindow = 0;
};

struct UrlLoadEvent {
    enum class Kind { Response, Data, Finish, Failure };
    Kind kind = Kind::Finish;
    int32_t status = 0;          // Response
    std::string url;             // Response: the URL the response came from
    std::string headers;         // Response: "Name: value\r\n" lines
    std::string data;            // Data
    int32_t code = 0;            // Failure: the curl result code
    int64_t tag = 0;             // the request's tag
};

struct UrlLoaderSettings {
    // A PEM file of certificates trusted besides the system store; empty
    // for the process's TLS trust file (platform::setTlsTrustFile), if any.
    std::string caFile;
};

class UrlLoader {
public:
    using Sink = std::function<void(uint64_t transfer, UrlLoadEvent event)>;
    // The phone's default time-out interval of a request that sets none.
    static constexpr int64_t kDefaultIdleTimeoutMs = 60 * 1000;

    UrlLoader(Sink sink, UrlLoaderSettings settings = {});
    // Cancels every transfer and joins the loader thread.
    ~UrlLoader();
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    // A new transfer's id (never 0); it starts on the loader thread.
    uint64_t start(UrlLoadRequest request);
    // No event of the transfer is delivered after this returns.
    void cancel(uint64_t transfer);
    // Back-pressure: once the transfer's body has reached 'bodyBytes' bytes
    // (counted from its first), curl stops receiving it; at most one more
    // block of curl's is taken past that. resume() receives again. A
    // transfer that is not running ignores these.
    void pauseAt(uint64_t transfer, int64_t bodyBytes);
    void resume(uint64_t transfer);
    // The owner has handled the transfer's first 'bodyBytes' body bytes:
    // with a delivery window, receiving goes on.
    void taken(uint64_t transfer, int64_t bodyBytes);
    // The loader's cookie store.
    std::shared_ptr<CookieShare> cookies() const;

    // The loader thread's records (UrlLoader.cpp).
    struct Transfer;
    struct Flow;
    struct Shared;

private:
    void run();

    std::unique_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace platform
