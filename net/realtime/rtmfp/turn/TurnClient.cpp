/*
 * Keeps one relay allocation alive with two timers. The request timer drives sendRequest, which
 * sends Allocate or Refresh depending on kAllocated; the give-up timer limits how long a round may
 * go unanswered. Replies enter through onDatagram, which parses the attributes before onSuccess
 * moves the request timer to the next refresh and stops the give-up timer. A null m_requestTimer
 * means the client is not running, and replies are then ignored. Listener calls can re-enter the
 * client or drop its last reference, so several methods hold one and state is checked again after
 * onAllocated.
 */
#include "net/realtime/rtmfp/turn/TurnClient.h"

#include "base/FatalStop.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 20;
constexpr uint16_t kPortMask = 0x2112;
constexpr uint8_t kStunFamilyIPv4 = 0x01;
constexpr uint8_t kStunFamilyIPv6 = 0x02;
constexpr uint8_t kProtocolUdp = 17;

uint16_t get16(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }
uint32_t get32(const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }

void put16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}

void put32(uint8_t* at, uint32_t v)
{
    put16(at, uint16_t(v >> 16));
    put16(at + 2, uint16_t(v));
}

// The length field counts the value without its padding: 5 bytes get length 5 and three zeros, 8
// bytes get none. Lengths must fit 16 bits, which kMaxSend and kMaxSoftware ensure for the
// caller-sized values.
bool appendAttribute(RtmfpBuffer& out, uint16_t type, const void* value, size_t length)
{
    uint8_t head[4];
    put16(head, type);
    put16(head + 2, uint16_t(length));
    static const uint8_t zeros[3] = {};
    return out.append(head, 4) && out.append(value, length) && out.append(zeros, (4 - length % 4) % 4);
}

// The XOR form of an address: the port masked with the cookie's high half,
// the address bytes with the header from offset 4 (cookie, transaction id).
bool appendXorAddress(RtmfpBuffer& out, uint16_t type, const RtmfpSocketAddress& address)
{
    const int family = address.family();
    uint16_t port = 0;
    // The header must already be in the buffer, because its bytes are the mask. Port 3478 (0x0D96)
    // goes out as 0x2C84.
    if ((family != kRtmfpFamilyIPv4 && family != kRtmfpFamilyIPv6) || !address.getPort(port) || out.length() < kHeaderBytes)
        return false;
    const int n = address.addressLength();
    uint8_t value[20] = {};
    value[1] = family == kRtmfpFamilyIPv4 ? kStunFamilyIPv4 : kStunFamilyIPv6;
    put16(value + 2, port ^ kPortMask);
    const uint8_t* bytes = address.addressBytes();
    for (int i = 0; i < n; ++i)
        value[4 + i] = bytes[i] ^ out.data()[4 + i];
    return appendAttribute(out, type, value, size_t(4 + n));
}

// False for a family other than IPv4 and IPv6 or a value too short for it.
bool readXorAddress(const uint8_t* header, const uint8_t* value, size_t length, RtmfpSocketAddress* out)
{
    if (length < 8 || (value[1] != kStunFamilyIPv4 && value[1] != kStunFamilyIPv6) || (value[1] == kStunFamilyIPv6 && length < 20))
        return false;
    const uint16_t port = get16(value + 2) ^ kPortMask;
    if (value[1] == kStunFamilyIPv4) {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        auto* to = reinterpret_cast<uint8_t*>(&a.sin_addr);
        // IPv4 meets only the cookie; the 16 bytes of IPv6 below also run through the transaction
        // id, so header must be the start of the same message.
        for (int i = 0; i < 4; ++i)
            to[i] = value[4 + i] ^ header[4 + i];
        return out->setSocketAddress(reinterpret_cast<const sockaddr*>(&a));
    }
    sockaddr_in6 a {};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    for (int i = 0; i < 16; ++i)
        a.sin6_addr.s6_addr[i] = value[4 + i] ^ header[4 + i];
    return out->setSocketAddress(reinterpret_cast<const sockaddr*>(&a));
}

// Holds the client across a call that may let its last reference go.
struct Hold {
    explicit Hold(RtmfpObject* o) : object(o) { o->retain(); }
    ~Hold() { object->release(); }
    RtmfpObject* object;
};

} // namespace

TurnClient::TurnClient(RtmfpInstance* endpoint, TurnClientListener* listener, void* cookie)
    : m_endpoint(endpoint), m_listener(listener), m_cookie(cookie)
{
    if (!endpoint || !listener)
        base::fatalStopWithMessage("TurnClient: an endpoint and a listener are needed");
    uint8_t start[8] = {};
    // Without crypto, or when it fails, the counter starts at 0.
    if (endpoint->crypto() && endpoint->crypto()->randomBytes(start, sizeof start))
        for (uint8_t b : start)
            m_transactionCounter = m_transactionCounter << 8 | b;
}

// Sends nothing: the server learns of a release only through an earlier stop or close.
TurnClient::~TurnClient()
{
    rtmfpStopTimer(m_requestTimer);
    rtmfpStopTimer(m_giveUpTimer);
    rtmfpRelease(m_server);
    rtmfpRelease(m_relayedAddress);
    rtmfpRelease(m_software);
}

bool TurnClient::start(const RtmfpSocketAddress* server, int family)
{
    Hold hold(this);
    if (closed() || (family != kRtmfpFamilyIPv4 && family != kRtmfpFamilyIPv6))
        return false;
    // Runs while m_server is still the old one, so the release goes to the server that made the
    // allocation. A later failure in this method leaves the client stopped.
    stop();
    if (!server)
        return true;
    auto* copy = new RtmfpSocketAddress;
    copy->assign(*server);
    if (!copy->family()) {
        copy->release();
        return false;
    }
    // The copy exists by now, so passing the client's own server() works.
    rtmfpRelease(m_server);
    m_server = copy;
    m_family = family;
    m_requestTimer = rtmfpScheduled(m_endpoint->timers(), new RtmfpTimer(requestFired, this, false), 0, kRequestPeriod);
    return m_requestTimer != nullptr;
}

void TurnClient::stop()
{
    Hold hold(this);
    rtmfpStopTimer(m_requestTimer);
    rtmfpStopTimer(m_giveUpTimer);
    rtmfpRelease(m_relayedAddress);
    m_relayedAddress = nullptr;
    // The flag is cleared only after this test, because it decides whether a release is due.
    if (allocated())
        sendRefresh(true);
    m_flags &= ~kAllocated;
}

void TurnClient::close()
{
    Hold hold(this);
    stop();
    m_flags |= kClosed;
}

bool TurnClient::setSoftware(const char* text)
{
    rtmfpRelease(m_software);
    m_software = nullptr;
    if (!text)
        return true;
    const size_t n = std::strlen(text);
    if (n > kMaxSoftware)
        return false;
    m_software = new RtmfpBuffer;
    if (!m_software->append(text, n)) {
        m_software->release();
        m_software = nullptr;
        return false;
    }
    return true;
}

void TurnClient::requestFired(RtmfpTimer*, int32_t, RtmfpObject* client) { static_cast<TurnClient*>(client)->sendRequest(); }

void TurnClient::giveUpFired(RtmfpTimer*, int32_t, RtmfpObject* client) { static_cast<TurnClient*>(client)->giveUp(); }

void TurnClient::sendRequest()
{
    Hold hold(this);
    // Only the first request of a round starts the clock. Allocates at 0, 5 and on to 35 s share
    // one deadline at 39 s, since retries find the timer present.
    if (!m_giveUpTimer)
        m_giveUpTimer = rtmfpScheduled(m_endpoint->timers(), new RtmfpTimer(giveUpFired, this, false), kGiveUpAfter, 0);
    if (allocated()) {
        sendRefresh(false);
        return;
    }
    RtmfpBuffer message;
    beginMessage(message, kAllocateRequest);
    const uint8_t transport[4] = { kProtocolUdp, 0, 0, 0 };
    const uint8_t ipv6[4] = { kStunFamilyIPv6, 0, 0, 0 };
    bool ok = appendAttribute(message, kRequestedTransport, transport, 4);
    if (ok && m_family == kRtmfpFamilyIPv6)
        ok = appendAttribute(message, kRequestedAddressFamily, ipv6, 4);
    if (ok && m_software)
        ok = appendAttribute(message, kSoftware, m_software->data(), m_software->length());
    if (ok && finishAndSend(message))
        ++m_transactionCounter;
}

void TurnClient::sendRefresh(bool release)
{
    RtmfpBuffer message;
    beginMessage(message, kRefreshRequest);
    const uint8_t zero[4] = {};
    if ((!release || appendAttribute(message, kLifetime, zero, 4)) && finishAndSend(message))
        ++m_transactionCounter;
}

void TurnClient::giveUp()
{
    Hold hold(this);
    rtmfpStopTimer(m_giveUpTimer);
    // Cleared first so that stop sends no release Refresh for an allocation already given up. The
    // listener is called last and may start the client again.
    m_flags &= ~kAllocated;
    stop();
    m_listener->onFailed(this, m_cookie);
}

void TurnClient::beginMessage(RtmfpBuffer& out, uint16_t type) const
{
    uint8_t header[kHeaderBytes];
    put16(header, type);
    put16(header + 2, 0);
    put32(header + 4, kMagicCookie);
    // The 64-bit counter fills the 96-bit id by writing its high half twice: 0x0000000100000002
    // gives the words 1, 1, 2.
    const auto high = uint32_t(m_transactionCounter >> 32);
    put32(header + 8, high);
    put32(header + 12, high);
    put32(header + 16, uint32_t(m_transactionCounter));
    out.append(header, sizeof header);
}

bool TurnClient::finishAndSend(RtmfpBuffer& out)
{
    // The length field has 16 bits and leaves out the 20 header bytes, so a 28-byte message is
    // written as 8.
    if (!m_server || out.length() < kHeaderBytes || out.length() - kHeaderBytes > 0xffff)
        return false;
    put16(out.data() + 2, uint16_t(out.length() - kHeaderBytes));
    m_listener->sendToServer(this, m_cookie, out.data(), out.length(), *m_server);
    return true;
}

bool TurnClient::send(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& peer)
{
    if (!allocated() || length > kMaxSend || (!bytes && length))
        return false;
    RtmfpBuffer message;
    beginMessage(message, kSendIndication);
    // The counter does not move for indications. An IPv4 peer attribute (12 bytes), the data head
    // (4) and padding share the 0xffff body limit, so 65516 data bytes is the most that fits.
    return appendXorAddress(message, kXorPeerAddress, peer) && appendAttribute(message, kData, bytes, length) && finishAndSend(message);
}

void TurnClient::onDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t interfaceId)
{
    if (!bytes)
        return;
    // STUN messages start with two zero bits, have a length divisible by 4 and carry the cookie;
    // the rest reaches the listener unchanged, even when the client is stopped or closed.
    if (length < kHeaderBytes || bytes[0] > 0x3f || get16(bytes + 2) % 4 || get32(bytes + 4) != kMagicCookie) {
        m_listener->onData(this, m_cookie, bytes, length, source, interfaceId);
        return;
    }
    const size_t messageLength = get16(bytes + 2);
    // A message cut short is dropped, while bytes after its stated length are ignored. After stop,
    // a late success finds no timer and cannot revive the allocation.
    if (closed() || !m_requestTimer || messageLength > length - kHeaderBytes)
        return;
    Hold hold(this);
    const uint8_t* at = bytes + kHeaderBytes;
    const uint8_t* end = at + messageLength;
    RtmfpSocketAddress peer, relayed;
    bool hasPeer = false, hasRelayed = false;
    uint32_t lifetime = 0;
    const uint8_t* data = nullptr;
    size_t dataLength = 0;
    while (end - at > 3) {
        const uint16_t type = get16(at);
        const size_t n = get16(at + 2);
        at += 4;
        // One overrunning attribute discards the whole message before anything has acted on it.
        if (n > size_t(end - at))
            return;
        const uint8_t* value = at;
        at += std::min<size_t>((n + 3) & ~size_t(3), size_t(end - at));
        switch (type) {
        case kErrorCode:
            // Class 4 and number 37 make 437. A nonzero code ends here with both timers still
            // running, so the request is retried until the deadline.
            if (n >= 4 && (value[2] & 7) * 100 + value[3])
                return;
            break;
        case kLifetime:
            if (n >= 4)
                lifetime = get32(value);
            break;
        case kXorPeerAddress:
        case kXorRelayedAddress:
            if (!readXorAddress(bytes, value, n, type == kXorPeerAddress ? &peer : &relayed))
                return;
            (type == kXorPeerAddress ? hasPeer : hasRelayed) = true;
            break;
        case kData:
            data = value;
            dataLength = n;
            break;
        default:
            break;
        }
    }
    // Acted on only now because attributes can come in any order; a repeated one has overwritten
    // the earlier.
    switch (get16(bytes)) {
    case kDataIndication:
        // An empty data attribute still counts, since data points at its place in the datagram;
        // that memory belongs to the caller of onDatagram.
        if (hasPeer && data)
            m_listener->onData(this, m_cookie, data, dataLength, peer, interfaceId);
        break;
    case kAllocateSuccess:
        onSuccess(true, hasRelayed ? &relayed : nullptr, lifetime);
        break;
    case kRefreshSuccess:
        onSuccess(false, nullptr, lifetime);
        break;
    default:
        break;
    }
}

void TurnClient::onSuccess(bool allocate, const RtmfpSocketAddress* relayed, uint32_t lifetime)
{
    // A repeated Allocate success skips this block, so the listener is not told twice, but it
    // still moves the refresh below. The Hold in onDatagram covers the callback.
    if (allocate && !allocated()) {
        m_flags |= kAllocated;
        rtmfpRelease(m_relayedAddress);
        m_relayedAddress = nullptr;
        if (relayed) {
            m_relayedAddress = new RtmfpSocketAddress;
            m_relayedAddress->assign(*relayed);
        }
        rtmfpStopTimer(m_giveUpTimer);
        m_listener->onAllocated(this, m_cookie);
    }
    // The listener may have stopped or closed the client.
    if (!allocated() || !m_requestTimer)
        return;
    // A lifetime of 600 gives 525 + 1 s, or 526000 ms; 3600 gives 3151000, exactly kLongRefresh.
    // The cap keeps the arithmetic within 32 bits, and a success without a lifetime refreshes
    // after 1000 ms.
    const int32_t delay = lifetime <= kLongLifetime ? int32_t(lifetime * 7 / 8) * 1000 + 1000 : kLongRefresh;
    m_requestTimer->rescheduleAfter(delay);
    rtmfpStopTimer(m_giveUpTimer);
}

bool TurnClient::relayedAddress(RtmfpSocketAddress& out) const
{
    // An allocation whose success carried no relayed address also ends here.
    if (!m_relayedAddress)
        return false;
    out.assign(*m_relayedAddress);
    return true;
}

bool TurnClient::nextRequestTime(int32_t& out) const
{
    if (!m_requestTimer)
        return false;
    out = m_requestTimer->fireTime();
    return true;
}
