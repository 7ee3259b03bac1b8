// Random placements, removals, re-parentings and depth swaps, with
// listeners that edit the tree while its events are sent, on a collector
// that collects at every allocation.

#include "player/display/list/DisplayList.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

class RandomEdits {
public:
    RandomEdits(TreeFixture& t, DisplayList& other, uint32_t seed) : m_t(t), m_other(other), m_rng(seed)
    {
        m_sprite = t.character(kCharSprite);
        m_shape = t.character(kCharShape);
    }

    // Every node in both trees, then the detached ones script holds.
    std::vector<SObject*> candidates()
    {
        std::vector<SObject*> out;
        for (DisplayList* l : { m_t.list.get(), &m_other })
            collect(l->root(), out);
        for (SObject* n : m_t.hooks->heldNodes()) {
            if (!n->isOnStage())
                out.push_back(n);
        }
        return out;
    }

    void step(int nesting)
    {
        std::vector<SObject*> nodes = candidates();
        SObject* a = nodes[pick(nodes.size())];
        SObject* b = nodes[pick(nodes.size())];
        switch (pick(6)) {
        case 0:
        case 1: {
            if (a->characterType() == kCharShape || a->released())
                break;
            PlaceRecord r = TreeFixture::record(pick(3) ? m_sprite : m_shape, int32_t(pick(12)));
            r.name = "n" + std::to_string(++m_made);
            SObject* n = DisplayList::placeObject(m_t.player, a, r);
            // Only TV3 nodes have script objects.
            if (n && n->isTv3() && pick(2)) {
                TestPeer& peer = m_t.hooks->attach(n);
                peer.counterA = int32_t(pick(5));
                peer.counterB = int32_t(pick(3));
                // Script adds a new object's counters to the list it is in.
                if (DisplayList* list = n->getDisplayList())
                    list->addSubtreeTotals(peer.counterA, peer.counterB);
            }
            break;
        }
        case 2:
            if (SObject* c = a->firstChild())
                DisplayList::removeObject(m_t.player, a, c->depth());
            break;
        case 3:
            if (!isListRoot(a))
                (void)DisplayList::removeChildNode(m_t.player, a, pick(2) == 0);
            break;
        case 4:
            if (!isListRoot(a) && b->characterType() != kCharShape)
                (void)a->addToParentAt(b, int32_t(pick(4)), nesting < 2);
            break;
        default:
            if (a->firstChild() && b->characterType() != kCharShape)
                DisplayList::swapDepths(a, a->firstChild()->depth(), b, int32_t(pick(12)));
            break;
        }
    }

    // Runs from the hooks: sometimes edits the tree in the middle of a dispatch.
    void listen(SObject*, NodeEvent)
    {
        if (m_nesting >= 2 || pick(3) != 0)
            return;
        ++m_nesting;
        step(m_nesting);
        --m_nesting;
    }

    // Parent links, depth order, surfaces, totals against a recount, and
    // that no released or detached node is in a list.
    void check(const char* when)
    {
        std::set<const SObject*> seen;
        for (DisplayList* l : { m_t.list.get(), &m_other }) {
            ASSERT_EQ(l->root()->surface(), &l->surface()) << when;
            checkSubtree(l->root(), seen, when);
            int32_t a, b;
            l->root()->countSubtree(a, b);
            ASSERT_EQ(l->subtreeTotal(0), a) << when;
            ASSERT_EQ(l->subtreeTotal(1), b) << when;
        }
        // A held node out of the lists is the top of a detached subtree or
        // lies in one.
        for (SObject* n : m_t.hooks->heldNodes()) {
            if (seen.count(n))
                continue;
            SObject* top = n;
            while (SObject* p = top->parent()) {
                ASSERT_FALSE(seen.count(p)) << when << ": " << top->name() << " has a parent in a list but is not in its children";
                ASSERT_TRUE(NodeLink::find(p, top)) << when << ": " << top->name() << " is not in its parent's children";
                top = p;
            }
            ASSERT_TRUE(top->flags() & SObject::kDetached) << when << ": " << top->name();
            std::set<const SObject*> subtree;
            checkSubtree(top, subtree, when);
        }
    }

private:
    bool isListRoot(const SObject* n) const { return n == m_t.list->root() || n == m_other.root(); }

    void collect(SObject* node, std::vector<SObject*>& out)
    {
        out.push_back(node);
        for (SObject* c = node->firstChild(); c; c = c->nextSibling())
            collect(c, out);
    }

    void checkSubtree(const SObject* node, std::set<const SObject*>& seen, const char* when)
    {
        ASSERT_TRUE(seen.insert(node).second) << when << ": " << node->name() << " is in the trees twice";
        ASSERT_FALSE(node->released()) << when << ": " << node->name();
        int32_t lastTimelineDepth = -1;
        for (const SObject* c = node->firstChild(); c; c = c->nextSibling()) {
            ASSERT_EQ(c->parent(), node) << when << ": " << c->name();
            ASSERT_FALSE(c->flags() & SObject::kDetached) << when << ": " << c->name();
            ASSERT_EQ(c->surface(), node->surface()) << when << ": " << c->name();
            if (c->depth() >= 0) {
                ASSERT_GE(c->depth(), lastTimelineDepth) << when << ": " << c->name();
                lastTimelineDepth = c->depth();
            }
            checkSubtree(c, seen, when);
        }
    }

    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    TreeFixture& m_t;
    DisplayList& m_other;
    std::mt19937 m_rng;
    SCharacter* m_sprite;
    SCharacter* m_shape;
    int m_made = 0;
    int m_nesting = 0;
};

TEST(NodeTreeRandom, EditsFromTimelinesScriptAndListenersKeepTheTreeWhole)
{
    KKgc::GCConfig greedy;
    greedy.mode = KKgc::GCConfig::kModeGreedy;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        // Odd seeds run TV3 content; even ones legacy content whose clips
        // sometimes wait for unload actions.
        const bool tv3 = seed % 2 == 1;
        TreeFixture t(greedy, tv3 ? 10 : 6, tv3);
        t.factory.unloadHandlers = !tv3 && seed % 4 == 0;
        DisplayList other(t.player, t.gc);
        RandomEdits edits(t, other, seed);
        t.hooks->listener = [&](SObject* target, NodeEvent event) { edits.listen(target, event); };
        for (int i = 0; i < 150; ++i) {
            edits.step(0);
            edits.check(("seed " + std::to_string(seed) + " step " + std::to_string(i)).c_str());
            if (HasFatalFailure())
                return;
        }
        EXPECT_FALSE(t.player->contentAborted()) << seed;
        t.hooks->listener = nullptr;
        // The second list goes first: its nodes leave it before it does.
        other.root()->deleteChildren(nullptr, false);
    }
}

} // namespace
