// The tab order, tab and arrow moves, pressing the focused button, and the
// notifications of a focus change in their order.

#include "player/core/input/ZolvoKey.h"
#include "tests/player/display/script/stage/StageTestSupport.h"

#include <gtest/gtest.h>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

using Lines = std::vector<std::string>;

// Three TV3 buttons whose hit areas (90 × 90 twips) sit at (0, 0), (300, 0)
// and (0, 100) on an identity stage matrix.
struct Buttons : StageFixture {
    Buttons() : StageFixture(10, true)
    {
        SCharacter* hit = character(0);
        hit->bounds = hit->edgeBounds = render::SRECT { 0, 90, 0, 90 };
        SCharacter* button = character(2);
        const render::SPOINT at[3] = { { 0, 0 }, { 300, 0 }, { 0, 100 } };
        // Buttons take depths 1 to 3 and their hit states 100 to 102, so no two placements share a
        // depth on the root.
        for (int i = 0; i < 3; ++i) {
            b[i] = place(root(), button, i + 1, names[i]);
            b[i]->matrix().tx = at[i].x;
            b[i]->matrix().ty = at[i].y;
            b[i]->setFlags(SObject::kVisible);
            SObject* state = place(root(), hit, 100 + i);
            state->clearFlags(SObject::kVisible);
            // The state node itself stays at the origin, hidden; the button's own matrix is what
            // puts its hit area at 'at[i]'.
            hooks->attach(b[i]).states[3] = state;
        }
        // tabToNext takes no key argument, so the key a focus request reports has to be current
        // beforehand.
        player->focusState().currentKey = ZolvoKey(ZolvoKey::kTab, true);
    }
    Lines order()
    {
        // The order is built anew on every call, so each test sees the effect of the property it
        // has just changed.
        Lines out;
        for (const DisplayList::TabEntry& e : list->buildTabOrder())
            out.push_back(e.node->name() + "=" + std::to_string(e.key));
        return out;
    }
    std::string focus() { return StageHooks::nameOf(list->tabFocus()); }

    // Default member initialisers run before the constructor body, so the loop there can already
    // read the names.
    const char* names[3] = { "b1", "b2", "b3" };
    SObject* b[3] = {};
};

TEST(TabOrder, PositionKeysThenTabIndexMode)
{
    Buttons t;
    // With no tab index set, the keys fit x / 3 + 2 * y in twips: b2 gives 300 / 3 = 100, b3 gives
    // 2 * 100 = 200.
    EXPECT_EQ(t.order(), (Lines {"b1=0", "b2=100", "b3=200"}));
    // One tab index removes every node without one.
    t.b[2]->setTabIndex(5);
    EXPECT_EQ(t.order(), (Lines {"b3=0"}));
    t.b[0]->setTabIndex(9);
    // In this mode the key is the rank, not the index itself: 5 and 9 become 0 and 1, and b3
    // precedes b1 despite its position.
    EXPECT_EQ(t.order(), (Lines {"b3=0", "b1=1"}));
    // Invisible nodes leave the order; a button's "tabEnabled" false too.
    t.b[0]->clearFlags(SObject::kVisible);
    EXPECT_EQ(t.order(), (Lines {"b3=0"}));
}

TEST(TabOrder, ButtonChildrenNeverEnterAndHiddenSubtreesStayOut)
{
    Buttons t;
    // A button inside a button is not collected; inside a sprite it is,
    // unless the sprite's "tabChildren" is false.
    SObject* inner = t.place(t.b[0], t.character(2), 1, "inner");
    // Made visible so that only its button parent can be what keeps it out.
    inner->setFlags(SObject::kVisible);
    EXPECT_EQ(t.order().size(), 3u);
    SObject* sprite = t.place(t.root(), t.character(6), 50, "sprite");
    sprite->setFlags(SObject::kVisible);
    SObject* child = t.place(sprite, t.character(2), 1, "child");
    child->setFlags(SObject::kVisible);
    // The child borrows b1's hit state; with its own ty of 1000 the key becomes 2 * 1000 = 2000,
    // which sorts it last.
    t.hooks->attach(child).states[3] = t.hooks->peerOf(t.b[0])->states[3];
    child->matrix().ty = 1000;
    EXPECT_EQ(t.order().back(), "child=2000");
    LegacyObject* clip = t.player->legacyHeap().makeObject();
    clip->setBooleanMemberByName("tabChildren", false);
    // The sprite stays visible, so the false member on its timeline's clip object alone takes the
    // child out again.
    Buttons::timelineOf(sprite)->clipObject = clip;
    EXPECT_EQ(t.order(), (Lines {"b1=0", "b2=100", "b3=200"}));
}

TEST(TabOrder, TabMovesWrapsAndReports)
{
    Buttons t;
    t.list->tabToNext(false);
    EXPECT_EQ(t.focus(), "b1");
    t.list->tabToNext(false);
    t.list->tabToNext(false);
    EXPECT_EQ(t.focus(), "b3");
    // From the last entry: wraps, or reports leaving and keeps the focus.
    int32_t report = 7;
    // Passing a report pointer replaces wrapping: 1 means the move ran off the end, -1 off the
    // start. The initial 7 would show a report that was never written.
    t.list->tabToNext(false, &report);
    EXPECT_EQ(report, 1);
    EXPECT_EQ(t.focus(), "b3");
    t.list->tabToNext(false);
    EXPECT_EQ(t.focus(), "b1");
    t.list->tabToNext(true, &report);
    EXPECT_EQ(report, -1);
    t.list->tabToNext(true);
    EXPECT_EQ(t.focus(), "b3");
}

TEST(TabOrder, PreventedKeyFocusChangeKeepsTheFocus)
{
    Buttons t;
    t.list->tabToNext(false);
    ASSERT_EQ(t.focus(), "b1");
    t.stageHooks().log.clear();
    t.stageHooks().preventFocusChange = true;
    int32_t report = 7;
    t.list->tabToNext(false, &report);
    // The report is written here too: 0, since b2 was a valid next entry and the move did not
    // leave the list.
    EXPECT_EQ(report, 0);
    EXPECT_EQ(t.focus(), "b1");
    EXPECT_EQ(t.list->announcedFocus(), t.b[0]);
    // The request went to the focused object with the tab key's code.
    EXPECT_EQ(t.stageHooks().log, (Lines {"request b1 b2 2 9"}));
}

TEST(TabOrder, ArrowsMoveToTheNearestNodeInTheDirection)
{
    Buttons t;
    t.list->tabToNext(false);
    t.list->moveFocusInDirection(DisplayList::kRight);
    EXPECT_EQ(t.focus(), "b2");
    // Nothing lies further right, and arrow moves do not wrap as tabbing does.
    t.list->moveFocusInDirection(DisplayList::kRight);
    EXPECT_EQ(t.focus(), "b2");
    // Both b1 and b3 lie to the left of b2; b1 is in the same row and nearer, 300 twips against
    // about 316.
    t.list->moveFocusInDirection(DisplayList::kLeft);
    EXPECT_EQ(t.focus(), "b1");
    t.list->moveFocusInDirection(DisplayList::kDown);
    EXPECT_EQ(t.focus(), "b3");
    t.list->moveFocusInDirection(DisplayList::kUp);
    EXPECT_EQ(t.focus(), "b1");
}

TEST(TabOrder, EnterPressesTheFocusedButton)
{
    Buttons t;
    // Nothing has the focus yet, so there is no button to press and the call returns false.
    EXPECT_FALSE(t.list->pressFocusedButton());
    t.list->tabToNext(false);
    t.stageHooks().log.clear();
    EXPECT_TRUE(t.list->pressFocusedButton());
    EXPECT_EQ(t.stageHooks().log, (Lines {"click b1"}));
    EXPECT_EQ(t.player->focusState().lastInputState, PlayerFocusState::kNoInput);
}

// Two legacy clips A and B.
struct Clips : StageFixture {
    Clips() : StageFixture(10, false)
    {
        SCharacter* sprite = character(6);
        a = place(root(), sprite, 1, "A");
        // The depth 2 matters: the KillFocus test below removes B by it.
        b = place(root(), sprite, 2, "B");
    }
    Lines& log() { return stageHooks().log; }
    SObject* a;
    SObject* b;
};

TEST(FocusChange, NotificationsInOrder)
{
    Clips t;
    t.list->setFocus(t.a, DisplayList::kFocusByScript, 0);
    // A legacy clip taking the first focus: onSetFocus(null).
    EXPECT_EQ(t.log(), (Lines {"SetFocus A -", "Selection - A", "FocusIn A - 0"}));
    t.log().clear();
    t.list->setFocus(t.b, DisplayList::kFocusByScript, 7);
    // The loser hears first. Selection and FocusOut name the old node before the new one, SetFocus
    // and FocusIn the new before the old, and the key code 7 reaches FocusIn alone.
    EXPECT_EQ(t.log(), (Lines {"KillFocus A B", "SetFocus B A", "Selection A B", "FocusOut A B", "FocusIn B A 7"}));
    EXPECT_EQ(t.list->announcedFocus(), t.b);
    // The same node again announces nothing.
    t.log().clear();
    t.list->announceFocusChange(t.b, 0);
    EXPECT_TRUE(t.log().empty());
}

TEST(FocusChange, KillFocusHandlerThatRemovesTheNewFocus)
{
    Clips t;
    t.list->setFocus(t.a, DisplayList::kFocusByScript, 0);
    t.log().clear();
    // The handler runs in the middle of the announcement, so B is gone before its SetFocus is due.
    // The later notices then name no new node, and both SetFocus and FocusIn are dropped.
    t.stageHooks().onNotice = [&](FocusNotice notice, SObject*, SObject*) {
        if (notice == FocusNotice::KillFocus)
            DisplayList::removeObject(t.player, t.root(), 2);
    };
    t.list->announceFocusChange(t.b, 0);
    EXPECT_EQ(t.log(), (Lines {"KillFocus A B", "Selection A -", "FocusOut A -"}));
    EXPECT_EQ(t.list->announcedFocus(), nullptr);
}

TEST(FocusChange, ClearingTheFocus)
{
    Clips t;
    t.list->setFocus(t.a, DisplayList::kFocusByScript, 0);
    t.log().clear();
    t.list->setFocus(nullptr, DisplayList::kFocusByScript, 0);
    // With no new node, only the notices for the losing side and the selection remain.
    EXPECT_EQ(t.log(), (Lines {"KillFocus A -", "Selection A -", "FocusOut A -"}));
    EXPECT_TRUE(t.list->focusRect().isEmpty());
    EXPECT_EQ(t.list->tabFocus(), nullptr);
    EXPECT_EQ(t.player->focusState().lastInputState, PlayerFocusState::kNoInput);
}

} // namespace
