// A sending flow choosing its session between two instances on recorded
// hosts: by the peer's identity or by addresses alone, bound to the first
// candidate that opens (or at once to a session already open), the other
// candidates let go once one opens or hears from its peer, and closed
// with an exception when its last candidate closes.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/FlowChunks.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct RtmfpCandidateSessionsTest : RtmfpHeapTest {
    void SetUp() override
    {
        RtmfpHeapTest::SetUp();
        pair = std::make_unique<PeerPair>(60);
        pair->b.instance->setFlowListener(&accepting);
    }
    void TearDown() override
    {
        for (RtmfpSendFlow* f : flows)
            f->release();
        pair.reset();
        RtmfpHeapTest::TearDown();
    }
    RtmfpSendFlow* makeFlow(bool identity)
    {
        auto* flow = new RtmfpSendFlow(pair->a.instance, 1 << 20, 1);
        flow->addOption(0, reinterpret_cast<const uint8_t*>("meta"), 4);
        flow->setListener(&exceptions);
        if (identity) {
            const Bytes d = pair->b.discriminator();
            flow->setPeerIdentity(d.data(), d.size());
        }
        flows.push_back(flow);
        return flow;
    }
    static bool addCandidates(RtmfpSendFlow* flow, std::initializer_list<RtmfpSocketAddress*> list, int32_t firstDelay, int32_t step)
    {
        RtmfpList addresses;
        for (RtmfpSocketAddress* a : list)
            addresses.append(a);
        return flow->addCandidates(addresses, firstDelay, step);
    }

    std::unique_ptr<PeerPair> pair;
    AcceptingListener accepting;
    SendNoticeListener exceptions;
    std::vector<RtmfpSendFlow*> flows;
};

TEST_F(RtmfpCandidateSessionsTest, AFlowByIdentityBindsToTheSessionThatOpensAndLaterOnesToItAtOnce)
{
    RtmfpSendFlow* flow = makeFlow(true);
    ASSERT_TRUE(addCandidates(flow, { pair->b.address }, 0, 0));
    EXPECT_EQ(flow->session(), nullptr);
    EXPECT_EQ(flow->candidateCount(), 1);
    EXPECT_EQ(pair->a.instance->waitingFlowCount(), 1);
    EXPECT_FALSE(flow->write(reinterpret_cast<const uint8_t*>("early"), 5));
    pair->exchange();
    RtmfpSession* session = flow->session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->state(), RtmfpSession::kOpen);
    EXPECT_EQ(session->sendingFlow(flow->flowId()), flow);
    EXPECT_EQ(session->holders(), 1);
    EXPECT_EQ(flow->candidateCount(), 0);
    EXPECT_EQ(pair->a.instance->waitingFlowCount(), 0);
    ASSERT_TRUE(flow->write(reinterpret_cast<const uint8_t*>("bound"), 5));
    pair->exchange();
    ASSERT_EQ(accepting.messages.size(), 1u);
    EXPECT_EQ(accepting.messages[0].bytes, "bound");

    // A second flow to the same peer takes the open session at once.
    const int32_t sessions = pair->a.instance->sessionCount();
    RtmfpSendFlow* second = makeFlow(true);
    ASSERT_TRUE(addCandidates(second, { pair->b.address }, 0, 0));
    EXPECT_EQ(second->session(), session);
    EXPECT_EQ(session->holders(), 2);
    EXPECT_EQ(pair->a.instance->sessionCount(), sessions);
    EXPECT_EQ(pair->a.instance->waitingFlowCount(), 0);
}

TEST_F(RtmfpCandidateSessionsTest, AFlowByAddressesTakesASessionThatOpensToOneAndLetsItsCandidatesGo)
{
    RtmfpSocketAddress* silent = loopback(47009);
    RtmfpSendFlow* flow = makeFlow(false);
    ASSERT_TRUE(addCandidates(flow, { silent, pair->b.address }, 0, 100));
    EXPECT_EQ(flow->candidateCount(), 2);
    RtmfpSession* toSilent = pair->a.instance->findOpeningTo(*silent);
    RtmfpSession* toB = pair->a.instance->findOpeningTo(*pair->b.address);
    ASSERT_NE(toSilent, nullptr);
    ASSERT_NE(toB, nullptr);
    EXPECT_NE(toSilent, toB);
    toSilent->retain();
    toB->retain();
    // An address already tried is not tried again.
    ASSERT_TRUE(addCandidates(flow, { silent }, 0, 0));
    EXPECT_EQ(flow->candidateCount(), 2);
    // A session opened to one of the tried addresses (here by the peer's
    // identity) takes the flow.
    RtmfpSession* opened = pair->open();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(flow->session(), opened);
    EXPECT_EQ(opened->sendingFlow(flow->flowId()), flow);
    // The candidates lost their only holder while they sent IHellos: both
    // were aborted.
    for (RtmfpSession* candidate : { toSilent, toB }) {
        EXPECT_EQ(candidate->state(), RtmfpSession::kFailed);
        candidate->release();
    }
    EXPECT_EQ(pair->a.instance->findOpeningTo(*silent), nullptr);
    silent->release();
    EXPECT_TRUE(exceptions.reasons.empty());
    ASSERT_TRUE(flow->write(reinterpret_cast<const uint8_t*>("taken"), 5));
    pair->exchange();
    ASSERT_EQ(accepting.messages.size(), 1u);
}

TEST_F(RtmfpCandidateSessionsTest, ACandidateThatHearsFromAPeerBecomesTheOnlyOne)
{
    RtmfpSession* open = pair->open();
    ASSERT_NE(open, nullptr);
    RtmfpSocketAddress* heard = loopback(47010);
    RtmfpSocketAddress* silent = loopback(47011);
    RtmfpSendFlow* flow = makeFlow(false);
    ASSERT_TRUE(addCandidates(flow, { heard, silent }, 0, 0));
    RtmfpSession* answered = pair->a.instance->findOpeningTo(*heard);
    RtmfpSession* unanswered = pair->a.instance->findOpeningTo(*silent);
    ASSERT_TRUE(answered && unanswered && answered->tag());
    answered->retain();
    unanswered->retain();
    // B answers one candidate's IHello from an address of its own. The
    // session already open to B is not taken: the flow names no identity
    // and that session is not its candidate.
    const Bytes hello = chunk(0x70, cat({ counted(bufferBytes(*answered->tag())), counted(Bytes(32, 7)),
                                          bufferBytes(pair->b.crypto->ownCertificate().bytes()) }));
    const Bytes datagram = seal(pair->a.crypto, startupPlain({ hello }), 0);
    pair->a.instance->onDatagram(datagram.data(), datagram.size(), *heard, pair->a.slot);
    pair->a.settle();
    EXPECT_EQ(flow->session(), nullptr);
    EXPECT_EQ(flow->candidateCount(), 1);
    EXPECT_EQ(answered->state(), RtmfpSession::kKeying);
    EXPECT_EQ(unanswered->state(), RtmfpSession::kFailed);
    answered->release();
    unanswered->release();
    heard->release();
    silent->release();
    EXPECT_TRUE(exceptions.reasons.empty());
}

TEST_F(RtmfpCandidateSessionsTest, AFlowWhoseLastCandidateClosesClosesWithAnException)
{
    RtmfpSocketAddress* silent = loopback(47009);
    RtmfpSendFlow* flow = makeFlow(true);
    ASSERT_TRUE(addCandidates(flow, { silent }, 0, 0));
    silent->release();
    pair->a.advance(RtmfpSession::kOpeningLimit - 1000);
    EXPECT_TRUE(flow->isOpen());
    EXPECT_TRUE(exceptions.reasons.empty());
    pair->a.advance(2000);
    EXPECT_FALSE(flow->isOpen());
    EXPECT_EQ(exceptions.reasons, std::vector<uint32_t> { 0 });
    EXPECT_EQ(flow->candidateCount(), 0);
    EXPECT_EQ(pair->a.instance->waitingFlowCount(), 0);
}

}
