/*
 * Runs a relay client without a network and in simulated time. Endpoint builds the instance the
 * client lives on, and its runUntil moves the clock from one due timer to the next, during which
 * the client hands its datagrams to RecordingTurnListener. Tests take those bytes apart with
 * attributesOf and build the answers with Message, be32 and address. The listener reads the time
 * through a pointer to the endpoint's clock, which has to be set before its time stamps mean
 * anything.
 */
#pragma once
// What the relay client tests share: an instance on a recorded host with a
// manual clock, whose random source can be told the next bytes it gives
// (the client's first transaction id), a listener that records every call,
// and the relay's message forms written out from the relay protocol's text.

#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/InstanceHost.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/turn/TurnClient.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

namespace turntest {

class ScriptedSource final : public RtmfpRandomSource {
public:
    explicit ScriptedSource(uint32_t seed) : m_seeded(seed) {}
    bool fill(void* buffer, size_t length) override
    {
        // A request is served from the script whole or not at all: with 8 bytes set, a request for
        // 12 goes to the seeded source and the script stays for a later call. Set it right before
        // the draw it is meant for, since any earlier draw that fits uses it up.
        if (!next.empty() && next.size() >= length) {
            std::memcpy(buffer, next.data(), length);
            next.erase(next.begin(), next.begin() + long(length));
            return true;
        }
        return m_seeded.fill(buffer, length);
    }
    std::vector<uint8_t> next;

private:
    SeededSource m_seeded;
};

struct Endpoint {
    explicit Endpoint(uint32_t seed)
    {
        // Kept as a plain pointer so that tests can set its next bytes; the destructor releases
        // the adapter it is passed to, not the source itself.
        source = new ScriptedSource(seed);
        crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, source);
        instance = RtmfpInstance::create(&host, &host, crypto, &host, seed);
    }
    ~Endpoint()
    {
        // The instance goes before the adapter it was created with. The host is a member, so it
        // outlives both calls.
        rtmfpRelease(instance);
        crypto->release();
    }
    // The clock moves to 'time', timers firing on the way as a host loop
    // would run them (at each due time).
    void runUntil(int32_t time)
    {
        for (;;) {
            int32_t due = 0;
            // A timer due exactly at the target time still fires here. The next due time is asked
            // for again on each round, so a timer that rearms itself fires as often as it falls
            // due.
            if (!instance->timers()->nextFireTime(due) || rtmfpTimeBefore(time, due))
                break;
            // Set before the timers run, so that callbacks see their own due time and not the
            // target.
            host.clock = due;
            instance->runTimers();
        }
        host.clock = time;
        instance->runTimers();
    }

    InstanceHost host;
    ScriptedSource* source;
    RtmfpCryptoAdapter* crypto;
    RtmfpInstance* instance;
};

struct RecordingTurnListener : TurnClientListener {
    struct Datagram {
        std::vector<uint8_t> bytes;
        std::string peer;
        int32_t interfaceId;
    };
    void onAllocated(TurnClient*, void*) override { ++allocated; }
    void onFailed(TurnClient*, void*) override
    {
        ++failed;
        // Without a clock the stamp is 0, as in sentAt.
        failedAt = clock ? *clock : 0;
    }
    void onData(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t id) override
    {
        std::string text;
        source.toText(text, false);
        data.push_back({ std::vector<uint8_t>(bytes, bytes + length), text, id });
    }
    void sendToServer(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& server) override
    {
        std::string text;
        server.toText(text, false);
        // Grows together with servers and sentAt, so one index names the same datagram in all
        // three.
        toServer.push_back(std::vector<uint8_t>(bytes, bytes + length));
        servers.push_back(text);
        sentAt.push_back(clock ? *clock : 0);
    }

    void reset()
    {
        // The clock pointer is kept, so the listener stays usable for the next round.
        allocated = failed = 0;
        failedAt = 0;
        data.clear();
        toServer.clear();
        servers.clear();
        sentAt.clear();
    }

    int allocated = 0;
    int failed = 0;
    int32_t failedAt = 0;
    const int32_t* clock = nullptr;
    std::vector<Datagram> data;
    std::vector<std::vector<uint8_t>> toServer;
    std::vector<std::string> servers;
    std::vector<int32_t> sentAt;
};

inline RtmfpSocketAddress* address(const char* ip, uint16_t port)
{
    // A colon marks the text as IPv6. The result is a new object that the caller releases.
    sockaddr_storage s {};
    if (std::strchr(ip, ':')) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, ip, &a->sin6_addr);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, ip, &a->sin_addr);
    }
    return new RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&s));
}

// A STUN message: 20-byte header (type, length, magic cookie, the given
// transaction id) and attributes padded to four bytes.
struct Message {
    uint16_t type;
    std::vector<uint8_t> transaction = std::vector<uint8_t>(12, 0x5a);
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> attributes {};

    std::vector<uint8_t> bytes() const
    {
        // The body is built first because the header states its length.
        std::vector<uint8_t> body;
        for (const auto& [t, v] : attributes) {
            const uint8_t head[4] = { uint8_t(t >> 8), uint8_t(t), uint8_t(v.size() >> 8), uint8_t(v.size()) };
            body.insert(body.end(), head, head + 4);
            body.insert(body.end(), v.begin(), v.end());
            // The attribute's length field counts the value without this padding: 3 bytes get 1
            // more, 4 get none.
            body.resize(body.size() + (4 - v.size() % 4) % 4);
        }
        std::vector<uint8_t> out = { uint8_t(type >> 8), uint8_t(type), uint8_t(body.size() >> 8), uint8_t(body.size()), 0x21, 0x12, 0xA4, 0x42 };
        out.insert(out.end(), transaction.begin(), transaction.end());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    // XOR-MAPPED style value of an IPv4 address under this transaction.
    std::vector<uint8_t> xorIPv4(const char* ip, uint16_t port) const
    {
        uint8_t a[4];
        inet_pton(AF_INET, ip, a);
        const uint8_t cookie[4] = { 0x21, 0x12, 0xA4, 0x42 };
        std::vector<uint8_t> v = { 0, 1, uint8_t((port ^ 0x2112) >> 8), uint8_t(port ^ 0x2112) };
        for (int i = 0; i < 4; ++i)
            v.push_back(a[i] ^ cookie[i]);
        return v;
    }
};

inline std::vector<uint8_t> be32(uint32_t v) { return { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) }; }

// The attributes of a message the client wrote, in order.
inline std::vector<std::pair<uint16_t, std::vector<uint8_t>>> attributesOf(const std::vector<uint8_t>& m)
{
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
    // Starts behind the 20-byte header, whose length field is not consulted; the size of the
    // vector ends the walk.
    size_t at = 20;
    while (at + 4 <= m.size()) {
        const uint16_t t = uint16_t(m[at] << 8 | m[at + 1]);
        const size_t n = size_t(m[at + 2] << 8 | m[at + 3]);
        // A value that claims more than is left is cut at the end of the message.
        out.push_back({ t, std::vector<uint8_t>(m.begin() + long(at + 4), m.begin() + long(std::min(m.size(), at + 4 + n))) });
        // Steps over the padding too: a value of 10 bytes takes 4 + 12.
        at += 4 + (n + 3) / 4 * 4;
    }
    return out;
}

} // namespace turntest
