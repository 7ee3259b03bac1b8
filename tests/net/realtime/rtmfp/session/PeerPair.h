#pragma once
// Two instances on recorded hosts with addresses of their own on
// 127.0.0.1 (no sockets): what one sends to the other's address is handed
// to the other as from the sender's address, in order, each on the manual
// clock of its host. Enough to open sessions in one thread and to seal
// packets with a session's keys.

#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"

#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <functional>

// One instance with a seeded adapter on its host (its certificate naming
// 'hostname' when one is given); 0 keeps a timing default. With 'socket'
// the host sends from a UDP socket of its own.
struct TestInstance {
    explicit TestInstance(uint32_t seed, bool socket = false, int32_t timeout = 0, int32_t keepalive = 0, const char* hostname = nullptr)
    {
        crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, hostname, new SeededSource(seed));
        bound = !socket || host.bindLoopback();
        instance = RtmfpInstance::create(&host, &host, crypto, &host, seed);
        instance->setSessionTimeout(timeout);
        instance->setKeepalivePeriod(keepalive);
        slot = instance->addInterface(1);
    }
    ~TestInstance()
    {
        rtmfpRelease(instance);
        crypto->release();
    }
    Bytes discriminator() const { return discriminatorOf(crypto); }
    void settle() { host.settle(instance, slot); }
    void advance(int32_t ms) { host.advance(instance, slot, ms); }

    InstanceHost host;
    RtmfpCryptoAdapter* crypto;
    RtmfpInstance* instance;
    int32_t slot;
    bool bound;
};

// An instance of a pair, known to the other by an address of its own.
struct PairPeer : TestInstance {
    PairPeer(uint32_t seed, uint16_t port, const char* hostname = nullptr)
        : TestInstance(seed, false, 0, 0, hostname), address(loopback(port))
    {
    }
    ~PairPeer() { address->release(); }

    RtmfpSocketAddress* address;
    // Datagrams of host.sent already handed over.
    size_t delivered = 0;
};

struct PeerPair {
    // B's certificate names 'hostname' when one is given.
    explicit PeerPair(uint32_t seed = 50, const char* hostname = nullptr) : a(seed, 47001), b(seed + 1, 47002, hostname) {}

    // Hands each side's new datagrams to the other until both are quiet
    // (a bound of rounds); 'drop' may keep one from arriving.
    void exchange(const std::function<bool(const InstanceHost::Sent&)>& drop = nullptr)
    {
        for (int round = 0; round < 50; ++round) {
            a.settle();
            b.settle();
            const bool moved = handOver(a, b, drop) | handOver(b, a, drop);
            if (!moved)
                return;
        }
    }
    // A opens a session to B; the initiator's session, open on return
    // (else null).
    RtmfpSession* open()
    {
        RtmfpSession* session = a.instance->createSession();
        if (!session || !openWith(session, b.discriminator(), *b.address))
            return nullptr;
        exchange();
        return session->state() == RtmfpSession::kOpen ? session : nullptr;
    }
    RtmfpSession* responder() const { return b.instance->sessionForAddress(*a.address); }

    PairPeer a;
    PairPeer b;

private:
    static bool handOver(PairPeer& from, PairPeer& to, const std::function<bool(const InstanceHost::Sent&)>& drop)
    {
        std::string target;
        to.address->toText(target, false);
        bool moved = false;
        while (from.delivered < from.host.sent.size()) {
            const InstanceHost::Sent s = from.host.sent[from.delivered++];
            if (s.to != target || (drop && drop(s)))
                continue;
            to.instance->onDatagram(s.bytes.data(), s.bytes.size(), *from.address, to.slot);
            moved = true;
        }
        return moved;
    }
};

// The plain packet of a datagram sealed with the key (null: the default
// one): flags and the chunk types, or flags -1 when it does not open.
struct OpenedPacket {
    int flags = -1;
    std::vector<uint8_t> types;
    std::vector<Bytes> values;
};

inline OpenedPacket openPacket(RtmfpCryptoAdapter* crypto, RtmfpSessionCrypto* key, const Bytes& datagram)
{
    OpenedPacket out;
    RtmfpPacket packet;
    size_t n = 0;
    if (datagram.size() <= 4 || !crypto->decrypt(key, datagram.data() + 4, datagram.size() - 4, packet.plaintext(), &n) ||
        !packet.readHeader(n))
        return out;
    out.flags = int(packet.flags());
    uint8_t type = 0;
    uint32_t length = 0;
    while (const uint8_t* value = packet.nextChunk(&type, &length)) {
        if (type == 0xff)
            break;
        out.types.push_back(type);
        out.values.emplace_back(value, value + length);
    }
    return out;
}
