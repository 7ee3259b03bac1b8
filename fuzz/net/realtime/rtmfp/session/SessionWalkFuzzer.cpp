// Outside bytes as the chunks of a packet that reaches an open session:
// two instances open a session (recorded hosts, no sockets), and the input
// goes to the responder sealed with the initiator's session keys. The
// first byte is the header's flags (its mode forced to the initiator mark
// unless bit 0x10 is set), the second picks the source (even: the
// session's own address, odd: another one, which the address check
// answers), the rest are chunks. The responder's session has a sending
// flow (id 2) with 20 one-byte fragments in flight, which takes the
// acknowledgements and exception reports for its id; its queue must stay
// ascending with its bytes in flight the sum of what it has in flight, and
// the session's in-flight list must hold the same bytes. User Data makes
// receiving flows (the seeds give them options and Next User Data).
// Each chunk's value also goes through the session chunk decoders. Then both sides exchange what they sent, the
// clocks run past every close timer, and both instances close to their end.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "fuzz/net/realtime/rtmfp/session/ChunkValues.h"
#include "fuzz/net/realtime/rtmfp/session/SendQueueCheck.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"
#include "net/realtime/rtmfp/session/StartupSession.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include <cstddef>
#include <cstdint>

namespace {

void decodeAll(const uint8_t* value, size_t length)
{
    for (uint8_t type : { uint8_t(0x50), uint8_t(0x51) }) {
        RtmfpAckChunk ack;
        if (!decodeAckChunk(type, value, length, &ack))
            continue;
        fuzzCheck(ack.rest + ack.restLength == value + length);
        forEachAcknowledgedRange(
            ack,
            [](uint64_t first, uint64_t last, void*) {
                fuzzCheck(first <= last);
                return true;
            },
            nullptr);
    }
    for (bool next : { false, true }) {
        RtmfpUserDataHeader header;
        if (decodeUserData(value, length, next, &header))
            fuzzCheck(header.forwardOffset <= header.sequence && header.data + header.dataLength == value + length &&
                      header.options + header.optionsLength == header.data);
    }
    uint32_t flow = 0, code = 0;
    decodeFlowException(value, length, &flow, &code);
    decodeLeadingFlowId(value, length, &flow);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 6000)
        return 0;
    PeerPair pair(90);
    RtmfpSession* a = pair.open();
    fuzzCheck(a != nullptr);
    RtmfpSession* b = pair.responder();
    fuzzCheck(b != nullptr);

    auto* flow = new RtmfpSendFlow(pair.b.instance, 1 << 20, 1);
    flow->bindSession(b);
    fuzzCheck(b->addFlow(flow) && flow->flowId() == 2);
    for (uint8_t k = 0; k < 20; ++k)
        fuzzCheck(flow->write(&k, 1));
    RtmfpPacket scratch;
    scratch.beginPacket(RtmfpPacket::kMaxPayload, false);
    fuzzCheck(flow->sendDue(scratch) == RtmfpSendFlow::kWrote && flow->bytesInFlight() == 20);

    Bytes plain(data, data + size);
    plain.erase(plain.begin() + 1);
    if (!(plain[0] & 0x10))
        plain[0] = uint8_t((plain[0] & ~0x03) | 0x01);
    const Bytes datagram = seal(pair.a.crypto, plain, b->id(), a->keys());
    fuzzCheck(!datagram.empty());
    RtmfpSocketAddress* elsewhere = loopback(47003);
    const RtmfpSocketAddress& from = (data[1] & 1) ? *elsewhere : *pair.a.address;
    pair.b.instance->onDatagram(datagram.data(), datagram.size(), from, pair.b.slot);

    checkSendQueue(flow);
    // The session's in-flight list holds the same fragments.
    fuzzCheck(b->bytesInFlight() == flow->bytesInFlight());

    forEachChunkValue(pair.b.instance->packet(), plain, decodeAll);

    pair.exchange();
    fuzzCheck(pair.a.instance->pendingCount() == 0 && pair.b.instance->pendingCount() == 0);
    for (const InstanceHost::Sent& s : pair.b.host.sent)
        fuzzCheck(s.bytes.size() >= 4 + 16 && s.bytes.size() <= 4 + RtmfpPacket::kCiphertextBytes);
    // Past every close timer: what closed is gone.
    pair.b.advance(RtmfpSession::kFarCloseLinger);
    pair.a.advance(RtmfpSession::kFarCloseLinger);
    fuzzCheck(pair.b.instance->sessionCount() <= 1 && pair.a.instance->sessionCount() <= 1);
    for (PairPeer* peer : { &pair.a, &pair.b }) {
        peer->instance->close(RtmfpSession::kCloseAbort);
        peer->settle();
        fuzzCheck(peer->instance->closeReported() && peer->host.stoppedCalls == 1);
    }
    flow->release();
    elsewhere->release();
    return 0;
}
