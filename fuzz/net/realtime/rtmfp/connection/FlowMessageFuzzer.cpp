// Outside bytes as a message on a stream flow of a running serverless
// adapter, handed to its onMessage on the RTMFP thread: the first byte
// picks the flow's owner (the connection, or a stream record's data
// sub-record), the rest is the body. What must hold: a body under 5 bytes
// reaches nobody; what reaches the owner is the body's type, timestamp and
// payload, with the flow's stream id (the connection's) or the record's;
// the keepalive event never reaches it and leaves the times clamped; a
// sync never reaches it either.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/signature/FlowSyncTable.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Owner final : RtmfpConnectionOwner {
    void onStatus(const char*, const char*) override {}
    void onConnectionEvent(int) override {}
    void onSessionUpdate() override {}
    void dispatchIncoming(const RtmfpStreamMessage& message) override { heard.push_back(message); }
    std::vector<RtmfpStreamMessage> heard;
};

Owner* owner;
RtmfpConnection* connection;
RtmfpStreamRecord* record;
RtmfpRecvFlow* flow;

// "TC", a value, stream 3.
const uint8_t kSignature[] = { 'T', 'C', 0x04, 0x03 };
constexpr uint32_t kRecordStream = 9;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    owner = new Owner;
    connection = new RtmfpConnection(owner);
    fuzzCheck(connection->connect("rtmfp:") == 1);
    record = new RtmfpStreamRecord;
    record->streamId = kRecordStream;
    fuzzCheck(connection->callOnRtmfpThread([] {
        flow = new RtmfpRecvFlow(connection->instance(), 1);
        flow->setMetadata(kSignature, sizeof kSignature);
    }) == RtmfpCallQueue::Result::Ran);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool onRecord = data[0] & 1;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    int32_t keepalive = 0;
    fuzzCheck(connection->callOnRtmfpThread([&] {
        owner->heard.clear();
        connection->onMessage(flow, onRecord ? record->sub(rtmfpstream::kData) : nullptr, body, length, 1, 1);
        keepalive = connection->serverKeepalive();
        rtmfpRelease(record->syncs);
        record->syncs = nullptr;
    }) == RtmfpCallQueue::Result::Ran);
    fuzzCheck(keepalive == RtmfpConnection::kInitialServerKeepalive ||
              (keepalive >= rtmfpstream::kMinKeepalive && keepalive <= rtmfpstream::kMaxKeepalive));
    if (length < 5) {
        fuzzCheck(owner->heard.empty());
        return 0;
    }
    const bool userControl = body[0] == 4 && length >= 7 && body[5] == 0;
    const bool consumed = userControl && (body[6] == 0x29 || body[6] == 0x22);
    fuzzCheck(owner->heard.size() == (consumed ? 0u : 1u));
    if (consumed)
        return 0;
    const RtmfpStreamMessage& got = owner->heard[0];
    fuzzCheck(got.type == body[0]);
    fuzzCheck(got.timestamp == (uint32_t(body[1]) << 24 | uint32_t(body[2]) << 16 | uint32_t(body[3]) << 8 | body[4]));
    fuzzCheck(got.payload == std::vector<uint8_t>(body + 5, body + length));
    fuzzCheck(got.streamId == (onRecord ? kRecordStream : 3u));
    fuzzCheck(got.record == (onRecord ? record : nullptr));
    return 0;
}
