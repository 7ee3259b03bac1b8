// The platform keyboard's reports on the headless client: which object
// hears each SoftKeyboardEvent (the owner for the deactivation while it
// still needs a keyboard, else the focused object), its related object and
// trigger, what a prevented activating event answers, and the Stage's
// softKeyboardRect after each.

#include "tests/player/display/script/stage/StageWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace coreplayer::test {
namespace {

using qorex::Atom;

TEST(SoftKeyboard, EventsGoToTheOwnerOrTheFocusAndTheStageKeepsTheArea)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        auto nameOf = [&](Atom a) { return a == qorex::kNullObjectAtom ? std::string("null") : w.text(w.get(a, "name")); };
        auto rect = [&] {
            Atom r = w.get(s.stage, "softKeyboardRect");
            std::string out;
            for (const char* m : {"x", "y", "width", "height"})
                out += (out.empty() ? "" : ",") + w.text(w.get(r, m));
            return out;
        };
        Atom a = w.make("Sprite");
        Atom b = w.make("Sprite");
        w.set(a, "name", w.str("a"));
        w.set(b, "name", w.str("b"));
        w.set(a, "needsSoftKeyboard", qorex::kTrueAtom);
        w.call(s.stage, "addChild", {a});
        w.call(s.stage, "addChild", {b});

        std::string log;
        bool preventActivating = false;
        Atom listener = w.listener([&](EventObject* e) {
            const Atom event = e->atom();
            log += w.text(w.get(event, "type")) + " at " + nameOf(w.get(event, "target")) + " related " +
                   nameOf(w.get(event, "relatedObject")) + " " + w.text(w.get(event, "triggerType")) +
                   (w.get(event, "cancelable") == qorex::kTrueAtom ? " cancelable" : "") + "\n";
            if (preventActivating)
                e->preventDefault();
        });
        for (const char* type : {"softKeyboardActivate", "softKeyboardActivating", "softKeyboardDeactivate"})
            w.call(s.stage, "addEventListener", {w.str(type), listener});

        // Nothing focused: no one to tell.
        EXPECT_FALSE(s.view.softKeyboardEvent(View::kSoftKeyboardActivate, 0, 300, 800, 300, true));
        EXPECT_EQ(log, "");

        w.set(s.stage, "focus", a);
        s.view.setSoftKeyboardOwner(qorex::atomPointer<qorex::OxmObject>(a));
        EXPECT_TRUE(s.view.softKeyboardEvent(View::kSoftKeyboardActivating, 0, 300, 800, 300, true));
        EXPECT_EQ(std::exchange(log, ""), "softKeyboardActivating at a related a userTriggered cancelable\n");
        EXPECT_EQ(rect(), "0,0,0,0");
        preventActivating = true;
        EXPECT_FALSE(s.view.softKeyboardEvent(View::kSoftKeyboardActivating, 0, 300, 800, 300, true)) << "prevented";
        preventActivating = false;
        log.clear();

        EXPECT_TRUE(s.view.softKeyboardEvent(View::kSoftKeyboardActivate, 0, 300, 800, 300, false));
        EXPECT_EQ(std::exchange(log, ""), "softKeyboardActivate at a related a contentTriggered\n");
        EXPECT_EQ(rect(), "0,300,800,300");
        EXPECT_FALSE(s.view.softKeyboardEvent(3, 0, 0, 1, 1, true)) << "an unknown kind";
        EXPECT_EQ(log, "");

        // The focus moved on: the deactivation still goes to the owner,
        // with the new focus as related object, and ends the ownership.
        w.set(s.stage, "focus", b);
        EXPECT_TRUE(s.view.softKeyboardEvent(View::kSoftKeyboardDeactivate, 0, 0, 0, 0, true));
        EXPECT_EQ(std::exchange(log, ""), "softKeyboardDeactivate at a related b userTriggered\n");
        EXPECT_EQ(rect(), "0,0,0,0");
        EXPECT_EQ(s.view.softKeyboardOwner(), nullptr);
        EXPECT_FALSE(s.view.softKeyboardEvent(View::kSoftKeyboardDeactivate, 0, 0, 0, 0, true)) << "no owner any more";
        EXPECT_EQ(log, "");

        // An owner that no longer needs a keyboard is not told.
        s.view.setSoftKeyboardOwner(qorex::atomPointer<qorex::OxmObject>(a));
        w.set(a, "needsSoftKeyboard", qorex::kFalseAtom);
        EXPECT_FALSE(s.view.softKeyboardEvent(View::kSoftKeyboardDeactivate, 0, 0, 0, 0, true));
        EXPECT_EQ(log, "");

        // The user hid it: the focused object hears it.
        s.view.softKeyboardEvent(View::kSoftKeyboardActivate, 0, 200, 800, 400, false);
        log.clear();
        EXPECT_TRUE(s.view.keyboardDidHide());
        EXPECT_EQ(log, "softKeyboardDeactivate at b related null userTriggered\n");
        EXPECT_EQ(rect(), "0,0,0,0");
    });
}

} // namespace
} // namespace coreplayer::test
