// Outside bytes as the chunks of a packet that passes decryption: the first
// byte is the header's flags, the second picks the session (even: the
// startup session, odd: a session of the table in its keying state), the rest
// are chunks; the packet is sealed under the default key and handed to
// onDatagram, and the same bytes go in once more as a raw datagram. Each
// chunk's value also goes through every handshake decoder. Afterwards the
// posted jobs all complete, the queued sends all leave in datagrams that
// fit, and closing reaches its end.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "fuzz/net/realtime/rtmfp/session/ChunkValues.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/StartupSession.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"

#include <cstddef>
#include <cstdint>

namespace {

RtmfpCryptoAdapter* crypto = nullptr;

void decodeAll(const uint8_t* value, size_t length)
{
    RtmfpIHello hello;
    RtmfpRHello rhello;
    RtmfpIIKeying keying;
    RtmfpRIKeying rikeying;
    RtmfpCookieChange change;
    RtmfpBytesView tag;
    RtmfpSocketAddress reply;
    RtmfpList destinations;
    if (decodeIHello(value, length, &hello))
        fuzzCheck(hello.discriminator.bytes + hello.discriminator.length <= value + length && hello.tag.bytes + hello.tag.length == value + length);
    if (decodeRHello(value, length, &rhello))
        fuzzCheck(rhello.certificate.bytes + rhello.certificate.length == value + length);
    if (decodeIIKeying(value, length, &keying))
        fuzzCheck(keying.initiatorSessionId != 0 && keying.signature.bytes + keying.signature.length == value + length);
    if (decodeRedirect(value, length, &tag, &destinations))
        fuzzCheck(size_t(destinations.count()) * 7 <= length);
    else
        fuzzCheck(destinations.count() == 0);
    if (decodeForwardedIHello(value, length, &hello, &reply))
        fuzzCheck(reply.family() != 0);
    if (decodeRIKeying(value, length, &rikeying))
        fuzzCheck(rikeying.signedLength <= length);
    if (decodeCookieChange(value, length, &change))
        fuzzCheck(change.newCookie.bytes + change.newCookie.length == value + length);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(11));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 6000)
        return 0;
    InstanceHost host;
    RtmfpInstance* instance = RtmfpInstance::create(&host, &host, crypto, &host);
    fuzzCheck(instance != nullptr);
    const int32_t slot = instance->addInterface(1);
    // The opening heads for this very instance, and its RHello (our own
    // certificate, a cookie of zeros) takes it to the keying state, where
    // its walk reads RIKeying and Cookie Change.
    RtmfpSession* opening = instance->createSession();
    RtmfpBuffer* discriminator = nullptr;
    fuzzCheck(crypto->encodeDiscriminator(&crypto->ownDiscriminator(), &discriminator));
    RtmfpSocketAddress* from = loopback(1935);
    fuzzCheck(opening->openTo(*discriminator, *from));
    discriminator->release();
    const Bytes tag = bufferBytes(*opening->tag());
    const Bytes rhello = cat({ counted(tag), counted(Bytes(64, 0)), bufferBytes(crypto->ownCertificate().bytes()) });
    const Bytes answer = seal(crypto, startupPlain({ chunk(kChunkRHello, rhello) }), 0);
    instance->onDatagram(answer.data(), answer.size(), *from, slot);
    host.settle(instance, slot);
    fuzzCheck(opening->state() == RtmfpSession::kKeying);

    Bytes plain(data, data + size);
    plain.erase(plain.begin() + 1);
    const uint32_t id = (data[1] & 1) ? opening->id() : 0;
    const Bytes datagram = seal(crypto, plain, id);
    fuzzCheck(!datagram.empty());
    instance->onDatagram(datagram.data(), datagram.size(), *from, slot);
    instance->onDatagram(data, size, *from, slot);

    forEachChunkValue(instance->packet(), plain, decodeAll);

    for (int round = 0; round < 4; ++round) {
        host.drain(instance);
        host.flush(instance, slot);
    }
    fuzzCheck(instance->pendingCount() == 0);
    fuzzCheck(instance->startupSession()->isIdle());
    for (const InstanceHost::Sent& s : host.sent)
        fuzzCheck(s.bytes.size() >= 4 + 16 && s.bytes.size() <= 4 + RtmfpPacket::kCiphertextBytes);
    // An abort: a session the input opened does not linger.
    instance->close(RtmfpSession::kCloseAbort);
    host.drain(instance);
    host.flush(instance, slot);
    host.drain(instance);
    fuzzCheck(instance->closeReported() && host.stoppedCalls == 1);
    from->release();
    instance->release();
    return 0;
}
