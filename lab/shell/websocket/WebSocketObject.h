#pragma once
// The native half of com.zent.core.websocket.WebSocket: the link's
// protocol state. The Socket, the time-out's Timer and the settings live
// in the instance's slots; this object holds no collected pointer.

#include "lab/shell/websocket/WebSocketProtocol.h"
#include "player/events/dispatcher/EventDispatcherObject.h"

namespace lab::websocket {

class WebSocketObject final : public coreplayer::EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    ClientLink& link() { return m_link; }

    // Fresh random bytes for a handshake nonce and for masking keys.
    static std::array<uint8_t, kNonceBytes> nonce();
    static std::array<uint8_t, kMaskBytes> mask();

private:
    ClientLink m_link;
};

} // namespace lab::websocket

namespace qorex::scriptblocks::lab {
using WebSocketObject = ::lab::websocket::WebSocketObject;
}
