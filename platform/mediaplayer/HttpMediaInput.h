#pragma once
// http and https inputs of the platform player, read through a UrlLoader
// of their own (one loader thread for every input a set opens). The
// transfer's body comes in on the loader thread into a locked buffer the
// player's thread reads from; the transfer's delivery window caps that
// buffer (curl stops receiving while 'window' bytes wait unread), so a
// slow reader pauses the transfer rather than growing the buffer.
//
// A read waits, at most 'waitMs', for bytes, the end or a failure; a wait
// that runs out, an error response (400 and up), a redirect (the loader
// follows none: the caller may, after its own checks, from redirection())
// and a failed transfer all read as an error. A seek beyond
// what is buffered starts a new ranged request when the first response
// announced a length and "Accept-Ranges: bytes"; without both the input
// is not seekable. close() ends every open input at once: waiting reads
// return an error and none starts again.

#include "platform/mediaplayer/MediaInput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class UrlLoader;
struct UrlLoadEvent;

struct HttpInputLimits {
    // Unread body bytes a transfer may have delivered before it pauses.
    int64_t window = 4 << 20;
    // The longest a read, size or seek waits for the transfer.
    int32_t waitMs = 15000;
    // A transfer that receives nothing for this long fails.
    int64_t idleTimeoutMs = 15000;
};

// What an input takes from its first response's "Name: value\r\n" lines:
// the length (Content-Length; -1 when absent or not a plain decimal
// number) and whether ranged requests may seek it (a length and
// "Accept-Ranges: bytes").
struct HttpInputResponse {
    int64_t size = -1;
    bool ranges = false;
};
HttpInputResponse readInputResponse(const std::string& headers);

class HttpMediaInputs {
public:
    explicit HttpMediaInputs(HttpInputLimits limits = {});
    // Ends every input and joins the loader thread.
    ~HttpMediaInputs();
    HttpMediaInputs(const HttpMediaInputs&) = delete;
    HttpMediaInputs& operator=(const HttpMediaInputs&) = delete;

    // Any thread: an input whose transfer of 'url' has started. Null once
    // closed. The input must not outlive this set.
    std::unique_ptr<MediaInput> open(const std::string& url);
    // The Location, as sent, of the redirect (301, 302, 303, 307 or 308)
    // that answered 'input', one this set opened; "" for any other answer.
    // Waits for the answer as a read does.
    std::string redirection(MediaInput& input);
    // Any thread: ends every input open now (their reads answer errors
    // without waiting); inputs opened later read normally.
    void closeAll();

    struct State;

private:
    class Input;
    void deliver(uint64_t transfer, UrlLoadEvent event);
    uint64_t start(const std::shared_ptr<State>& state, int64_t from);
    void forget(uint64_t transfer);

    HttpInputLimits m_limits;
    std::mutex m_lock;
    std::map<uint64_t, std::shared_ptr<State>> m_transfers;
    // Last, so that its thread stops before the map goes.
    std::unique_ptr<UrlLoader> m_loader;
};

} // namespace platform
