#pragma once
// The handshake chunks of RFC 7016 as this library reads them: each decoder
// takes a chunk's value and points into it; a field whose length runs past
// the value fails the chunk. Redirect destinations and a Forwarded IHello's
// reply address are in the address entry form (a flags byte with bit 7 for
// IPv6, the address, the port in network order).

#include <cstddef>
#include <cstdint>

class RtmfpBuffer;
class RtmfpList;
class RtmfpSocketAddress;

enum RtmfpChunkType : uint8_t {
    kChunkPing = 0x01,
    kChunkCloseRequest = 0x0c,
    kChunkForwardedIHello = 0x0f,
    kChunkUserData = 0x10,
    kChunkNextUserData = 0x11,
    kChunkBufferProbe = 0x18,
    kChunkIHello = 0x30,
    kChunkIIKeying = 0x38,
    kChunkPingReply = 0x41,
    kChunkCloseAcknowledgement = 0x4c,
    kChunkAckBitmap = 0x50,
    kChunkAckRanges = 0x51,
    kChunkFlowException = 0x5e,
    kChunkRHello = 0x70,
    kChunkRedirect = 0x71,
    kChunkRIKeying = 0x78,
    kChunkCookieChange = 0x79,
};

struct RtmfpBytesView {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

struct RtmfpIHello {
    RtmfpBytesView discriminator;
    RtmfpBytesView tag;
};

struct RtmfpRHello {
    RtmfpBytesView tag;
    RtmfpBytesView cookie;
    RtmfpBytesView certificate;
};

struct RtmfpIIKeying {
    uint32_t initiatorSessionId = 0;
    RtmfpBytesView cookie;
    RtmfpBytesView certificate;
    RtmfpBytesView keyComponent;
    RtmfpBytesView signature;
};

struct RtmfpRIKeying {
    uint32_t responderSessionId = 0;
    RtmfpBytesView keyComponent;
    RtmfpBytesView signature;
    // The value up to the signature: what the signature covers.
    size_t signedLength = 0;
};

struct RtmfpCookieChange {
    RtmfpBytesView oldCookie;
    RtmfpBytesView newCookie;
};

bool decodeIHello(const uint8_t* value, size_t length, RtmfpIHello* out);
bool decodeRHello(const uint8_t* value, size_t length, RtmfpRHello* out);
// Longer than 3 bytes, with an initiator session id other than 0.
bool decodeIIKeying(const uint8_t* value, size_t length, RtmfpIIKeying* out);
// The destinations (RtmfpSocketAddress objects) are appended to the list;
// none is a valid chunk. A truncated destination fails the whole chunk and
// leaves the list as it was.
bool decodeRedirect(const uint8_t* value, size_t length, RtmfpBytesView* tag, RtmfpList* destinations);
// The reply address is set into 'replyAddress'.
bool decodeForwardedIHello(const uint8_t* value, size_t length, RtmfpIHello* out, RtmfpSocketAddress* replyAddress);
bool decodeRIKeying(const uint8_t* value, size_t length, RtmfpRIKeying* out);
bool decodeCookieChange(const uint8_t* value, size_t length, RtmfpCookieChange* out);

// The values the responder builds: RHello (tag, cookie, certificate with
// VLU lengths before the first two) and Cookie Change (old cookie with its
// VLU length, then the new one).
bool encodeRHello(const uint8_t* tag, size_t tagLength, const uint8_t* cookie, size_t cookieLength, const RtmfpBuffer& certificate,
                  RtmfpBuffer* out);
bool encodeCookieChange(const uint8_t* oldCookie, size_t oldLength, const uint8_t* newCookie, size_t newLength, RtmfpBuffer* out);
