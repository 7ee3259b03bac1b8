// Any bytes as a server's answer to the WebSocket client: first as the
// handshake response, then after a valid handshake as frames, split where
// the input's first byte says. The link must never grow a message past its
// cap, must keep no more than a control frame of input once open, and must
// stop reading once it has failed or closed.

#include "lab/shell/websocket/WebSocketProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace lab::websocket;

constexpr std::array<uint8_t, kNonceBytes> kNonce {};

void feed(ClientLink& link, std::span<const uint8_t> bytes, size_t step)
{
    std::vector<ClientLink::Event> events;
    std::string reply;
    uint8_t next = 0;
    auto mask = [&] {
        ++next;
        return std::array<uint8_t, kMaskBytes> {next, 0, next, 0};
    };
    for (size_t at = 0; at < bytes.size(); at += step) {
        const bool over = link.state() == ClientLink::State::Failed || link.state() == ClientLink::State::Closed;
        const size_t before = events.size();
        link.receive(bytes.subspan(at, std::min(step, bytes.size() - at)), events, reply, mask);
        if (over && events.size() != before)
            std::abort();
        if (link.state() != ClientLink::State::Handshaking && link.pendingBytes() > kMaxPendingFrameBytes)
            std::abort();
    }
    for (const auto& e : events) {
        if (e.data.size() > kMaxMessageBytes)
            std::abort();
        if (e.kind == ClientLink::Event::Kind::Text && !isUtf8({reinterpret_cast<const uint8_t*>(e.data.data()), e.data.size()}))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = 1 + data[0] % 64;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    Address address;
    if (!parseAddress("ws://127.0.0.1:9/", address))
        std::abort();
    {
        ClientLink link;
        link.start(address, kNonce, "*", {"echo-protocol"});
        feed(link, rest, step);
    }
    {
        ClientLink link;
        link.start(address, kNonce, "*", {"echo-protocol"});
        const std::string response = "HTTP/1.1 101 S\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
            + acceptFor(keyFor(kNonce)) + "\r\n\r\n";
        feed(link, {reinterpret_cast<const uint8_t*>(response.data()), response.size()}, response.size());
        if (!link.isOpen())
            std::abort();
        feed(link, rest, step);
    }
    return 0;
}
