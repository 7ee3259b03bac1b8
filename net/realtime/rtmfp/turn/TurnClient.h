#pragma once
// One allocation on one relay server (TURN over STUN framing, UDP, no
// credentials): Allocate every 5 s until a success, giving up after 39 s;
// Refresh before the lifetime runs out (lifetime × 7/8 + 1 s, or 3151 s
// for lifetimes past an hour), retried and given up the same way; a
// LIFETIME 0 Refresh on stop. Outgoing datagrams go out in Send
// indications, Data indications come back unwrapped, and anything that is
// not a STUN message passes straight through. The client owns no socket:
// it sends through its listener and is fed every datagram from the
// server's direction. Timers and the transaction ids' random start come
// from the endpoint.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"

#include <cstddef>
#include <cstdint>

class RtmfpInstance;
class RtmfpTimer;
class TurnClient;

class TurnClientListener {
public:
    TurnClientListener() = default;
    virtual ~TurnClientListener() = default;
    TurnClientListener(const TurnClientListener&) = delete;
    TurnClientListener& operator=(const TurnClientListener&) = delete;

    virtual void onAllocated(TurnClient* client, void* cookie) = 0;
    virtual void onFailed(TurnClient* client, void* cookie) = 0;
    // A relayed datagram from 'source', or a datagram that was no STUN
    // message (then 'source' is where it came from).
    virtual void onData(TurnClient* client, void* cookie, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source,
                        int32_t interfaceId) = 0;
    virtual void sendToServer(TurnClient* client, void* cookie, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& server) = 0;
};

class TurnClient : public RtmfpObject {
public:
    static constexpr uint32_t kMagicCookie = 0x2112A442;
    static constexpr int32_t kRequestPeriod = 5000;
    static constexpr int32_t kGiveUpAfter = 39000;
    static constexpr int32_t kLongRefresh = 3151000;
    static constexpr uint32_t kLongLifetime = 3600;
    static constexpr size_t kMaxSoftware = 1024;
    static constexpr size_t kMaxSend = 65532;

    enum MessageType : uint16_t {
        kAllocateRequest = 0x0003,
        kRefreshRequest = 0x0004,
        kSendIndication = 0x0016,
        kDataIndication = 0x0017,
        kAllocateSuccess = 0x0103,
        kRefreshSuccess = 0x0104,
    };
    enum Attribute : uint16_t {
        kErrorCode = 0x0009,
        kLifetime = 0x000D,
        kXorPeerAddress = 0x0012,
        kData = 0x0013,
        kXorRelayedAddress = 0x0016,
        kRequestedAddressFamily = 0x0017,
        kRequestedTransport = 0x0019,
        kSoftware = 0x8022,
    };

    // Stops the program when the endpoint or the listener is missing.
    TurnClient(RtmfpInstance* endpoint, TurnClientListener* listener, void* cookie);
    ~TurnClient() override;

    // Stops, then allocates on 'server' (a copy is kept) for the family
    // (kRtmfpFamilyIPv4 or kRtmfpFamilyIPv6). Without a server it only
    // stops. False when closed or for another family.
    bool start(const RtmfpSocketAddress* server, int family);
    // Cancels the timers and releases the allocation when there is one.
    void stop();
    // Stops for good.
    void close();
    // The SOFTWARE text of Allocate requests; false (and none) past 1024
    // bytes. Null clears it.
    bool setSoftware(const char* text);

    // A Send indication to the listener: only while allocated, at most
    // 65532 bytes (null bytes only for length 0).
    bool send(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& peer);
    void onDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t interfaceId);

    // False without an allocation address.
    bool relayedAddress(RtmfpSocketAddress& out) const;
    bool allocated() const { return m_flags & kAllocated; }
    bool closed() const { return m_flags & kClosed; }
    int family() const { return m_family; }
    const RtmfpSocketAddress* server() const { return m_server; }
    // When the next request goes out (false when none is due).
    bool nextRequestTime(int32_t& out) const;
    bool givingUp() const { return m_giveUpTimer != nullptr; }
    uint64_t transactionCounter() const { return m_transactionCounter; }

private:
    enum Flags : uint8_t { kClosed = 1, kAllocated = 2 };

    static void requestFired(RtmfpTimer* timer, int32_t now, RtmfpObject* client);
    static void giveUpFired(RtmfpTimer* timer, int32_t now, RtmfpObject* client);
    void sendRequest();
    void giveUp();
    // A request of 'type' with its attributes to the server; the counter
    // moves on.
    void sendRefresh(bool release);
    void beginMessage(RtmfpBuffer& out, uint16_t type) const;
    bool finishAndSend(RtmfpBuffer& out);
    void onSuccess(bool allocate, const RtmfpSocketAddress* relayed, uint32_t lifetime);

    RtmfpInstance* m_endpoint;
    TurnClientListener* m_listener;
    void* m_cookie;
    int m_family = kRtmfpFamilyIPv4;
    RtmfpSocketAddress* m_server = nullptr;
    RtmfpSocketAddress* m_relayedAddress = nullptr;
    RtmfpTimer* m_requestTimer = nullptr;
    RtmfpTimer* m_giveUpTimer = nullptr;
    uint64_t m_transactionCounter = 0;
    RtmfpBuffer* m_software = nullptr;
    uint8_t m_flags = 0;
};
