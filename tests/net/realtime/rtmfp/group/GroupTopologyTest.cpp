// Surplus links over real members: a hub that every other member asks for
// as its neighbour holds more links than its desired set needs. Past three
// times the desired links it closes surplus links at random (p = 0.1 a
// maintenance); up to that it only tells them they are not needed.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Hub {
    Hub(int spokes, uint32_t seed) : overlay(spokes + 1, seed, true, false)
    {
        if (!overlay.ready())
            return;
        hub = overlay.members[0].get();
        // No lowest-latency picks and one random one: the desired set is the
        // nearest three each side and the fingers.
        hub->group->setFillCount(0);
        const WireAddress address = hub->address();
        for (size_t i = 1; i < overlay.members.size(); ++i)
            overlay.members[i]->group->addNeighbor(hub->service->ownIdentity(), &address);
    }
    // Runs 'ms' and notes the links and desired links then.
    void settle(int32_t ms)
    {
        overlay.advance(ms);
        links = hub->group->links().size();
        desired = desiredLinks();
    }
    size_t desiredLinks()
    {
        std::vector<GroupPeerRecord*> desired;
        hub->group->desiredNeighbours(hub->service->ownAddress(), true, desired);
        size_t n = 0;
        for (GroupPeerRecord* r : desired)
            n += r->link != nullptr;
        return n;
    }
    Overlay overlay;
    Member* hub = nullptr;
    size_t links = 0;
    size_t desired = 0;
};

struct GroupTopology : RtmfpHeapTest {};

TEST_F(GroupTopology, AHubPastThreeTimesItsDesiredLinksClosesSurplusOnesAtRandom)
{
    {
        Hub hub(40, 1200);
        ASSERT_NE(hub.hub, nullptr);
        hub.settle(30000);
        const size_t links = hub.links;
        const size_t desired = hub.desired;
        ASSERT_GT(double(links), 3.0 * double(desired)) << links << " links, " << desired << " desired";
        // Maintenance has run, but no link has been joined 45 s yet.
        EXPECT_TRUE(hub.hub->group->overConnected());
        EXPECT_EQ(hub.hub->group->surplusClosed(), 0u);
        EXPECT_GT(hub.hub->group->notNeededSent(), 0u);
        hub.overlay.advance(330000);
        std::printf("hub of 40 (seed 1200): %zu links, %zu desired; %u surplus links closed, %u not-needed sent in 6 minutes\n", links,
                    desired, hub.hub->group->surplusClosed(), hub.hub->group->notNeededSent());
        EXPECT_GT(hub.hub->group->surplusClosed(), 0u);
    }
}

TEST_F(GroupTopology, AHubUpToThreeTimesItsDesiredLinksOnlySendsNotNeeded)
{
    {
        Hub hub(14, 1300);
        ASSERT_NE(hub.hub, nullptr);
        hub.settle(60000);
        const size_t links = hub.links;
        const size_t desired = hub.desired;
        ASSERT_LE(double(links), 3.0 * double(desired));
        ASSERT_GT(links, desired) << "some links are surplus";
        hub.overlay.advance(300000);
        std::printf("hub of 14 (seed 1300): %zu links, %zu desired; %u not-needed sent\n", links, desired, hub.hub->group->notNeededSent());
        EXPECT_EQ(hub.hub->group->surplusClosed(), 0u);
        EXPECT_GT(hub.hub->group->notNeededSent(), 0u);
        // The spokes want the hub (it is their application neighbour): the
        // not-needed messages close nothing.
        EXPECT_EQ(hub.hub->group->links().size(), links);
    }
}

} // namespace
