#pragma once
// Receives the handshake traffic an instance does not take itself: an IHello
// for another endpoint discriminator, an RHello or Redirect whose tag no
// opening session holds (a server that introduces peers forwards them).

#include <cstddef>
#include <cstdint>

class RtmfpList;
class RtmfpSocketAddress;

class RtmfpForwardingDelegate {
public:
    RtmfpForwardingDelegate() = default;
    virtual ~RtmfpForwardingDelegate() = default;
    RtmfpForwardingDelegate(const RtmfpForwardingDelegate&) = delete;
    RtmfpForwardingDelegate& operator=(const RtmfpForwardingDelegate&) = delete;

    virtual void onForeignIHello(const uint8_t* discriminator, size_t discriminatorLength, const uint8_t* tag, size_t tagLength,
                                 const RtmfpSocketAddress& from, int32_t interfaceSlot) = 0;
    virtual void onUnmatchedRHello(const uint8_t* tag, size_t tagLength, const uint8_t* cookie, size_t cookieLength,
                                   const uint8_t* certificate, size_t certificateLength, const RtmfpSocketAddress& from) = 0;
    // 'destinations' holds RtmfpSocketAddress objects.
    virtual void onUnmatchedRedirect(const uint8_t* tag, size_t tagLength, const RtmfpList& destinations, const RtmfpSocketAddress& from) = 0;
};
