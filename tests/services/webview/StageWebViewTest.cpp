// StageWebView and StageWebViewImpl through the script layer: the
// constructor makes the impl, the class is not supported (there is no
// platform web view) and every member refuses after its null checks; the
// impl keeps the tab focus, gives the focus back from its own children, and
// hands BACK, MENU and SEARCH to the stage, whose listeners can prevent
// them.

#include "player/core/input/ZolvoKey.h"
#include "player/display/list/DisplayList.h"
#include "services/webview/StageWebViewNatives.h"
#include "tests/player/display/stage/StageWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::kFalseAtom;
using qorex::kNullObjectAtom;
using qorex::kTrueAtom;

constexpr double kBack = 16777238, kMenu = 16777234, kSearch = 16777247;

Atom keyboardEvent(DisplayWorld& w, const char* type, double keyCode)
{
    return w.make("zolvo.events.KeyboardEvent", {w.str(type), kTrueAtom, kTrueAtom, w.num(0), w.num(keyCode)});
}

TEST(StageWebViewScript, AViewWithoutAPlatformViewRefusesEveryMemberAfterItsNullChecks)
{
    DisplayWorld::run([](DisplayWorld& w) {
        EXPECT_EQ(w.text(w.get(w.playerClass("zolvo.media.StageWebView")->atom(), "isSupported")), "false");
        Atom view = w.make("zolvo.media.StageWebView");
        Atom withArgument = w.make("zolvo.media.StageWebView", {kTrueAtom});
        for (Atom v : {view, withArgument}) {
            auto* object = qorex::atomPointer<StageWebViewObject>(v);
            ASSERT_NE(object->impl(), nullptr) << "init made the impl";
            Atom impl = object->impl()->atom();
            EXPECT_EQ(w.text(w.get(impl, "focusRect")), "false");
            EXPECT_EQ(w.text(w.get(impl, "tabIndex")), "-1");
            EXPECT_EQ(w.text(w.get(impl, "tabEnabled")), "true");
        }
        EXPECT_EQ(w.text(w.call(view, "hasEventListener", {w.str("complete")})), "false") << "an EventDispatcher";
        struct Case {
            const char* what;
            std::function<void()> run;
            const char* raised;
        };
        const Case cases[] = {
            {"loadURL(null)", [&] { w.call(view, "loadURL", {kNullObjectAtom}); }, "TypeError #2007"},
            {"loadURL", [&] { w.call(view, "loadURL", {w.str("http://127.0.0.1/")}); }, "ArgumentError #2004"},
            {"loadString(null)", [&] { w.call(view, "loadString", {kNullObjectAtom}); }, "TypeError #2007"},
            {"loadString(text, null)", [&] { w.call(view, "loadString", {w.str("<p>"), kNullObjectAtom}); }, "TypeError #2007"},
            {"loadString(text)", [&] { w.call(view, "loadString", {w.str("<p>")}); }, "ArgumentError #2004"},
            {"drawViewPortToBitmapData(null)", [&] { w.call(view, "drawViewPortToBitmapData", {kNullObjectAtom}); }, "TypeError #2007"},
            {"stop", [&] { w.call(view, "stop"); }, "ArgumentError #2004"},
            {"reload", [&] { w.call(view, "reload"); }, "ArgumentError #2004"},
            {"historyBack", [&] { w.call(view, "historyBack"); }, "ArgumentError #2004"},
            {"historyForward", [&] { w.call(view, "historyForward"); }, "ArgumentError #2004"},
            {"isHistoryBackEnabled", [&] { w.get(view, "isHistoryBackEnabled"); }, "ArgumentError #2004"},
            {"isHistoryForwardEnabled", [&] { w.get(view, "isHistoryForwardEnabled"); }, "ArgumentError #2004"},
            {"location", [&] { w.get(view, "location"); }, "ArgumentError #2004"},
            {"title", [&] { w.get(view, "title"); }, "ArgumentError #2004"},
            {"viewPort", [&] { w.get(view, "viewPort"); }, "ArgumentError #2004"},
            {"viewPort = null", [&] { w.set(view, "viewPort", kNullObjectAtom); }, "ArgumentError #2004"},
            {"stage", [&] { w.get(view, "stage"); }, "ArgumentError #2004"},
            {"stage = null", [&] { w.set(view, "stage", kNullObjectAtom); }, "ArgumentError #2004"},
            {"assignFocus()", [&] { w.call(view, "assignFocus"); }, "ArgumentError #2004"},
            {"mediaPlaybackRequiresUserAction", [&] { w.get(view, "mediaPlaybackRequiresUserAction"); }, "ArgumentError #2004"},
            {"dispose", [&] { w.call(view, "dispose"); }, "ArgumentError #2004"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(w.raised(c.run), c.raised) << c.what;
    });
}

// Tab while the impl has the focus: its keyFocusChange is prevented, so the
// focus stays on it; later listeners of its own still hear the change.
TEST(StageWebViewScript, TabKeepsTheFocusOnTheImpl)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom impl = w.make("zolvo.media.StageWebViewImpl");
        Atom other = w.make("Sprite");
        w.set(impl, "tabIndex", w.num(1));
        w.set(other, "tabIndex", w.num(2));
        for (Atom o : {impl, other})
            w.call(w.stage, "addChild", {o});
        w.list.tabToNext(false);
        ASSERT_EQ(w.list.tabFocus(), w.node(impl));
        std::string heard;
        w.call(impl, "addEventListener", {w.str("keyFocusChange"), w.listener([&](EventObject* e) {
            heard += w.text(w.get(e->atom(), "type")) + (e->isDefaultPrevented() ? " prevented" : "");
        })});
        w.player->focusState().currentKey = ZolvoKey(ZolvoKey::kTab, true);
        w.list.tabToNext(false);
        EXPECT_EQ(w.list.tabFocus(), w.node(impl));
        EXPECT_EQ(heard, "keyFocusChange prevented");
    });
}

// BACK, MENU and SEARCH reach the stage first; a stage listener's
// preventDefault ends on the impl's event. Other keys pass the impl's
// handlers unchanged. Off the stage the three keys are stopped and prevented.
TEST(StageWebViewScript, StageKeysGoToTheStageWhichMayPreventThem)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom impl = w.make("zolvo.media.StageWebViewImpl");
        std::string heard;
        bool stagePrevents = false;
        w.call(impl, "addEventListener", {w.str("keyDown"), w.listener([&](EventObject*) { heard += "impl "; })});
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
            const char* notPrevented;   // what dispatchEvent answers
        };
        const Row rows[] = {
            {true, kBack, true, "stage ", "false"},
            {true, kBack, false, "stage ", "true"},
            {true, kMenu, true, "stage ", "false"},
            {true, kSearch, false, "stage ", "true"},
            {true, 65, true, "impl stage ", "false"},   // an ordinary key bubbles on as it came
            {false, kBack, false, "", "false"},
            {false, 65, false, "impl ", "true"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(r.key) + (r.onStage ? " on stage" : " off stage"));
            if (r.onStage)
                w.call(s.stage, "addChild", {impl});
            heard.clear();
            stagePrevents = r.stagePrevents;
            EXPECT_EQ(w.text(w.call(impl, "dispatchEvent", {keyboardEvent(w, "keyDown", r.key)})), r.notPrevented);
            EXPECT_EQ(heard, r.heard);
            if (r.onStage)
                w.call(s.stage, "removeChild", {impl});
        }
        heard.clear();
        stagePrevents = false;
        w.call(s.stage, "addChild", {impl});
        w.call(impl, "dispatchEvent", {keyboardEvent(w, "keyUp", kSearch)});
        EXPECT_EQ(heard, "stage ");
    });
}

// Focus moving to one of the impl's children comes back to the impl; focus
// leaving it for anything else is the view's loss (no platform view: the
// native does nothing) and stays where it went.
TEST(StageWebViewScript, FocusMovingToAChildComesBackToTheImpl)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom impl = w.make("zolvo.media.StageWebViewImpl");
        Atom child = w.make("Sprite");
        Atom outside = w.make("Sprite");
        w.call(impl, "addChild", {child});
        w.call(s.stage, "addChild", {impl});
        w.call(s.stage, "addChild", {outside});
        auto focusOut = [&](Atom related) {
            w.set(s.stage, "focus", related);
            return w.make("zolvo.events.FocusEvent", {w.str("focusOut"), kTrueAtom, kFalseAtom, related});
        };
        w.call(impl, "dispatchEvent", {focusOut(child)});
        EXPECT_EQ(w.get(s.stage, "focus"), impl);
        w.call(impl, "dispatchEvent", {focusOut(outside)});
        EXPECT_EQ(w.get(s.stage, "focus"), outside);
        EXPECT_EQ(w.raised([&] { w.call(impl, "dispatchEvent", {focusOut(kNullObjectAtom)}); }), "");
    });
}

} // namespace
} // namespace coreplayer::test
