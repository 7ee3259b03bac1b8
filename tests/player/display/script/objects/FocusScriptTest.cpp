// Keyboard focus as script code sees it: tabEnabled and tabChildren steer
// the display list's tab order, focus changes send focusOut and focusIn
// with their related objects, and a prevented keyFocusChange keeps the focus.

#include "player/core/input/ZolvoKey.h"
#include "player/display/list/DisplayList.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Calls the display list's focus and tab entry points natively and checks the outcome through
// script properties, listeners and the list's own state. The listeners write into a local string
// that is compared as soon as the native call returns, so the events have to be delivered during
// that call. Objects are known by their script names in each check, so a name is set before the
// object is used.
std::vector<std::string> tabNames(DisplayWorld& w)
{
    std::vector<std::string> out;
    for (const DisplayList::TabEntry& e : w.list.buildTabOrder())
        out.push_back(e.node->name());
    return out;
}

TEST(FocusScript, TabEnabledAndTabChildrenSteerTheTabOrder)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom box = w.make("Sprite");
        w.set(box, "name", w.str("box"));
        Atom a = w.make("Sprite");
        w.set(a, "name", w.str("a"));
        w.call(w.stage, "addChild", {box});
        w.call(box, "addChild", {a});
        // A plain Sprite is not in the tab order until tabEnabled is set.
        EXPECT_TRUE(tabNames(w).empty());
        w.set(a, "tabEnabled", qorex::kTrueAtom);
        EXPECT_EQ(tabNames(w), (std::vector<std::string> {"a"}));
        EXPECT_EQ(w.get(a, "tabEnabled"), qorex::kTrueAtom);
        // The child keeps its own tabEnabled of true; the parent's false is enough to take it out.
        w.set(box, "tabChildren", qorex::kFalseAtom);
        EXPECT_TRUE(tabNames(w).empty());
        EXPECT_EQ(w.get(box, "tabChildren"), qorex::kFalseAtom);
        // A tab index alone makes a Sprite tab-enabled, unless tabEnabled is false.
        w.set(box, "tabIndex", w.num(3));
        // Only "box" is listed: tabChildren stops the children, not the box itself, and is still
        // false here.
        EXPECT_EQ(tabNames(w), (std::vector<std::string> {"box"}));
        w.set(box, "tabEnabled", qorex::kFalseAtom);
        EXPECT_TRUE(tabNames(w).empty());
    });
}

TEST(FocusScript, FocusChangesSendFocusOutThenFocusIn)
{
    DisplayWorld::run([](DisplayWorld& w) {
        std::string log;
        // One entry reads "currentTarget type:related", as in "b focusIn:a", with a space between
        // entries. Both objects share this listener, so currentTarget tells which of them heard
        // the event.
        Atom record = w.listener([&](EventObject* e) {
            Atom related = w.get(e->atom(), "relatedObject");
            log += (log.empty() ? "" : " ") + w.text(w.get(w.get(e->atom(), "currentTarget"), "name")) + " " +
                   w.text(w.get(e->atom(), "type")) + ":" + (related == qorex::kNullObjectAtom ? "null" : w.text(w.get(related, "name")));
        });
        Atom a = w.make("Sprite");
        Atom b = w.make("Sprite");
        w.set(a, "name", w.str("a"));
        w.set(b, "name", w.str("b"));
        for (Atom o : {a, b}) {
            w.call(w.stage, "addChild", {o});
            for (const char* type : {"focusIn", "focusOut"})
                w.call(o, "addEventListener", {w.str(type), record});
        }
        w.list.setFocus(w.node(a), DisplayList::kFocusByScript, 0);
        // Taking the log with exchange also empties it, so the next check sees the events of one
        // focus change only.
        EXPECT_EQ(std::exchange(log, ""), "a focusIn:null");
        w.list.setFocus(w.node(b), DisplayList::kFocusByScript, 0);
        EXPECT_EQ(std::exchange(log, ""), "a focusOut:b b focusIn:a");
        w.list.setFocus(nullptr, DisplayList::kFocusByScript, 0);
        EXPECT_EQ(std::exchange(log, ""), "b focusOut:null");
    });
}

TEST(FocusScript, PreventedKeyFocusChangeKeepsTheFocus)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom a = w.make("Sprite");
        Atom b = w.make("Sprite");
        w.set(a, "name", w.str("a"));
        w.set(b, "name", w.str("b"));
        int index = 0;
        for (Atom o : {a, b}) {
            w.set(o, "tabIndex", w.num(++index));
            w.call(w.stage, "addChild", {o});
        }
        w.list.tabToNext(false);
        // The rest of the test depends on the first object having the focus, so a failure here
        // ends it.
        ASSERT_EQ(w.list.tabFocus(), w.node(a));
        std::string log;
        Atom veto = w.listener([&](EventObject* e) {
            log = w.text(w.get(e->atom(), "type")) + " " + w.text(w.get(e->atom(), "keyCode")) + " " +
                  w.text(w.get(w.get(e->atom(), "relatedObject"), "name"));
            w.call(e->atom(), "preventDefault");
        });
        // The listener is on the object about to lose the focus; the one that would gain it
        // arrives as relatedObject.
        w.call(a, "addEventListener", {w.str("keyFocusChange"), veto});
        // No key event is sent, so the current key is set by hand before tabbing; the listener
        // then reads keyCode 9, which is Tab.
        w.player->focusState().currentKey = ZolvoKey(ZolvoKey::kTab, true);
        // Starts at 7 so that the 0 checked below can only have been written by tabToNext.
        int32_t report = 7;
        w.list.tabToNext(false, &report);
        EXPECT_EQ(report, 0);
        EXPECT_EQ(log, "keyFocusChange 9 b");
        EXPECT_EQ(w.list.tabFocus(), w.node(a));
    });
}

} // namespace
} // namespace coreplayer::test
