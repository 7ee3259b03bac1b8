#pragma once
// Fresh random bytes from the kernel for a handshake's nonce and for the
// masking key of each frame a client sends.

#include "lab/shell/websocket/WebSocketProtocol.h"

namespace lab::websocket {

std::array<uint8_t, kNonceBytes> randomNonce();
std::array<uint8_t, kMaskBytes> randomMask();

} // namespace lab::websocket
