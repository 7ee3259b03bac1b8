#pragma once
// What a remoting NetConnection (a connect URL that is no RTMP one) hands
// its calls to: a batch of AMF remoting bodies and headers for its URL,
// which the remoting transport sends over HTTP. The transport is not part
// of this folder: the player gives its connection list a factory, and
// without one a remoting connection sends nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

class RemotingBatch {
public:
    virtual ~RemotingBatch() = default;
    // One call: the target URI (the command), the response URI ("/" and,
    // for a call with a responder, its id: "/1", "/2", ...) and the AMF0
    // bytes of the body (one strict array of the call's arguments).
    virtual void addBody(const std::string& targetUri, const std::string& responseUri, std::vector<uint8_t> body) = 0;
    // A header to send with every request from now on; 'value' none:
    // removes the header of that name.
    virtual void addHeader(const std::string& name, bool mustUnderstand, std::optional<std::vector<uint8_t>> value) = 0;
    // The connection closes: what is held goes, a status follows, and the
    // batch takes no more.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
    // The batch's turn in the player's tick (it may send what waits);
    // false once it has ended and its connection may go.
    virtual bool service() { return true; }
};

class NetConnectionSession;

// Makes the first batch of a remoting connection to 'url'.
using RemotingBatchFactory = std::function<std::unique_ptr<RemotingBatch>(NetConnectionSession& session, const std::string& url)>;

} // namespace coreplayer
