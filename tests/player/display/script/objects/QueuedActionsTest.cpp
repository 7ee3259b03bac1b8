// The queued-actions phase over nodes a timeline would have placed: queued
// in any order, they get their objects in tree order (a parent before its
// children, siblings in list order), each announced by "added" and
// "addedToStage".

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/character/SCharacter.h"
#include "player/display/script/objects/QueuedActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

TEST(QueuedActionsPhase, NodesQueuedChildrenFirstAreConstructedParentsFirst)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // Shapes (a Sprite's object wants a timeline); the events bubble
        // along the nodes all the same.
        qorex::ClassClosure* shape = w.playerClass("zolvo.display.Shape");
        w.core.setNodeClassLookup([shape](const SObject*) { return shape; });
        QueuedActions phase(w.core, *w.player);
        uint16_t id = 1;
        auto place = [&](SObject* parent, int32_t depth, const char* name) {
            SObject* node = SObject::create(w.player->gc(), w.player);
            node->setCharacter(new SCharacter(nullptr, id++, kCharShape, SCharacter::kRuntimeTagCode), true);
            // Named as the player names nodes: no property of the parent.
            node->setName(name);
            node->setFlags(SObject::kGeneratedName);
            parent->insertChild(node, depth);
            return node;
        };
        SObject* top = w.stageObject()->node();
        SObject* parent = place(top, 2, "parent");
        SObject* child = place(parent, 1, "child");
        SObject* grandchild = place(child, 1, "grandchild");
        SObject* later = place(parent, 5, "later");
        SObject* first = place(top, 1, "first");
        std::vector<std::string> added;
        auto record = [&](EventObject* e) {
            added.push_back(w.text(w.get(e->atom(), "type")) + " " + w.text(w.get(w.get(e->atom(), "target"), "name")));
        };
        w.call(w.stage, "addEventListener", {w.str("added"), w.listener(record)});
        // "addedToStage" does not bubble: heard while it is captured.
        w.call(w.stage, "addEventListener", {w.str("addedToStage"), w.listener(record), qorex::kTrueAtom});
        for (SObject* node : {grandchild, later, child, first, parent})
            phase.queueForConstruction(node);
        phase.executeQueuedActions();
        const std::vector<std::string> expected = {
            "added first", "addedToStage first", "added parent", "addedToStage parent", "added child",
            "addedToStage child", "added grandchild", "addedToStage grandchild", "added later", "addedToStage later",
        };
        EXPECT_EQ(added, expected);
        EXPECT_FALSE(w.player->contentAborted());
        top->deleteChildren(nullptr, false);
        w.core.setNodeClassLookup(nullptr);
    });
}

} // namespace
} // namespace coreplayer::test
