// A display node's script peer: a counted peer lives as long as the node
// holds it, a weakly held one goes with the last other reference, and
// replacing or clearing the peer releases the old one.

#include "tests/player/vm/core/HeadlessCoreFixture.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/ZeroCountTable.h"
#include "gc/roots/GCRoot.h"
#include "player/display/list/SObject.h"
#include "tests/gc/collector/CollectorTestSupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer::test {
namespace {

using namespace qorex;

class NodePeerTest : public ::testing::Test {
protected:
    // A plain Object: its weak reference (rooted, since collections here
    // skip the stack) tells whether it is still alive.
    KKgc::GCWeakRef* newPeer(OxmObject** out, int slot)
    {
        *out = ClassClosure::newInstanceObject(toplevel->objectClass());
        refs[slot] = h.gc.getWeakRef(*out);
        return refs[slot];
    }
    void collect()
    {
        KKgc::test::clearStackBelow();
        h.gc.zeroCountTable().reap(false);
        h.gc.collect(KKgc::CollectOptions::kSkipStackScan);
    }

    std::unique_ptr<HeadlessCore> m_core = std::make_unique<HeadlessCore>();
    HeadlessCore& h = *m_core;
    PlayerToplevel* toplevel = h.core.toplevelFor(h.movie);
    SObject* nodes[1] = {SObject::create(&h.gc, nullptr)};
    KKgc::GCRoot root {&h.gc, nodes, sizeof nodes};
    KKgc::GCWeakRef* refs[2] = {};
    KKgc::GCRoot refRoot {&h.gc, refs, sizeof refs};
};

TEST_F(NodePeerTest, CountedPeerLivesWithTheNodeAndGoesWhenReplaced)
{
    OxmObject* peer = nullptr;
    KKgc::GCWeakRef* first = newPeer(&peer, 0);
    nodes[0]->setDisplayObject(peer);
    peer = nullptr;
    collect();
    ASSERT_NE(first->peek(), nullptr) << "held by the node";
    EXPECT_EQ(nodes[0]->displayObject(), first->peek());

    KKgc::GCWeakRef* second = newPeer(&peer, 1);
    nodes[0]->setDisplayObject(peer);
    peer = nullptr;
    collect();
    EXPECT_EQ(first->peek(), nullptr) << "released by the replacement";
    EXPECT_NE(second->peek(), nullptr);

    nodes[0]->setDisplayObject(nullptr);
    collect();
    EXPECT_EQ(second->peek(), nullptr);
    EXPECT_EQ(nodes[0]->displayObject(), nullptr);
}

TEST_F(NodePeerTest, WeakPeerIsNotKeptAliveAndThenReadsNull)
{
    nodes[0]->setFlags(SObject::kWeakPeer);
    OxmObject* peer = nullptr;
    KKgc::GCWeakRef* ref = newPeer(&peer, 0);
    nodes[0]->setDisplayObject(peer);
    EXPECT_EQ(nodes[0]->displayObject(), peer);
    peer = nullptr;
    collect();
    EXPECT_EQ(ref->peek(), nullptr);
    EXPECT_EQ(nodes[0]->displayObject(), nullptr);
}

} // namespace
} // namespace coreplayer::test
