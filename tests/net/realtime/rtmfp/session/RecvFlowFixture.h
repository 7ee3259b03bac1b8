/*
 * Gives tests of receiving flows one peer instance and one listener, hands out flows that are
 * already accepted, and remembers them so that teardown can release them before the instance they
 * were built on goes. All these flows report to the same listener, so what a test reads back runs
 * on from flow to flow unless the test clears it.
 */
#pragma once
// Accepted receiving flows on one instance of the recorded host, each
// delivering to one recording listener; the fixture lets them go.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/FlowChunks.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include <memory>
#include <string>
#include <vector>

class RecvFlowFixture : public RtmfpHeapTest {
protected:
    explicit RecvFlowFixture(uint32_t seed) : m_seed(seed) {}
    void SetUp() override
    {
        RtmfpHeapTest::SetUp();
        peer = std::make_unique<TestInstance>(m_seed);
    }
    void TearDown() override
    {
        for (RtmfpRecvFlow* f : flows)
            f->release();
        peer.reset();
        RtmfpHeapTest::TearDown();
    }
    RtmfpRecvFlow* makeFlow(int mode, uint32_t capacity = 1 << 20)
    {
        // The id 9 is the first byte of these flows' acknowledgements; TearDown gives back the
        // reference that new leaves here.
        auto* flow = new RtmfpRecvFlow(peer->instance, 9);
        flow->setListener(&listener);
        flow->accept(capacity, nullptr, mode);
        flows.push_back(flow);
        return flow;
    }
    std::vector<std::string> delivered() const
    {
        std::vector<std::string> out;
        for (const auto& m : listener.messages)
            out.push_back(m.bytes);
        return out;
    }

    std::unique_ptr<TestInstance> peer;
    RecordingListener listener;
    std::vector<RtmfpRecvFlow*> flows;

private:
    uint32_t m_seed;
};
