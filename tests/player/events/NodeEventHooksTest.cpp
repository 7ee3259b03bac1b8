// The display tree's events reaching script listeners through the player's
// node hooks: a script add, a script removal and a timeline removal send
// "added", "addedToStage", "removed" and "removedFromStage" along the
// propagation path in tree order; listeners that edit the tree meet the
// refusals of the tree; a node waiting for construction keeps a removed
// TV3 node alive until its subtree is forgotten.

#include "tests/player/events/EventTestSupport.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/TestPlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "tests/player/core/GlobalsFixture.h"

#include <optional>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

// A player on the event world's collector with a display list whose root
// is the Stage, and the node hooks installed on it.
class NodeEventHooksTest : public ::testing::Test {
protected:
    NodeEventHooksTest()
    {
        GlobalsOptions options = sandbox.options(false, false);
        globals = std::make_unique<CTGlobals>(options);
        globals->startup();
        globals->setPlayerFactory(&makeSharingPlayer);
        globals->initialize();
        player = globals->createPlayer(&w.h.gc, nullptr);
        list.emplace(player, &w.h.gc);
        player->displayTree().rootList = &*list;
        hooks.emplace(*player);
        stage = displayObject(list->root());
        stage->stage = true;
    }
    ~NodeEventHooksTest() override
    {
        hooks.reset();
        player->displayTree() = DisplayTreeState();
        list.reset();
        // The nodes name the player; the world's collector finalizes them after it is gone.
        for (SObject* n : nodes)
            n->release();
        delete player;
        globals->shutdown();
        globals->terminate();
    }

    SObject* newNode() { return nodes.emplace_back(w.keep(SObject::create(&w.h.gc, player))); }
    TestDispatcherObject* displayObject(SObject* node)
    {
        TestDispatcherObject* object = w.newDispatcher();
        object->m_list = &*list;
        object->attach(node);
        return object;
    }
    // Listens for the four tree events on 'object', logging "<name> <type>:<phase>".
    void listen(EventDispatcherObject* object, const std::string& name, bool capture = false)
    {
        for (const char* type : {"added", "addedToStage", "removed", "removedFromStage"})
            w.add(object, type, w.logger(name + " " + type), capture);
    }

    EventWorld w;
    GlobalsSandbox sandbox;
    std::unique_ptr<CTGlobals> globals;
    CorePlayer* player = nullptr;
    std::optional<DisplayList> list;
    std::vector<SObject*> nodes;
    std::optional<NodeEventHooks> hooks;
    TestDispatcherObject* stage = nullptr;

private:
    static ListedPlayer* makeSharingPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool)
    {
        return new TestPlayer(globals, gc, parent, false);
    }
};

// A container on the stage; a child (with a grandchild) is added to it by
// script and removed again.
TEST_F(NodeEventHooksTest, ScriptAddAndRemovalReachTheListenersInTreeOrder)
{
    SObject* container = newNode();
    list->root()->insertChild(container, 1);
    SObject* child = newNode();
    SObject* grandchild = newNode();
    child->insertChild(grandchild, 1);
    listen(stage, "stage", true);
    listen(displayObject(container), "container");
    listen(displayObject(child), "child");
    listen(displayObject(grandchild), "grandchild");

    ASSERT_EQ(child->addToParentAt(container, 0, true), TreeEdit::kDone);
    EXPECT_EQ(w.joinedLog(), "stage added:1 child added:2 container added:3 "
                             "stage addedToStage:1 child addedToStage:2 stage addedToStage:1 grandchild addedToStage:2");
    EXPECT_EQ(child->parent(), container);
    EXPECT_EQ(hooks->scriptObject(child), child->displayObject());

    w.log.clear();
    ASSERT_EQ(DisplayList::removeChildNode(player, child, true), TreeEdit::kDone);
    EXPECT_EQ(w.joinedLog(), "stage removed:1 child removed:2 container removed:3 "
                             "stage removedFromStage:1 child removedFromStage:2 stage removedFromStage:1 grandchild removedFromStage:2");
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(container->firstChild(), nullptr);

    // Off the stage, an add sends "added" alone.
    SObject* loose = newNode();
    w.log.clear();
    ASSERT_EQ(grandchild->addToParentAt(loose, 0, true), TreeEdit::kDone);
    EXPECT_EQ(w.joinedLog(), "grandchild removed:2 child removed:3 grandchild added:2");
}

// Edits the tree refuses: removing the child again from its own "removed"
// listener is recursion, adding a node into its own subtree is refused
// before any event.
TEST_F(NodeEventHooksTest, RefusedEditsSendNothingFurtherAndLeaveTheTree)
{
    SObject* container = newNode();
    list->root()->insertChild(container, 1);
    SObject* child = newNode();
    container->insertChild(child, 1);
    SObject* grandchild = newNode();
    child->insertChild(grandchild, 1);
    TestDispatcherObject* childObject = displayObject(child);
    displayObject(grandchild);
    listen(displayObject(container), "container");

    std::optional<TreeEdit> inner;
    SObject* parentSeen = nullptr;
    w.add(childObject, "removed", w.logger("child removed", [&](EventObject*) {
        inner = DisplayList::removeChildNode(player, child, true);
        parentSeen = child->parent();
    }));
    ASSERT_EQ(DisplayList::removeChildNode(player, child, true), TreeEdit::kDone);
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(int32_t(*inner), 2094);
    EXPECT_EQ(parentSeen, container) << "the refused removal left the tree as it was";
    EXPECT_EQ(w.joinedLog(), "child removed:2 container removed:3");
    EXPECT_EQ(container->firstChild(), nullptr);

    // The container now under the grandchild of the child under it: refused, nothing sent.
    ASSERT_EQ(child->addToParentAt(container, 0, false), TreeEdit::kDone);
    w.log.clear();
    EXPECT_EQ(int32_t(container->addToParentAt(grandchild, 0, true)), 2150);
    EXPECT_EQ(container->addToParentAt(container, 0, true), TreeEdit::kChildOfOwnSubtree);
    EXPECT_EQ(w.joinedLog(), "");
    EXPECT_EQ(container->parent(), list->root());
    EXPECT_EQ(child->parent(), container);
}

// A TV3 node removed by its timeline sends "removed" and "removedFromStage"
// and loses its display object; while a node waits for construction the
// removed node is kept, until the waiting node's subtree is forgotten.
TEST_F(NodeEventHooksTest, ATimelineRemovalSendsTheEventsAndDetachesTheObject)
{
    SObject* container = newNode();
    list->root()->insertChild(container, 1);
    listen(displayObject(container), "container");
    auto placeClip = [&](int32_t depth, const char* name) {
        SObject* clip = newNode();
        clip->setFlags(SObject::kTv3Movie);
        container->insertChild(clip, depth);
        listen(displayObject(clip), name);
        return clip;
    };

    SObject* clip = placeClip(5, "clip");
    EXPECT_EQ(DisplayList::removeObject(player, container, 5), clip);
    EXPECT_EQ(w.joinedLog(), "clip removed:2 container removed:3 clip removedFromStage:2");
    EXPECT_EQ(clip->displayObject(), nullptr);
    EXPECT_TRUE(clip->released());

    SObject* waiting = newNode();
    container->insertChild(waiting, 9);
    hooks->queueForConstruction(waiting);
    ASSERT_TRUE(hooks->constructionPending());
    SObject* kept = placeClip(6, "kept");
    w.log.clear();
    EXPECT_EQ(DisplayList::removeObject(player, container, 6), nullptr);
    EXPECT_EQ(w.joinedLog(), "kept removed:2 container removed:3 kept removedFromStage:2");
    EXPECT_FALSE(kept->released());
    EXPECT_EQ(kept->parent(), nullptr);

    hooks->forgetSubtree(container);
    EXPECT_FALSE(hooks->constructionPending());
    SObject* released = placeClip(7, "released");
    EXPECT_EQ(DisplayList::removeObject(player, container, 7), released);
    EXPECT_TRUE(released->released());
}

} // namespace
} // namespace coreplayer::test
