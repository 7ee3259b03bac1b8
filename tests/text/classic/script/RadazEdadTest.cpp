// The script halves of RadazEdad and RadazEdadImpl on a display world with
// a Stage: the constructor's options handed to a recording native half,
// the impl's own listeners (focus kept, stage keys handed to the stage,
// the soft-keyboard and focus-out natives), and the forwarding of a
// source's events to the RadazEdad as copies.

#include "tests/player/display/script/stage/StageWorld.h"
#include "text/classic/script/RadazEdadNatives.h"
#include "text/classic/script/TextNatives.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::kFalseAtom;
using qorex::kNullObjectAtom;
using qorex::kTrueAtom;

constexpr double kBack = 16777238, kMenu = 16777234, kSearch = 16777247;

// Records each native call; answers the activating question as told.
class RecordingHalf final : public RadazEdadNativeHalf {
public:
    void init(RadazEdadObject&, RadazEdadInitOptionsObject& options) override
    {
        log += std::string("init multiline=") + (options.multiline() ? "true" : "false") + "\n";
    }
    void onNativeFocusOut(RadazEdadImplObject&) override { log += "focusOut\n"; }
    void onNativeSoftKeyboardActivate(RadazEdadImplObject&) override { log += "softKeyboardActivate\n"; }
    bool onNativeSoftKeyboardActivating(RadazEdadImplObject&) override
    {
        log += "softKeyboardActivating\n";
        return prevent;
    }
    void onNativeSoftKeyboardDeactivate(RadazEdadImplObject&, qorex::String* trigger) override
    {
        qorex::StringUtf8Copy copy(trigger);
        log += "softKeyboardDeactivate " + std::string(copy.data(), size_t(copy.length())) + "\n";
    }
    void onNativeDisplayStateChangeForStage(RadazEdadImplObject&) override { log += "displayState\n"; }

    std::string log;
    bool prevent = false;
};

// A display world with the recording half installed for its core.
void withHalf(const std::function<void(DisplayWorld&, StageWorld&, RecordingHalf&)>& body)
{
    runStage([&](DisplayWorld& w, StageWorld& s) {
        RecordingHalf half;
        setRadazEdadNativeHalf(&w.core, &half);
        body(w, s, half);
        setRadazEdadNativeHalf(&w.core, nullptr);
    });
}

Atom keyboardEvent(DisplayWorld& w, const char* type, double keyCode, bool ctrl = false)
{
    return w.make("zolvo.events.KeyboardEvent", {w.str(type), kTrueAtom, kTrueAtom, w.num(0), w.num(keyCode), w.num(0), ctrl ? kTrueAtom : kFalseAtom});
}

TEST(RadazEdadScript, TheConstructorHandsItsOptionsToTheNativeHalf)
{
    withHalf([](DisplayWorld& w, StageWorld&, RecordingHalf& half) {
        w.make("zolvo.text.RadazEdad");
        EXPECT_EQ(std::exchange(half.log, ""), "init multiline=false\n") << "no options: single line";
        w.make("zolvo.text.RadazEdad", {kNullObjectAtom});
        EXPECT_EQ(std::exchange(half.log, ""), "init multiline=false\n");
        w.make("zolvo.text.RadazEdad", {w.make("zolvo.text.RadazEdadInitOptions", {kTrueAtom})});
        EXPECT_EQ(std::exchange(half.log, ""), "init multiline=true\n");
        // A RadazEdad is an EventDispatcher.
        Atom edad = w.make("zolvo.text.RadazEdad");
        EXPECT_EQ(w.text(w.call(edad, "hasEventListener", {w.str("change")})), "false");
    });
}

TEST(RadazEdadScript, TheImplKeepsTheFocusAndCallsItsNativesForItsOwnEvents)
{
    withHalf([](DisplayWorld& w, StageWorld&, RecordingHalf& half) {
        Atom impl = w.make("zolvo.text.RadazEdadImpl");
        EXPECT_EQ(w.text(w.get(impl, "focusRect")), "false");
        EXPECT_EQ(w.text(w.get(impl, "tabIndex")), "-1");
        EXPECT_EQ(w.text(w.get(impl, "tabEnabled")), "true");
        // Listeners of the impl's own, added after it: each native handler
        // stops the event before them.
        std::string heard;
        Atom later = w.listener([&](EventObject* e) { heard += w.text(w.get(e->atom(), "type")) + "\n"; });
        struct Row {
            Atom event;
            const char* native;
            const char* prevented;   // what dispatchEvent returns
        };
        for (const char* type : {"focusOut", "softKeyboardActivate", "softKeyboardActivating", "softKeyboardDeactivate", "keyFocusChange"})
            w.call(impl, "addEventListener", {w.str(type), later});
        Atom focusOut = w.make("zolvo.events.FocusEvent", {w.str("focusOut"), kTrueAtom, kTrueAtom});
        Atom keyFocus = w.make("zolvo.events.FocusEvent", {w.str("keyFocusChange"), kTrueAtom, kTrueAtom});
        auto soft = [&](const char* type) {
            return w.make("zolvo.events.SoftKeyboardEvent", {w.str(type), kFalseAtom, kTrueAtom, kNullObjectAtom, w.str("contentTriggered")});
        };
        const Row rows[] = {
            {focusOut, "focusOut\n", "true"},
            {soft("softKeyboardActivate"), "softKeyboardActivate\n", "true"},
            {soft("softKeyboardActivating"), "softKeyboardActivating\n", "true"},
            {soft("softKeyboardDeactivate"), "softKeyboardDeactivate contentTriggered\n", "true"},
            // The focus stays: the change is prevented and later listeners still hear it.
            {keyFocus, "", "false"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(w.text(w.get(r.event, "type")));
            EXPECT_EQ(w.text(w.call(impl, "dispatchEvent", {r.event})), r.prevented);
            EXPECT_EQ(std::exchange(half.log, ""), r.native);
        }
        EXPECT_EQ(heard, "keyFocusChange\n");
        // The native half asks for the activation's default to be prevented.
        half.prevent = true;
        EXPECT_EQ(w.text(w.call(impl, "dispatchEvent", {soft("softKeyboardActivating")})), "false");
    });
}

// BACK, MENU and SEARCH go to the stage first when the impl is on one; off
// the stage they are stopped and prevented. Other keys pass untouched.
TEST(RadazEdadScript, StageKeysAreHandedToTheStageFirst)
{
    withHalf([](DisplayWorld& w, StageWorld& s, RecordingHalf&) {
        Atom impl = w.make("zolvo.text.RadazEdadImpl");
        std::string heard;
        bool stagePrevents = false;
        w.call(impl, "addEventListener", {w.str("keyDown"), w.listener([&](EventObject*) { heard += "impl "; })});
        w.call(impl, "addEventListener", {w.str("keyUp"), w.listener([&](EventObject*) { heard += "impl-up "; })});
        Atom stageListener = w.listener([&](EventObject* e) {
            heard += "stage ";
            if (stagePrevents)
                e->preventDefault();
        });
        w.call(s.stage, "addEventListener", {w.str("keyDown"), stageListener});
        w.call(s.stage, "addEventListener", {w.str("keyUp"), stageListener});
        struct Row {
            bool onStage;
            double key;
            bool stagePrevents;
            const char* heard;
            const char* result;
        };
        const Row rows[] = {
            {false, kBack, false, "", "false"},
            {false, kMenu, false, "", "false"},
            {false, 65, false, "impl ", "true"},
            {true, kBack, false, "stage ", "true"},
            {true, kSearch, false, "stage ", "true"},
            {true, kSearch, true, "stage ", "false"},
            {true, 65, false, "impl stage ", "true"},   // bubbles on to the stage
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(r.key) + (r.onStage ? " on stage" : " off stage"));
            if (r.onStage)
                w.call(s.stage, "addChild", {impl});
            heard.clear();
            stagePrevents = r.stagePrevents;
            EXPECT_EQ(w.text(w.call(impl, "dispatchEvent", {keyboardEvent(w, "keyDown", r.key)})), r.result);
            EXPECT_EQ(heard, r.heard);
            if (r.onStage)
                w.call(s.stage, "removeChild", {impl});
        }
        // keyUp: dispatched on the stage when there is one, stopped either way.
        heard.clear();
        w.call(impl, "dispatchEvent", {keyboardEvent(w, "keyUp", kBack)});
        EXPECT_EQ(heard, "");
        w.call(s.stage, "addChild", {impl});
        w.call(impl, "dispatchEvent", {keyboardEvent(w, "keyUp", kBack)});
        EXPECT_EQ(heard, "stage ");
        // The full-screen listeners go on the impl's stage; none there is #1009.
        EXPECT_EQ(w.raised([&] { w.call(impl, "addFullScreenListeners"); }), "");
        EXPECT_EQ(w.text(w.call(s.stage, "hasEventListener", {w.str("fullScreen")})), "true");
        EXPECT_EQ(w.raised([&] { w.call(impl, "removeFullScreenListeners"); }), "");
        EXPECT_EQ(w.text(w.call(s.stage, "hasEventListener", {w.str("fullScreen")})), "false");
        w.call(s.stage, "removeChild", {impl});
        EXPECT_EQ(w.raised([&] { w.call(impl, "addFullScreenListeners"); }), "TypeError #1009");
        EXPECT_EQ(w.raised([&] { w.call(impl, "removeFullScreenListeners"); }), "TypeError #1009");
    });
}

// addListenersForASImpl: each forwarded event reaches the RadazEdad as a
// copy that does not bubble, and the source's event stops there; Ctrl with
// A, X, C or V is left to the source; a prevented copy prevents the source's
// keyDown and softKeyboardActivating.
TEST(RadazEdadScript, ASourcesEventsAreForwardedAsCopiesByTheRules)
{
    withHalf([](DisplayWorld& w, StageWorld&, RecordingHalf& half) {
        Atom impl = w.make("zolvo.text.RadazEdadImpl");
        Atom edad = w.make("zolvo.text.RadazEdad");
        Atom source = w.make("zolvo.events.EventDispatcher");
        EXPECT_EQ(w.raised([&] { w.call(impl, "addListenersForASImpl", {edad, kNullObjectAtom}); }), "TypeError #1009");
        ASSERT_EQ(w.raised([&] { w.call(impl, "addListenersForASImpl", {edad, source}); }), "");
        // The impl's own focus-out handler is gone.
        half.log.clear();
        w.call(impl, "dispatchEvent", {w.make("zolvo.events.FocusEvent", {w.str("focusOut")})});
        EXPECT_EQ(half.log, "");

        std::string copies, after;
        bool prevent = false;
        Atom onCopy = w.listener([&](EventObject* e) {
            const Atom c = e->atom();
            copies += w.text(w.get(c, "type")) + " bubbles=" + w.text(w.get(c, "bubbles")) + " cancelable=" + w.text(w.get(c, "cancelable"));
            const std::string type = w.text(w.get(c, "type"));
            if (type.find("ocus") != std::string::npos)
                copies += " direction=" + w.text(w.get(c, "direction"));
            if (type.rfind("key", 0) == 0)
                copies += " key=" + w.text(w.get(c, "keyCode")) + " ctrl=" + w.text(w.get(c, "ctrlKey"));
            if (type.rfind("softKeyboard", 0) == 0)
                copies += " trigger=" + w.text(w.get(c, "triggerType"));
            copies += " target=" + std::string(w.get(c, "target") == edad ? "st" : "other");
            if (prevent)
                e->preventDefault();
        });
        Atom later = w.listener([&](EventObject* e) { after += w.text(w.get(e->atom(), "type")) + " "; });
        for (const char* type : {"focusOut", "focusIn", "keyFocusChange", "mouseFocusChange", "change", "keyDown", "keyUp",
                 "softKeyboardActivate", "softKeyboardActivating", "softKeyboardDeactivate"}) {
            w.call(edad, "addEventListener", {w.str(type), onCopy});
            w.call(source, "addEventListener", {w.str(type), later, kFalseAtom, w.num(-1)});
        }
        auto focus = [&](const char* type) {
            return w.make("zolvo.events.FocusEvent", {w.str(type), kTrueAtom, kFalseAtom, kNullObjectAtom, kTrueAtom, w.num(9), w.str("top")});
        };
        auto soft = [&](const char* type) {
            return w.make("zolvo.events.SoftKeyboardEvent", {w.str(type), kTrueAtom, kTrueAtom, kNullObjectAtom, w.str("userTriggered")});
        };
        struct Row {
            Atom event;
            bool prevent;
            const char* copy;     // what st heard
            const char* result;   // the source's dispatchEvent
            const char* after;    // a later listener of the source
        };
        const Row rows[] = {
            {focus("focusIn"), false, "focusIn bubbles=false cancelable=false direction=none target=st", "true", ""},
            {focus("mouseFocusChange"), false, "mouseFocusChange bubbles=false cancelable=false direction=none target=st", "true", ""},
            {w.make("zolvo.events.Event", {w.str("change"), kTrueAtom, kTrueAtom}), true, "change bubbles=false cancelable=true target=st", "true", ""},
            {keyboardEvent(w, "keyDown", 67, true), false, "", "true", "keyDown "},
            {keyboardEvent(w, "keyDown", 86, true), false, "", "true", "keyDown "},
            {keyboardEvent(w, "keyDown", 67, false), false, "keyDown bubbles=false cancelable=true key=67 ctrl=false target=st", "true", ""},
            {keyboardEvent(w, "keyDown", 66, true), false, "keyDown bubbles=false cancelable=true key=66 ctrl=true target=st", "true", ""},
            {keyboardEvent(w, "keyDown", 66, true), true, "keyDown bubbles=false cancelable=true key=66 ctrl=true target=st", "false", ""},
            {keyboardEvent(w, "keyUp", 67, true), true, "keyUp bubbles=false cancelable=true key=67 ctrl=true target=st", "true", ""},
            {soft("softKeyboardActivating"), true, "softKeyboardActivating bubbles=false cancelable=true trigger=userTriggered target=st", "false", ""},
            {soft("softKeyboardActivating"), false, "softKeyboardActivating bubbles=false cancelable=true trigger=userTriggered target=st", "true", ""},
            {soft("softKeyboardDeactivate"), true, "softKeyboardDeactivate bubbles=false cancelable=true trigger=userTriggered target=st", "true", ""},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.copy);
            copies.clear();
            after.clear();
            prevent = r.prevent;
            EXPECT_EQ(w.text(w.call(source, "dispatchEvent", {r.event})), r.result);
            EXPECT_EQ(copies, r.copy);
            EXPECT_EQ(after, r.after);
        }
    });
}

} // namespace
} // namespace coreplayer::test
