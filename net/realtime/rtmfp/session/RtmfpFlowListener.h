#pragma once
// What a flow tells the object that listens to it, each call with the flow
// and its owner. Every operation has a default that takes nothing: a flow
// offered to the default listener is left unaccepted (and so rejected), a
// writable notice asks for no more.

#include <cstddef>
#include <cstdint>

class RtmfpObject;
class RtmfpRecvFlow;
class RtmfpSendFlow;

class RtmfpFlowListener {
public:
    RtmfpFlowListener() = default;
    virtual ~RtmfpFlowListener() = default;
    RtmfpFlowListener(const RtmfpFlowListener&) = delete;
    RtmfpFlowListener& operator=(const RtmfpFlowListener&) = delete;

    // Sending flows. onWritable returns whether more notices are wanted.
    virtual bool onWritable(RtmfpSendFlow*, RtmfpObject*) { return false; }
    virtual void onSendException(RtmfpSendFlow*, RtmfpObject*, uint32_t) {}
    virtual void onSendAddressChanged(RtmfpSendFlow*, RtmfpObject*) {}

    // Receiving flows. onNewRecvFlow accepts the flow (RtmfpRecvFlow::accept)
    // or leaves it; onRecvFlowEnded gets 0 when the flow completed, 1 when
    // it was closed here.
    virtual void onNewRecvFlow(RtmfpRecvFlow*) {}
    virtual void onMessage(RtmfpRecvFlow*, RtmfpObject*, const uint8_t*, size_t, uint64_t, uint32_t) {}
    virtual void onRecvFlowEnded(RtmfpRecvFlow*, RtmfpObject*, int) {}
    virtual void onRecvAddressChanged(RtmfpRecvFlow*, RtmfpObject*) {}

    // The listener of a flow nobody has claimed yet.
    static RtmfpFlowListener* unclaimed();
};
