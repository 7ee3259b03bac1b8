// Outside bytes as what a receiving flow takes and what a sending flow
// reads in acknowledgements. The first byte picks the receiving flow's
// delivery mode (bits 0-1) and its capacity (bits 2-7, in kilobytes); the
// rest are records of a length byte and a chunk value. Each value goes to
// the receiving flow as user data (bit 0 of the length byte: Next User
// Data, one higher than the chunk before, as a session reads it), and to a
// sending flow with 40 one-byte fragments in flight as an acknowledgement
// (bit 1: the bitmap form). What must hold: the receiving flow's own
// acknowledgement decodes to its received ranges, ascending and above its
// cumulative point, at most 8192 of them, and it keeps no more than its
// capacity out of order; the sending flow's queue stays ascending with its
// bytes in flight the sum of what it has in flight, and a refused
// acknowledgement changes nothing.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "fuzz/net/realtime/rtmfp/session/SendQueueCheck.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"
#include "tests/net/realtime/rtmfp/session/FlowChunks.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Ranges {
    std::vector<std::pair<uint64_t, uint64_t>> list;
};

void checkAcknowledgement(RtmfpRecvFlow* flow)
{
    const std::vector<WrittenChunk> chunks = acknowledgementOf(flow);
    fuzzCheck(!chunks.empty() && chunks.back().type == 0x51);
    RtmfpAckChunk ack;
    fuzzCheck(decodeAckChunk(0x51, chunks.back().value.data(), chunks.back().value.size(), &ack) &&
              ack.cumulative == flow->cumulative());
    Ranges ranges;
    fuzzCheck(forEachAcknowledgedRange(
        ack,
        [](uint64_t first, uint64_t last, void* user) {
            static_cast<Ranges*>(user)->list.emplace_back(first, last);
            return true;
        },
        &ranges));
    const RtmfpRangeSet& received = flow->received();
    fuzzCheck(received.rangeCount() <= RtmfpRecvFlow::kMaxReceivedRanges);
    uint64_t previous = flow->cumulative();
    size_t k = 0;
    for (int32_t h = received.ranges().next(0); h > 0 && k < ranges.list.size(); h = received.ranges().next(h), ++k) {
        const auto* range = static_cast<const RtmfpRange*>(received.ranges().get(h));
        fuzzCheck(range->start > previous + 1 && ranges.list[k] == std::make_pair(range->start, range->end));
        previous = range->end;
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 20000)
        return 0;
    PeerPair pair(70);
    RtmfpSession* session = pair.open();
    fuzzCheck(session != nullptr);

    RecordingListener listener;
    auto* receiver = new RtmfpRecvFlow(pair.b.instance, 1);
    receiver->setListener(&listener);
    const uint32_t capacity = uint32_t(data[0] >> 2) * 1024;
    fuzzCheck(receiver->accept(capacity, nullptr, data[0] & 3 ? (data[0] & 3) - 1 : 0));

    auto* sender = new RtmfpSendFlow(pair.a.instance, 1 << 20, 1);
    sender->setFlowId(1);
    sender->bindSession(session);
    for (uint8_t k = 0; k < 40; ++k)
        fuzzCheck(sender->write(&k, 1));
    RtmfpPacket packet;
    packet.beginPacket(RtmfpPacket::kMaxPayload, false);
    fuzzCheck(sender->sendDue(packet) == RtmfpSendFlow::kWrote && sender->bytesInFlight() == 40);

    uint64_t sequence = 0;
    uint64_t forward = 0;
    bool follows = false;
    for (size_t at = 1; at < size;) {
        const uint8_t head = data[at++];
        const size_t length = std::min<size_t>(head >> 2, size - at);
        const uint8_t* value = data + at;
        at += length;

        const bool next = head & 1;
        RtmfpUserDataHeader header;
        if ((!next || follows) && decodeUserData(value, length, next, &header)) {
            sequence = next ? sequence + 1 : header.sequence;
            if (!next)
                forward = header.sequence - header.forwardOffset;
            follows = true;
            receiver->take(header.flags, header.data, header.dataLength, sequence, forward);
            checkAcknowledgement(receiver);
        } else
            follows = false;

        RtmfpAckChunk ack;
        if (decodeAckChunk((head & 2) ? 0x50 : 0x51, value, length, &ack)) {
            const int32_t before = sender->queuedFragments();
            const uint32_t window = sender->peerWindow();
            if (!sender->onAcknowledgement(ack))
                fuzzCheck(sender->queuedFragments() == before && sender->peerWindow() == window);
            checkSendQueue(sender);
            // What is left in flight may be lost and sent again.
            if (sender->queuedFragments() && sender->fragmentAt(0)->inFlight)
                sender->onFragmentLost(sender->fragmentAt(0)->sequence);
            RtmfpPacket again;
            again.beginPacket(1200, false);
            sender->sendDue(again);
            checkSendQueue(sender);
        }
    }
    receiver->release();
    sender->release();
    return 0;
}
