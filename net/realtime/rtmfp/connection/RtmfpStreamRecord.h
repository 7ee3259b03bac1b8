#pragma once
// The adapter's view of one NetStream that plays or publishes over the
// connection: its stream id, base time, far peer and reliability flags
// (set by the stream's side before it hands the record over), and, on the
// RTMFP thread, one sending flow per message kind, the flows coming in for
// it (the first a peer's control flow), the session nonces, the peer
// stream's synchronised flows and its closing marks. The stream's side
// reads the RTMFP-thread state through marshalled calls only.

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <cstdint>
#include <string>

class FlowSyncTable;
class RtmfpRecvFlow;
class RtmfpSendFlow;
class RtmfpStreamRecord;

// One kind's sending flow of a record; the flow names it as its owner.
class RtmfpStreamSubRecord final : public RtmfpObject {
public:
    RtmfpStreamSubRecord(RtmfpStreamRecord* record, int kind) : record(record), kind(kind) {}
    ~RtmfpStreamSubRecord() override;
    void setFlow(RtmfpSendFlow* next);

    RtmfpStreamRecord* record;   // not held: the record owns its sub-records
    const int kind;
    RtmfpSendFlow* flow = nullptr;   // held
};

class RtmfpStreamRecord final : public RtmfpObject {
public:
    static constexpr int kKinds = 4;
    RtmfpStreamRecord();
    ~RtmfpStreamRecord() override;

    // The stream's facts.
    uint32_t streamId = 0;
    uint32_t baseTimeSeconds = 0;
    // A peer stream's far peer ID (hexadecimal), empty for a server stream.
    std::string farPeerId;
    // Which kinds go fully reliably; a stream's are all, until it says.
    rtmfpstream::Reliability reliable {true, true, true};

    RtmfpStreamSubRecord* sub(int kind) const { return m_sub[kind]; }
    // How many of the four kinds hold a flow.
    int flowCount() const;
    // Incoming flows (held); the control flow is one of them.
    RtmfpList incoming;
    RtmfpRecvFlow* control = nullptr;
    bool attachedPeerFlow = false;
    std::string nearNonce;
    std::string farNonce;
    // The peer stream's synchronised flows, made on the first sync.
    FlowSyncTable* syncs = nullptr;
    bool closing = false;
    bool closedByPeer = false;
    bool closedItself = false;

private:
    RtmfpStreamSubRecord* m_sub[kKinds];
};
