// The groups front object: made only with an instance, started once with
// the server's return flow (held until it closes), nothing after closing.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

#include <gtest/gtest.h>

namespace {

using RtmfpEngineTest = RtmfpHeapTest;

TEST_F(RtmfpEngineTest, StartsOnceHoldingTheReturnFlowAndClosesForGood)
{
    EXPECT_EQ(RtmfpEngine::create(nullptr), nullptr);
    TestInstance peer(9);
    RtmfpEngine* engine = RtmfpEngine::create(peer.instance);
    ASSERT_NE(engine, nullptr);
    auto* flow = new RtmfpRecvFlow(peer.instance, 3);
    ASSERT_TRUE(engine->start(flow));
    EXPECT_TRUE(engine->started());
    EXPECT_EQ(engine->serverReturnFlow(), flow);
    EXPECT_EQ(flow->referenceCount(), 2);
    EXPECT_FALSE(engine->start(nullptr));
    engine->close();
    EXPECT_FALSE(engine->started());
    EXPECT_EQ(flow->referenceCount(), 1);
    EXPECT_FALSE(engine->start(flow));
    EXPECT_EQ(flow->referenceCount(), 1);
    engine->release();
    flow->release();
}

} // namespace
