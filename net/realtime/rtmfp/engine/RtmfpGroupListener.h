#pragma once
// What a joined group tells one member's handle, with the cookie the
// member gave at the join. Every default does nothing. Texts are
// zero-terminated; bytes are the group's and must be copied to be kept.

#include <cstddef>
#include <cstdint>

class RtmfpGroupHandle;

class RtmfpGroupListener {
public:
    virtual ~RtmfpGroupListener() = default;

    virtual void onNeighborConnect(RtmfpGroupHandle*, void*, const char* /*address*/, const char* /*peerId*/) {}
    virtual void onNeighborDisconnect(RtmfpGroupHandle*, void*, const char* /*address*/, const char* /*peerId*/) {}
    virtual void onLocalCoverageNotify(RtmfpGroupHandle*, void*) {}
    virtual void onStreamPublishNotify(RtmfpGroupHandle*, void*, const char* /*name*/) {}
    virtual void onStreamUnpublishNotify(RtmfpGroupHandle*, void*, const char* /*name*/) {}
    virtual void onStreamMessage(RtmfpGroupHandle*, void*, const uint8_t*, size_t, uint64_t /*first*/, uint32_t /*count*/) {}
    virtual void onStreamAttached(RtmfpGroupHandle*, void*) {}
    // The attached stream's delivery passed over fragments it never got:
    // the fragments passed over and those delivered, both since the
    // stream was joined.
    virtual void onStreamStatus(RtmfpGroupHandle*, void*, int /*lost*/, int /*delivered*/) {}
    virtual void onPostingNotify(RtmfpGroupHandle*, void*, const uint8_t*, size_t) {}
    virtual void onSendToNotify(RtmfpGroupHandle*, void*, const char* /*address*/, bool /*fromLocal*/, const uint8_t*, size_t) {}
    virtual void onFetchSendNotify(RtmfpGroupHandle*, void*, uint64_t /*index*/) {}
    virtual void onFetchFailed(RtmfpGroupHandle*, void*, uint64_t /*index*/) {}
    virtual void onReplicationRequest(RtmfpGroupHandle*, void*, uint64_t /*index*/, uint32_t /*requestId*/) {}
    virtual void onFetchResult(RtmfpGroupHandle*, void*, uint64_t /*index*/, const uint8_t*, size_t) {}
};
