/*
 * Exercises how nodes leave a display tree, change parent and swap depths, and checks the links,
 * flags, events and counters that result. Script removals go through removeChildNode, timeline
 * removals through removeObject, and moves through addToParentAt or swapDepths. The fixture's
 * hooks record the events of nodes that have a script object and pass them to an optional
 * listener, which some tests use to edit the tree while a removal is still running. Expected event
 * lists are compared whole, so recorded events are cleared before a later stage compares them
 * again.
 */
#include "player/display/list/DisplayList.h"
#include "player/display/timeline/ActionList.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// Follows the sibling chain from the first child, so a comparison checks the order of the children
// as well as which ones are there. A parent without children gives an empty vector.
std::vector<std::string> namesOf(const SObject* parent)
{
    std::vector<std::string> out;
    for (const SObject* c = parent->firstChild(); c; c = c->nextSibling())
        out.push_back(c->name());
    return out;
}

using E = RecordedEvent;
constexpr NodeEvent kAdded = NodeEvent::Added, kAddedToStage = NodeEvent::AddedToStage, kRemoved = NodeEvent::Removed,
                    kRemovedFromStage = NodeEvent::RemovedFromStage;

// stage - a - b - c, each with a script object; x beside a.
struct ScriptTree : TreeFixture {
    // The values 10 and true select the kind of content whose nodes can have script objects; the
    // legacy tests below pass 6 instead.
    ScriptTree() : TreeFixture({}, 10, true)
    {
        SCharacter* sprite = character(kCharSprite);
        a = place(root(), sprite, 1, "a");
        b = place(a, sprite, 1, "b");
        c = place(b, sprite, 1, "c");
        x = place(root(), sprite, 2, "x");
        // Tests compare the complete event list, so they rely on this setup leaving it empty.
        for (SObject* n : { a, b, c, x })
            hooks->attach(n);
    }
    SObject *a, *b, *c, *x;
};

TEST(NodeRemoval, ScriptRemovalFromTheChildsOwnRemovedListenerIsRecursion)
{
    ScriptTree t;
    std::vector<TreeEdit> inner;
    // The removed event arrives while c is still linked under b, so the listener can ask for the
    // same removal again before the outer call has unlinked anything.
    t.hooks->listener = [&](SObject* target, NodeEvent event) {
        if (target == t.c && event == kRemoved) {
            inner.push_back(DisplayList::removeChildNode(t.player, t.c, true));
            EXPECT_EQ(t.c->parent(), t.b) << "the refused removal changed nothing";
            EXPECT_EQ(t.b->firstChild(), t.c);
        }
    };
    EXPECT_EQ(DisplayList::removeChildNode(t.player, t.c, true), TreeEdit::kDone);
    // A single entry also shows that the refused call sent no second removed event, since that
    // would have run the listener and added another result.
    EXPECT_EQ(inner, std::vector<TreeEdit> { TreeEdit::kRemovalRecursion });
    EXPECT_EQ(t.hooks->events, (std::vector<E> { { "c", kRemoved }, { "c", kRemovedFromStage } }));
    EXPECT_EQ(t.b->firstChild(), nullptr);
    EXPECT_EQ(t.c->parent(), nullptr);
    EXPECT_TRUE(t.c->flags() & SObject::kDetached);
    // The removing state does not outlast the call, whereas the detached flag stays on the node
    // that now has no parent.
    EXPECT_FALSE(t.c->flags() & SObject::kRemoving);
    EXPECT_FALSE(t.c->released()) << "script keeps the removed subtree";
    EXPECT_EQ(t.c->surface(), nullptr);
}

TEST(NodeRemoval, AddingANodeIntoItsOwnSubtreeIsRefusedBeforeAnyEvent)
{
    ScriptTree t;
    // The last target is a itself: a node counts as part of its own subtree, just like its child b
    // and grandchild c.
    for (SObject* target : { t.c, t.b, t.a }) {
        EXPECT_EQ(t.a->addToParentAt(target, 0, true), TreeEdit::kChildOfOwnSubtree) << target->name();
    }
    EXPECT_TRUE(t.hooks->events.empty()) << "no removal event before the refusal";
    EXPECT_EQ(t.a->parent(), t.root());
    EXPECT_EQ(namesOf(t.root()), (std::vector<std::string> { "a", "x" }));
    EXPECT_EQ(t.a->depth(), 1);
    EXPECT_EQ(t.c->parent(), t.b);
}

TEST(NodeRemoval, ReparentingSendsTheEventsAndPlacesByIndex)
{
    ScriptTree t;
    SCharacter* shape = t.character(kCharShape);
    SObject* y = t.place(t.x, shape, 3, "y");
    SObject* z = t.place(t.x, shape, 4, "z");
    const int32_t before = t.list->subtreeTotal(0);
    // The counter is set directly on the peer, without addSubtreeTotals, so the total read above
    // does not include it. A move that only subtracted or only added c's counters would leave the
    // total off by 5.
    t.hooks->peerOf(t.c)->counterA = 5;
    // Index 0 goes first; an index past the end appends.
    ASSERT_EQ(t.c->addToParentAt(t.x, 0, true), TreeEdit::kDone);
    EXPECT_EQ(namesOf(t.x), (std::vector<std::string> { "c", "y", "z" }));
    EXPECT_EQ(t.hooks->events,
        (std::vector<E> { { "c", kRemoved }, { "c", kRemovedFromStage }, { "c", kAdded }, { "c", kAddedToStage } }));
    // The timeline depth 1 that c was placed with is given up: after a script move its position
    // comes from the index.
    EXPECT_EQ(t.c->depth(), SObject::kScriptDepth);
    EXPECT_TRUE(t.c->flags() & SObject::kScriptMoved);
    EXPECT_EQ(t.list->subtreeTotal(0), before) << "the same display list keeps its totals";
    t.hooks->events.clear();
    // b travels alone here, because c left it in the move above.
    ASSERT_EQ(t.b->addToParentAt(t.x, 99, false), TreeEdit::kDone);
    EXPECT_EQ(namesOf(t.x), (std::vector<std::string> { "c", "y", "z", "b" }));
    EXPECT_TRUE(t.hooks->events.empty()) << "no events without dispatch";
    // Moving within the same parent sends no removal events.
    ASSERT_EQ(y->addToParentAt(t.x, 3, true), TreeEdit::kDone);
    EXPECT_EQ(namesOf(t.x), (std::vector<std::string> { "c", "z", "b", "y" }));
    EXPECT_TRUE(t.hooks->events.empty()) << "y has no script object";
    // b does have a script object, so this move shows what y's silence could not: the added events
    // are sent, without the removed ones.
    ASSERT_EQ(t.b->addToParentAt(t.x, 0, true), TreeEdit::kDone);
    EXPECT_EQ(t.hooks->events, (std::vector<E> { { "b", kAdded }, { "b", kAddedToStage } }));
    EXPECT_EQ(z->parent(), t.x);
}

TEST(NodeRemoval, ARemovedListenerMayMoveTheNodeElsewhere)
{
    // The timeline removes a TV3 clip whose "removed" listener adds it to
    // another parent: the removal ends, the node lives on where it went.
    ScriptTree t;
    t.hooks->listener = [&](SObject* target, NodeEvent event) {
        if (target == t.b && event == kRemoved) {
            // Passing false keeps this inner move from sending events of its own while the removed
            // event is being handled.
            EXPECT_EQ(t.b->addToParentAt(t.x, 0, false), TreeEdit::kDone);
        }
    };
    // Null tells the caller that no node was released by this call; the removal of x further down
    // returns the node because that one is released.
    EXPECT_EQ(DisplayList::removeObject(t.player, t.a, 1), nullptr);
    EXPECT_FALSE(t.b->released());
    EXPECT_EQ(t.b->parent(), t.x);
    EXPECT_EQ(t.x->firstChild(), t.b);
    EXPECT_FALSE(t.b->flags() & SObject::kDetached);
    EXPECT_EQ(t.a->firstChild(), nullptr);
    EXPECT_TRUE(t.hooks->peerOf(t.b)) << "it keeps its script object";
    EXPECT_FALSE(t.player->contentAborted());
    // Without a listener a clip is released with its subtree, and the
    // script objects of all of it let their nodes go.
    t.hooks->listener = nullptr;
    t.hooks->events.clear();
    EXPECT_EQ(DisplayList::removeObject(t.player, t.root(), 2), t.x);
    // Only the top of the removed subtree gets the removed event. The nodes below it just leave
    // the stage, parent before child: b was moved into x earlier and still holds c.
    EXPECT_EQ(t.hooks->events, (std::vector<E> { { "x", kRemoved }, { "x", kRemovedFromStage }, { "b", kRemovedFromStage },
                                  { "c", kRemovedFromStage } }));
    for (SObject* n : { t.x, t.b, t.c }) {
        EXPECT_TRUE(n->released()) << n->name();
        EXPECT_FALSE(t.hooks->peerOf(n)) << n->name();
    }
    // One entry for each script object that let its node go: those of x, b and c.
    EXPECT_EQ(t.hooks->detached.size(), 3u);
    EXPECT_EQ(namesOf(t.root()), std::vector<std::string> { "a" });
}

TEST(NodeRemoval, ReparentingEndsWhenAListenerHasTheTimelineReleaseEitherNode)
{
    for (bool newParent : { false, true }) {
        ScriptTree t;
        // The listener releases either the node being moved (b) or its destination (x), both while
        // addToParentAt is still running.
        SObject* gone = newParent ? t.x : t.b;
        t.hooks->listener = [&](SObject* target, NodeEvent event) {
            if (target == t.b && event == kRemoved)
                DisplayList::removeObject(t.player, gone->parent(), gone->depth());
        };
        // The result is kDone even though b never arrives in x, so kDone alone does not prove that
        // the node was placed.
        EXPECT_EQ(t.b->addToParentAt(t.x, 0, true), TreeEdit::kDone);
        EXPECT_TRUE(gone->released());
        const std::vector<std::string> left = newParent ? std::vector<std::string> { "a" } : std::vector<std::string> { "a", "x" };
        EXPECT_EQ(namesOf(t.root()), left);
        if (newParent) {
            EXPECT_EQ(t.b->parent(), t.a) << "b stays where it was";
        } else {
            EXPECT_EQ(t.x->firstChild(), nullptr);
        }
    }
}

TEST(NodeRemoval, SubtreeTotalsFollowMovesBetweenDisplayLists)
{
    TreeFixture t({}, 10, true);
    DisplayList other(t.player, t.gc);
    // Counts a list's counters afresh from its root, to compare with the running totals the list
    // keeps. Selector 0 gives the sum of counterA, anything else that of counterB.
    auto recount = [](DisplayList& l, int which) {
        int32_t a, b;
        l.root()->countSubtree(a, b);
        return which == 0 ? a : b;
    };
    SCharacter* sprite = t.character(kCharSprite);
    // A detached subtree p - (q, r) with counters.
    SObject* p = t.place(nullptr, sprite, 1, "p");
    SObject* q = t.place(p, sprite, 1, "q");
    SObject* r = t.place(p, sprite, 2, "r");
    int32_t n = 1;
    for (SObject* node : { p, q, r }) {
        TestPeer& peer = t.hooks->attach(node);
        peer.counterA = n;
        // The increment comes after both uses: p gets 1 and 10, q gets 2 and 20, r gets 3 and 30,
        // which makes 6 and 60 for the whole subtree.
        peer.counterB = 10 * n++;
    }
    auto check = [&](const char* step) {
        // Both lists are checked after each step, so counters that were added to the new list but
        // not taken off the old one would show up.
        for (DisplayList* l : { t.list.get(), &other }) {
            for (int which : { 0, 1 })
                EXPECT_EQ(l->subtreeTotal(which), recount(*l, which)) << step;
        }
    };
    ASSERT_EQ(p->addToParentAt(t.root(), 0, true), TreeEdit::kDone);
    check("added to the first list");
    EXPECT_EQ(t.list->subtreeTotal(0), 6);
    EXPECT_EQ(q->surface(), &t.list->surface());
    ASSERT_EQ(p->addToParentAt(other.root(), 0, true), TreeEdit::kDone);
    check("moved to the second");
    EXPECT_EQ(other.subtreeTotal(1), 60);
    EXPECT_EQ(r->surface(), &other.surface()) << "the subtree draws into its new list";
    // Only q's 2 and 20 go back to the first list; p and r leave 4 and 40 in the second.
    ASSERT_EQ(q->addToParentAt(t.root(), 1, true), TreeEdit::kDone);
    check("a child moved back");
    ASSERT_EQ(DisplayList::removeChildNode(t.player, q, true), TreeEdit::kDone);
    check("removed by script");
    EXPECT_EQ(t.list->subtreeTotal(0), 0);
    ASSERT_EQ(DisplayList::removeChildNode(t.player, p, true), TreeEdit::kDone);
    check("all removed");

    // The timeline's removal takes a clip's counters off the totals too.
    SObject* s = t.place(t.root(), sprite, 3, "s");
    TestPeer& peer = t.hooks->attach(s);
    peer.counterA = 4;
    peer.counterB = 5;
    // The peer was attached after s was already in the list, so its counters have to be added to
    // the totals by hand. Without this, the recount would give 4 and 5 against totals of 0.
    t.list->addSubtreeTotals(4, 5);
    check("placed by the timeline");
    DisplayList::removeObject(t.player, t.root(), 3);
    check("removed by the timeline");
    EXPECT_EQ(t.list->subtreeTotal(1), 0);
}

TEST(NodeRemoval, ALegacyClipWithAnUnloadHandlerWaitsAtItsRemovedDepth)
{
    TreeFixture t({}, 6);
    SCharacter* sprite = t.character(kCharSprite);
    SCharacter* shape = t.character(kCharShape);
    // The switch affects clips made while it is on, so it is set just around the placement of a
    // clip that needs a handler.
    t.factory.unloadHandlers = true;
    SObject* clip = t.place(t.root(), sprite, 5, "clip");
    t.factory.unloadHandlers = false;
    SObject* plain = t.place(t.root(), sprite, 6, "plain");
    // A clip without a handler whose child has one: the child stays, the
    // shape beside it goes, and so the parent waits too.
    SObject* holder = t.place(t.root(), sprite, 7, "holder");
    SObject* shapeBefore = t.place(holder, shape, 1, "s1");
    t.factory.unloadHandlers = true;
    SObject* inner = t.place(holder, sprite, 2, "inner");
    t.factory.unloadHandlers = false;
    SObject* shapeAfter = t.place(holder, shape, 3, "s3");
    TestTimeline* clipTimeline = TreeFixture::timelineOf(clip);
    ASSERT_TRUE(clipTimeline && TreeFixture::timelineOf(inner));

    EXPECT_EQ(DisplayList::removeObject(t.player, t.root(), 5), nullptr);
    // The complement turns depth d into -d - 1, so 5 becomes -6 and 7 becomes -8. Even depth 0
    // would become negative, which keeps waiting clips apart from placed ones.
    EXPECT_EQ(clip->depth(), -6) << "~5";
    EXPECT_EQ(clip->parent(), t.root());
    EXPECT_EQ(t.root()->firstChild(), clip) << "removed depths come first";
    EXPECT_FALSE(clip->released());
    EXPECT_TRUE(t.player->displayTree().deferredRemovals);
    EXPECT_EQ(clipTimeline->clipEvents, std::vector<uint32_t> { clipevents::kUnload });
    const ActionList& events = t.registry.queues[TimelineRegistry::kEventQueues[0]];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.at(0).timeline, clipTimeline) << "its unload actions stay queued";
    // A second request does nothing and sends no second unload.
    EXPECT_EQ(DisplayList::removeObject(t.player, t.root(), -6), nullptr);
    EXPECT_EQ(clip->depth(), -6);
    EXPECT_EQ(clipTimeline->clipEvents.size(), 1u);

    EXPECT_EQ(DisplayList::removeObject(t.player, t.root(), 6), plain) << "no handler: released at once";
    EXPECT_TRUE(plain->released());

    EXPECT_EQ(DisplayList::removeObject(t.player, t.root(), 7), nullptr);
    EXPECT_EQ(holder->depth(), -8);
    EXPECT_EQ(namesOf(holder), std::vector<std::string> { "inner" });
    EXPECT_TRUE(shapeBefore->released());
    EXPECT_TRUE(shapeAfter->released());
    EXPECT_FALSE(inner->released());
    // holder has no handler itself; its link leads to inner, the child that survived and keeps it
    // waiting.
    EXPECT_EQ(holder->aux().placementLink, inner);
}

TEST(NodeRemoval, DeletingWithAKeepListLeavesTheListedChildrenAliveAndUnlinked)
{
    TreeFixture t({}, 10);
    SCharacter* sprite = t.character(kCharSprite);
    SObject* parent = t.place(t.root(), sprite, 1, "parent");
    SObject* kids[3];
    for (int i = 0; i < 3; ++i)
        kids[i] = t.place(parent, sprite, i + 1, nullptr);
    SObject* grandchild = t.place(kids[0], sprite, 1, "g");
    KKgc::GCList<SObject> keep(t.gc, 0);
    keep.add(kids[1]);
    keep.add(grandchild);
    // The list is honoured below the direct children too: grandchild sits in kids[0], which is
    // released, and must be unlinked from it to live on.
    parent->deleteChildren(&keep, false);
    EXPECT_EQ(parent->firstChild(), nullptr);
    EXPECT_TRUE(parent->flags() & SObject::kChildListChanged);
    EXPECT_EQ(parent->childCount(), 0);
    for (SObject* kept : { kids[1], grandchild }) {
        EXPECT_FALSE(kept->released());
        EXPECT_EQ(kept->parent(), nullptr);
        EXPECT_EQ(kept->nextSibling(), nullptr);
        EXPECT_TRUE(kept->flags() & SObject::kDetached);
    }
    EXPECT_TRUE(kids[0]->released());
    EXPECT_TRUE(kids[2]->released());
    EXPECT_EQ(kids[0]->firstChild(), nullptr);
    // The call reads the list without taking entries out of it.
    EXPECT_EQ(keep.length(), 2u);
}

TEST(NodeRemoval, SwapDepthsExchangesOrMoves)
{
    TreeFixture t({}, 6);
    SCharacter* sprite = t.character(kCharSprite);
    SObject* other = t.place(t.root(), sprite, 20, "other");
    SObject* a = t.place(t.root(), sprite, 2, "a");
    SObject* b = t.place(t.root(), sprite, 5, "b");
    SObject* c = t.place(t.root(), sprite, 9, "c");
    // a and c trade depths 2 and 9, and the children are reordered to match: c at 2, b at 5, a at
    // 9, other at 20.
    DisplayList::swapDepths(t.root(), 2, t.root(), 9);
    EXPECT_EQ(namesOf(t.root()), (std::vector<std::string> { "c", "b", "a", "other" }));
    EXPECT_EQ(a->depth(), 9);
    EXPECT_EQ(c->depth(), 2);
    // The timeline object holds a depth of its own, which has to change together with the node's.
    EXPECT_EQ(TreeFixture::timelineOf(a)->depth(), 9);
    EXPECT_EQ(TreeFixture::timelineOf(c)->depth(), 2);
    EXPECT_TRUE(a->flags() & SObject::kAreaChanged);
    // To an empty depth, and into another parent.
    DisplayList::swapDepths(t.root(), 5, t.root(), 12);
    EXPECT_EQ(namesOf(t.root()), (std::vector<std::string> { "c", "a", "b", "other" }));
    EXPECT_EQ(TreeFixture::timelineOf(b)->depth(), 12);
    DisplayList::swapDepths(t.root(), 2, other, 3);
    EXPECT_EQ(c->parent(), other);
    EXPECT_EQ(namesOf(other), std::vector<std::string> { "c" });
    EXPECT_EQ(namesOf(t.root()), (std::vector<std::string> { "a", "b", "other" }));
    // Equal depths, an empty first depth, or a node going below itself
    // change nothing.
    DisplayList::swapDepths(t.root(), 9, t.root(), 9);
    DisplayList::swapDepths(t.root(), 4, t.root(), 30);
    SObject* d = t.place(c, sprite, 1, "d");
    // The node at depth 20 is other, which contains c, so moving it into c would close a loop.
    DisplayList::swapDepths(t.root(), 20, c, 1);
    // Here the second node is the obstacle: d would go to other, but c would have to take d's
    // place inside itself.
    DisplayList::swapDepths(c, 1, other, 3);
    EXPECT_EQ(namesOf(t.root()), (std::vector<std::string> { "a", "b", "other" }));
    EXPECT_EQ(namesOf(other), std::vector<std::string> { "c" });
    EXPECT_EQ(d->parent(), c);
}

} // namespace
