// Packet framing and chunk assembly, the interfaces' send queues, the
// handshake chunk decoders and the startup session's response queue.

#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpInterface.h"
#include "net/realtime/rtmfp/session/RtmfpPacket.h"
#include "net/realtime/rtmfp/session/RtmfpSessionBase.h"
#include "net/realtime/rtmfp/session/StartupSession.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using RtmfpFraming = RtmfpHeapTest;
using RtmfpSendQueues = RtmfpHeapTest;
using RtmfpStartup = RtmfpHeapTest;

// A crypto adapter and an instance wired to one recording host, which serves as platform,
// forwarding delegate and metadata codec at once. No socket is bound, so datagrams only land in
// host.sent.
struct Rig {
    explicit Rig(uint32_t seed = 3)
    {
        crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed));
        instance = RtmfpInstance::create(&host, &host, crypto, &host);
    }
    ~Rig()
    {
        // The instance goes before the adapter it was created with. The host is a member, so it
        // outlives this body and can still take calls the instance makes while closing.
        rtmfpRelease(instance);
        crypto->release();
    }
    InstanceHost host;
    RtmfpCryptoAdapter* crypto;
    RtmfpInstance* instance;
};

TEST_F(RtmfpFraming, SessionIdScramblingReadsMissingBytesAsZero)
{
    // W0 ^ W1 ^ W2 = 0: the startup session.
    const uint8_t zero[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 4, 4, 4, 12 };
    // Byte by byte: 1^5^4, 2^6^4, 3^7^4 and 4^8^12 are all 0.
    EXPECT_EQ(RtmfpPacket::sessionIdOf(zero, 12), 0u);
    // Little-endian words; past the length nothing counts.
    const uint8_t word[12] = { 0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff };
    EXPECT_EQ(RtmfpPacket::sessionIdOf(word, 4), 0x12345678u);
    // The second and third words are both 0xffffffff and cancel out, so the id is the same as with
    // 4 bytes.
    EXPECT_EQ(RtmfpPacket::sessionIdOf(word, 12), 0x12345678u);
    // With 6 bytes the second word is ff ff 00 00, which is 0xffff in little-endian order, and the
    // third is 0.
    EXPECT_EQ(RtmfpPacket::sessionIdOf(word, 6), 0x12345678u ^ 0xffffu);
    // The lengths end after the first word, inside the second, inside the third, exactly at the
    // third, and well past it. Scrambling and reading must treat missing bytes alike, or the id
    // would not come back.
    for (size_t length : { 4, 5, 9, 12, 40 }) {
        uint8_t d[40];
        for (size_t i = 0; i < sizeof d; ++i)
            d[i] = uint8_t(i * 37 + 11);
        RtmfpPacket::scrambleSessionId(d, length, 0xdeadbeef);
        EXPECT_EQ(RtmfpPacket::sessionIdOf(d, length), 0xdeadbeefu) << length;
    }
}

TEST_F(RtmfpFraming, HeaderFieldsAndTheirShortForms)
{
    // Flag 0x08 announces a 2-byte timestamp and 0x04 a 2-byte echo, both big-endian and in that
    // order after the flags byte. The first case has 8 bytes: 1 + 2 + 2 of header leave a payload
    // of 3. A field that is announced but cut short refuses the packet, and so does the lack of a
    // flags byte.
    struct Case {
        Bytes plain;
        bool taken;
        uint32_t timestamp, echo, payload;
    } cases[] = {
        { { 0x0c, 0x12, 0x34, 0x56, 0x78, 0x01, 0x00, 0x00 }, true, 0x1234, 0x5678, 3 },
        { { 0x08, 0xab, 0xcd }, true, 0xabcd, 0, 0 },
        { { 0x04, 0x00, 0x07 }, true, 0, 7, 0 },
        { { 0x08, 0xab }, false, 0, 0, 0 },
        { { 0x0c, 0x12, 0x34, 0x56 }, false, 0, 0, 0 },
        { { 0x03 }, true, 0, 0, 0 },
        { {}, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        auto packet = std::make_unique<RtmfpPacket>();
        // readHeader parses the plaintext buffer in place, so the bytes can be put there without
        // any encryption.
        std::copy(c.plain.begin(), c.plain.end(), packet->plaintext());
        ASSERT_EQ(packet->readHeader(c.plain.size()), c.taken) << c.plain.size();
        // After a refusal the fields are not compared; only the refusal itself is expected.
        if (!c.taken)
            continue;
        EXPECT_EQ(packet->receivedTimestamp(), c.timestamp);
        EXPECT_EQ(packet->timestampEcho(), c.echo);
        EXPECT_EQ(packet->payloadLength(), c.payload);
    }
}

TEST_F(RtmfpFraming, ChunkReadingStopsAtAnOverrun)
{
    auto packet = std::make_unique<RtmfpPacket>();
    // A chunk, an empty chunk, then 2 trailing bytes.
    const Bytes plain = cat({ { 0x00 }, chunk(0x30, { 9, 8 }), chunk(0x01, {}), { 0xff, 0xff } });
    std::copy(plain.begin(), plain.end(), packet->plaintext());
    ASSERT_TRUE(packet->readHeader(plain.size()));
    uint8_t type;
    uint32_t length;
    const uint8_t* value = packet->nextChunk(&type, &length);
    ASSERT_TRUE(value);
    EXPECT_EQ(type, 0x30);
    EXPECT_EQ(Bytes(value, value + length), (Bytes { 9, 8 }));
    // An empty chunk still returns a non-null pointer. Null alone means that there is no chunk, so
    // callers tell an empty value by its length.
    EXPECT_TRUE(packet->nextChunk(&type, &length));
    EXPECT_EQ(type, 0x01);
    EXPECT_EQ(length, 0u);
    // A chunk header takes 3 bytes, type and 16-bit length, so the 2 left over cannot start one.
    // Type 0 marks this plain end of the packet, unlike the overrun below, which keeps the type it
    // read.
    EXPECT_FALSE(packet->nextChunk(&type, &length));
    EXPECT_EQ(type, 0);

    // A length past the end: no chunk, its type and length reported, and
    // the reading is over even for the valid-looking bytes after it.
    const Bytes over = cat({ { 0x00, 0x10, 0x00, 0x05, 1, 2 } });
    std::copy(over.begin(), over.end(), packet->plaintext());
    // Reading the header again restarts the chunk reading on the same packet object.
    ASSERT_TRUE(packet->readHeader(over.size()));
    EXPECT_FALSE(packet->nextChunk(&type, &length));
    EXPECT_EQ(type, 0x10);
    EXPECT_EQ(length, 5u);
    EXPECT_FALSE(packet->nextChunk(&type, &length));
    EXPECT_EQ(type, 0);
}

TEST_F(RtmfpFraming, ComposingWithinLimits)
{
    auto packet = std::make_unique<RtmfpPacket>();
    EXPECT_FALSE(packet->startChunk(0x10)) << "not composing";
    packet->beginPacket(1200, false);
    EXPECT_EQ(packet->flags(), 0x08u);
    EXPECT_TRUE(packet->startChunk(255));
    // A chunk type is one byte on the wire. The refusal leaves the chunk of type 255 open, and the
    // next append goes into it.
    EXPECT_FALSE(packet->startChunk(256));
    EXPECT_TRUE(packet->appendVluToChunk(300));
    // A VLU carries 7 bits a byte: 300 = 2 * 128 + 44 becomes 0x82 0x2c.
    EXPECT_EQ(packet->chunkPayloadLength(), 2u);
    EXPECT_FALSE(packet->appendToChunk(nullptr, 1));
    packet->discardChunk();
    // Discarding takes back the chunk's 3-byte header along with its value.
    EXPECT_EQ(packet->payloadLength(), 0u);

    // A startup packet takes 5000 bytes whatever limit is passed; others
    // the limit.
    const Bytes big(5000, 0x55);
    for (bool startup : { true, false }) {
        // Beginning again drops whatever the last round composed, so each round counts from 0.
        packet->beginPacket(1200, startup);
        EXPECT_EQ(packet->flags(), startup ? 0x0bu : 0x08u);
        ASSERT_TRUE(packet->startChunk(0x10));
        // The limit covers the chunk header too: 3 + 4997 = 5000 just fills a startup packet.
        // Against 1200 the append is refused whole, with nothing written.
        EXPECT_EQ(packet->appendToChunk(big.data(), 4997), startup);
        // The startup packet has no room for even 1 more byte, while the other, untouched by the
        // refused append, takes 3 + 1197 = 1200.
        EXPECT_EQ(packet->appendToChunk(big.data(), startup ? 1 : 1197), !startup);
        EXPECT_FALSE(packet->appendRaw(big.data(), 1));
        EXPECT_EQ(packet->payloadLength(), startup ? 5000u : 1200u);
    }
}

TEST_F(RtmfpFraming, FinishedPacketsOpenToTheirHeaderAndChunks)
{
    Rig rig;
    auto packet = std::make_unique<RtmfpPacket>();
    packet->beginPacket(1200, false);
    ASSERT_TRUE(packet->startChunk(0x41));
    ASSERT_TRUE(packet->appendToChunk("\x01\x02\x03", 3));
    packet->setFlags(0x0c | 1);
    // Only the low 16 bits of the echo are sent: 0x1abcd goes out as ab cd.
    packet->setTimestampEcho(0x1abcd);
    // The timestamp counts units of 4 ms and keeps 16 bits: (4 * 0x12345 + 3) / 4 is 0x12345, sent
    // as 23 45.
    ASSERT_TRUE(packet->finishPacket(rig.crypto, nullptr, 0x01020304, 4 * 0x12345 + 3));
    EXPECT_FALSE(packet->composing());
    const Bytes datagram(packet->datagram(), packet->datagram() + packet->datagramLength());
    // The id is mixed with the encrypted words, so it can be read before anything is decrypted; a
    // receiver needs it to find the session.
    EXPECT_EQ(RtmfpPacket::sessionIdOf(datagram.data(), datagram.size()), 0x01020304u);
    Bytes plain(datagram.size());
    size_t length = 0;
    // The first 4 bytes are the scrambled id and are not encrypted. The null context matches the
    // one given to finishPacket.
    ASSERT_TRUE(rig.crypto->decrypt(nullptr, datagram.data() + 4, datagram.size() - 4, plain.data(), &length));
    plain.resize(length);
    const Bytes expected = { 0x0d, 0x23, 0x45, 0xab, 0xcd, 0x41, 0x00, 0x03, 1, 2, 3 };
    // The plaintext may be longer than what was composed because of padding, so just its beginning
    // is compared.
    ASSERT_GE(plain.size(), expected.size());
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + long(expected.size())), expected);
    EXPECT_FALSE(packet->finishPacket(rig.crypto, nullptr, 1, 0)) << "finished twice";
}

// A session whose service answers from a script and logs its calls.
class ScriptedSession final : public RtmfpSessionBase {
public:
    ScriptedSession(RtmfpInstance* instance, std::string name, std::string* log, std::vector<int> answers)
        : RtmfpSessionBase(instance), m_name(std::move(name)), m_log(log), m_answers(std::move(answers))
    {
    }
    // The answers drive the interface's queue: 0 means nothing was sent, 1 sent and finished, 2
    // sent with more to send. 0 and 1 take the session out of that priority's queue; 2 puts it at
    // the back.
    int service(int32_t, int32_t, int priority) override
    {
        *m_log += m_name + std::to_string(priority) + " ";
        // A script that has run out answers 0, so a session served more often than planned leaves
        // the queue.
        if (m_answers.empty())
            return 0;
        const int answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    }
    RtmfpSessionCrypto* encryptionContext() override { return nullptr; }
    void onPacket(const RtmfpSocketAddress&, uint32_t, int32_t) override {}

private:
    std::string m_name;
    // Shared by the sessions of a test, so that the order of calls between them shows; it must
    // outlive them.
    std::string* m_log;
    std::vector<int> m_answers;
};

TEST_F(RtmfpSendQueues, OnePacketAPassFromTheHighestPriorityInTurns)
{
    Rig rig;
    // 7 is the host's id for the interface, the one writable requests carry. The returned slot is
    // what the instance and the send pass take.
    const int32_t slot = rig.instance->addInterface(7);
    RtmfpInterface* interface = rig.instance->interfaceAt(slot);
    std::string log;
    auto* a = new ScriptedSession(rig.instance, "a", &log, { 1, 0 });
    auto* b = new ScriptedSession(rig.instance, "b", &log, { 2, 1 });
    auto* c = new ScriptedSession(rig.instance, "c", &log, { 1 });

    // Empty queues: nothing served, nothing sent.
    EXPECT_EQ(interface->runSendPass(slot), 0);
    EXPECT_EQ(log, "");

    // Twice at one priority is once in the queue; at two priorities, once
    // at each.
    ASSERT_TRUE(interface->enqueue(a, 5));
    ASSERT_TRUE(interface->enqueue(a, 5));
    ASSERT_TRUE(interface->enqueue(a, 2));
    EXPECT_EQ(interface->queuedCount(5), 1);
    // Each accepted enqueue asks the host for a writable call, even the one that found the session
    // already queued.
    EXPECT_EQ(rig.host.writable, (std::vector<int32_t> { 7, 7, 7 }));
    // A pass returns 2 when it sent a packet and something is still queued at any priority, and 0
    // when it found nothing to send.
    EXPECT_EQ(interface->runSendPass(slot), 2);   // a sent at 5; still queued at 2
    EXPECT_EQ(interface->runSendPass(slot), 0);   // a at 2 has nothing
    EXPECT_EQ(log, "a5 a2 ");

    // b answers 2: it goes behind c and the pass ends without serving
    // priority 1.
    log.clear();
    ASSERT_TRUE(interface->enqueue(b, 4));
    ASSERT_TRUE(interface->enqueue(c, 4));
    ASSERT_TRUE(interface->enqueue(a, 1));
    EXPECT_EQ(interface->runSendPass(slot), 2);
    EXPECT_EQ(log, "b4 ");
    EXPECT_EQ(interface->runSendPass(slot), 2);   // c sent; b and a remain
    EXPECT_EQ(interface->runSendPass(slot), 2);   // b sent; a remains
    EXPECT_EQ(interface->runSendPass(slot), 0);   // a has nothing left
    EXPECT_EQ(log, "b4 c4 b4 a1 ");

    // Priority 8 fails and asks nothing of the host.
    const size_t requests = rig.host.writable.size();
    EXPECT_FALSE(interface->enqueue(a, 8));
    EXPECT_FALSE(interface->enqueue(nullptr, 3));
    EXPECT_EQ(rig.host.writable.size(), requests);
    a->release();
    b->release();
    c->release();
}

TEST_F(RtmfpStartup, HandshakeChunkDecoders)
{
    // A flags byte, the 4 address bytes and a big-endian port: 0x078f is 1935.
    const Bytes v4 = { 0x01, 192, 0, 2, 1, 0x07, 0x8f };
    // The high bit of the first byte marks IPv6, so 16 address bytes and a 2-byte port must
    // follow. Cutting the last byte leaves 17 where 18 are needed.
    const Bytes v6 = cat({ { 0x82 }, Bytes(16, 0x20), { 0x01, 0xbb } });
    struct Case {
        const char* what;
        uint8_t type;
        Bytes value;
        bool ok;
        // What is counted depends on the chunk: mostly the length of the last field, which has no
        // length of its own and takes the remaining bytes. For Redirect it is the number of
        // addresses.
        size_t count;
    } cases[] = {
        { "IHello", kChunkIHello, cat({ counted({ 1, 2, 3 }), { 9, 9 } }), true, 2 },
        { "IHello, epd past the end", kChunkIHello, { 0x05, 1, 2 }, false, 0 },
        { "IHello, no epd length", kChunkIHello, {}, false, 0 },
        { "RHello", kChunkRHello, cat({ counted({ 1 }), counted({ 2, 3 }), { 4, 5, 6 } }), true, 3 },
        { "RHello, cookie past the end", kChunkRHello, cat({ counted({ 1 }), { 0x09, 2 } }), false, 0 },
        { "IIKeying", kChunkIIKeying, cat({ { 0, 0, 0, 9 }, counted({ 1 }), counted({ 2 }), counted({ 3 }), { 0x58 } }), true, 1 },
        { "IIKeying, id 0", kChunkIIKeying, cat({ { 0, 0, 0, 0 }, counted({ 1 }), counted({ 2 }), counted({ 3 }) }), false, 0 },
        { "IIKeying, 3 bytes", kChunkIIKeying, { 0, 0, 1 }, false, 0 },
        { "IIKeying, component missing", kChunkIIKeying, cat({ { 0, 0, 0, 9 }, counted({ 1 }), counted({ 2 }) }), false, 0 },
        { "Redirect, none", kChunkRedirect, counted({ 7 }), true, 0 },
        { "Redirect, two", kChunkRedirect, cat({ counted({ 7 }), v4, v6 }), true, 2 },
        { "Redirect, IPv6 with 17 left", kChunkRedirect, cat({ counted({ 7 }), v4, Bytes(v6.begin(), v6.end() - 1) }), false, 0 },
        { "Redirect, IPv4 short", kChunkRedirect, cat({ counted({ 7 }), Bytes(v4.begin(), v4.end() - 1) }), false, 0 },
        { "Forwarded IHello", kChunkForwardedIHello, cat({ counted({ 1 }), v4, { 5, 5, 5 } }), true, 3 },
        { "Forwarded IHello, no address", kChunkForwardedIHello, cat({ counted({ 1 }), { 0x01, 1 } }), false, 0 },
        { "RIKeying", kChunkRIKeying, cat({ { 0, 0, 0, 4 }, counted({ 1, 2 }), { 0x58 } }), true, 7 },
        { "RIKeying, 3 bytes", kChunkRIKeying, { 0, 0, 4 }, false, 0 },
        { "Cookie Change", kChunkCookieChange, cat({ counted({ 1, 2 }), { 3, 4, 5 } }), true, 3 },
        { "Cookie Change, old past the end", kChunkCookieChange, { 0x03, 1 }, false, 0 },
    };
    for (const Case& c : cases) {
        const uint8_t* p = c.value.data();
        const size_t n = c.value.size();
        bool ok = false;
        size_t count = 0;
        switch (c.type) {
        case kChunkIHello: {
            RtmfpIHello h;
            ok = decodeIHello(p, n, &h);
            count = h.tag.length;
            break;
        }
        case kChunkRHello: {
            RtmfpRHello h;
            ok = decodeRHello(p, n, &h);
            count = h.certificate.length;
            break;
        }
        case kChunkIIKeying: {
            RtmfpIIKeying k;
            ok = decodeIIKeying(p, n, &k);
            count = k.signature.length;
            break;
        }
        case kChunkRedirect: {
            RtmfpBytesView tag;
            RtmfpList list;
            ok = decodeRedirect(p, n, &tag, &list);
            count = size_t(list.count());
            if (!ok) {
                // In the case with a cut IPv6 address a whole IPv4 one comes first; a failed
                // decode must not leave it in the list.
                EXPECT_EQ(list.count(), 0) << c.what;
            }
            break;
        }
        case kChunkForwardedIHello: {
            RtmfpIHello h;
            RtmfpSocketAddress reply;
            ok = decodeForwardedIHello(p, n, &h, &reply);
            count = h.tag.length;
            break;
        }
        case kChunkRIKeying: {
            RtmfpRIKeying k;
            ok = decodeRIKeying(p, n, &k);
            // The signed part runs up to the signature: 4 bytes of id, 1 of length and 2 of
            // component make 7, without the final 0x58.
            count = k.signedLength;
            break;
        }
        case kChunkCookieChange: {
            RtmfpCookieChange k;
            ok = decodeCookieChange(p, n, &k);
            count = k.newCookie.length;
            break;
        }
        }
        EXPECT_EQ(ok, c.ok) << c.what;
        // Counts are compared after a success only.
        if (ok) {
            EXPECT_EQ(count, c.count) << c.what;
        }
    }
}

TEST_F(RtmfpStartup, ResponseQueuePerInterface)
{
    Rig rig;
    const int32_t v4 = rig.instance->addInterface(1);
    const int32_t v6 = rig.instance->addInterface(2);
    const int32_t relay = rig.instance->addInterface(3);
    StartupSession* startup = rig.instance->startupSession();
    std::unique_ptr<RtmfpSocketAddress, RtmfpObject* (*)(RtmfpObject*)> to(loopback(1935), rtmfpRelease);

    // -1: one copy for every interface, each sent on its own.
    ASSERT_TRUE(startup->queueResponse(kChunkPing, nullptr, 0, nullptr, 0, -1, *to, true));
    EXPECT_EQ(startup->queuedCount(), 3);
    for (int32_t slot : { v4, v6, relay })
        EXPECT_EQ(rig.host.flush(rig.instance, slot), 1);
    ASSERT_EQ(rig.host.sent.size(), 3u);
    // The slots were flushed in the order they were added, so the host's ids come out as 1, 2, 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.host.sent[size_t(i)].interfaceId, i + 1);
    EXPECT_TRUE(startup->isIdle());

    // Two for one interface: two packets in order, 2 then 1.
    rig.host.sent.clear();
    ASSERT_TRUE(startup->queueResponse(0x71, reinterpret_cast<const uint8_t*>("A"), 1, nullptr, 0, v6, *to, true));
    ASSERT_TRUE(startup->queueResponse(0x72, reinterpret_cast<const uint8_t*>("B"), 1, nullptr, 0, v6, *to, true));
    // Both responses belong to the other interface; serving this one sends nothing and leaves them
    // queued.
    EXPECT_EQ(startup->service(v4, 1, 3), 0);
    EXPECT_EQ(startup->service(v6, 2, 3), 2);
    EXPECT_EQ(startup->service(v6, 2, 3), 1);
    ASSERT_EQ(rig.host.sent.size(), 2u);
    std::vector<uint8_t> types;
    for (const auto& s : rig.host.sent) {
        Bytes plain(s.bytes.size());
        size_t n = 0;
        ASSERT_TRUE(rig.crypto->decrypt(nullptr, s.bytes.data() + 4, s.bytes.size() - 4, plain.data(), &n));
        EXPECT_EQ(plain[0], 0x0b);
        // The type follows the flags byte and the 2-byte timestamp, at index 3. The flags 0x0b
        // carry no echo bit, so no echo lies between.
        types.push_back(plain[3]);
        EXPECT_EQ(s.to, "127.0.0.1:1935");
    }
    EXPECT_EQ(types, (std::vector<uint8_t> { 0x71, 0x72 }));

    // A record for an interface that is gone is dropped; a response to no
    // interface is refused.
    EXPECT_FALSE(startup->queueResponse(kChunkPing, nullptr, 0, nullptr, 0, 99, *to, true));
    EXPECT_TRUE(startup->isIdle());
}

}
