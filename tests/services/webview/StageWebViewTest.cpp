// StageWebView and StageWebViewImpl through the script layer: the
// viewport checks and rounding, the usability and null checks, the root
// player rule, the white capture, stage attachment, the deferred teardown
// and the focus taps; the impl keeps the tab focus, gives the focus back
// from its own children, and hands BACK, MENU and SEARCH to the stage,
// whose listeners can prevent them.

#include "player/core/input/ZolvoKey.h"
#include "player/display/list/DisplayList.h"
#include "player/core/intervals/IntervalMgr.h"
#include "services/webview/LoadingWebView.h"
#include "services/webview/StageWebViewNatives.h"
#include "tests/player/display/script/stage/StageWorld.h"

#include <gtest/gtest.h>

#include <cmath>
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

Atom rectangle(DisplayWorld& w, double x, double y, double width, double height)
{
    return w.make("zolvo.geom.Rectangle", {w.num(x), w.num(y), w.num(width), w.num(height)});
}

std::string rectangleText(DisplayWorld& w, Atom rect)
{
    if (rect == kNullObjectAtom)
        return "null";
    return w.text(w.get(rect, "x")) + "," + w.text(w.get(rect, "y")) + "," + w.text(w.get(rect, "width")) + ","
        + w.text(w.get(rect, "height"));
}

StageWebViewObject* viewObject(Atom view) { return qorex::atomPointer<StageWebViewObject>(view); }

TEST(StageWebViewScript, TheViewportIsCheckedRoundedHalfToEvenAndStored)
{
    DisplayWorld::run([](DisplayWorld& w) {
        EXPECT_EQ(w.text(w.get(w.playerClass("zolvo.media.StageWebView")->atom(), "isSupported")), "true");
        Atom view = w.make("zolvo.media.StageWebView");
        ASSERT_NE(viewObject(view)->impl(), nullptr) << "init made the impl";
        ASSERT_NE(viewObject(view)->platformView(), nullptr);
        EXPECT_EQ(rectangleText(w, w.get(view, "viewPort")), "null") << "unset";
        const double nan = std::nan(""), inf = HUGE_VAL;
        struct Case {
            double x, y, width, height;
            const char* raised;
            WebViewport stored;   // xmin, xmax, ymin, ymax (kept from before when raised)
            const char* read;
        };
        const Case cases[] = {
            {0, 0, 8191.6, 100, "", {0, 8192, 0, 100}, "0,0,8192,100"},
            {10.5, 20.5, 100, 50, "", {10, 110, 20, 70}, "10,20,100,50"},
            {11.5, -0.5, 2.5, 3.5, "", {12, 14, 0, 4}, "12,0,2,4"},
            {0, 0, 0, 10, "", {0, 0, 0, 10}, "0,0,0,10"},
            {-8192, 8191, 1, 1, "", {-8192, -8191, 8191, 8192}, "-8192,8191,1,1"},
            {0, 0, -0.4, 1, "", {0, 0, 0, 1}, "0,0,0,1"},
            {0, 0, 8192, 10, "ArgumentError #2006", {0, 0, 0, 1}, "0,0,0,1"},
            {0, 0, 10, 8192, "ArgumentError #2006", {0, 0, 0, 1}, "0,0,0,1"},
            {-8192.5, 0, 1, 1, "ArgumentError #2006", {0, 0, 0, 1}, "0,0,0,1"},
            {0, 8191.5, 1, 1, "ArgumentError #2006", {0, 0, 0, 1}, "0,0,0,1"},
            {nan, 0, 1, 1, "ArgumentError #2004", {0, 0, 0, 1}, "0,0,0,1"},
            {0, 0, inf, 1, "ArgumentError #2004", {0, 0, 0, 1}, "0,0,0,1"},
            {0, 0, -1, 1, "ArgumentError #2004", {0, 0, 0, 1}, "0,0,0,1"},
            {0, 0, 1, -0.6, "ArgumentError #2004", {0, 0, 0, 1}, "0,0,0,1"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.width) + " "
                         + std::to_string(c.height));
            EXPECT_EQ(w.raised([&] { w.set(view, "viewPort", rectangle(w, c.x, c.y, c.width, c.height)); }), c.raised);
            const WebViewport& v = viewObject(view)->platformView()->viewport();
            EXPECT_EQ(v, c.stored) << v.xmin << " " << v.xmax << " " << v.ymin << " " << v.ymax;
            EXPECT_EQ(rectangleText(w, w.get(view, "viewPort")), c.read);
        }
        w.set(view, "viewPort", kNullObjectAtom);
        EXPECT_EQ(rectangleText(w, w.get(view, "viewPort")), "null");
    });
}

// After dispose every member throws 2004; loadURL, loadString and
// drawViewPortToBitmapData check their arguments for null first, the rest
// (assignFocus included) check usability first.
TEST(StageWebViewScript, AfterDisposeEveryMemberThrowsExceptTheNullChecksThatComeFirst)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom view = w.make("zolvo.media.StageWebView", {kTrueAtom});
        Atom bitmap = w.make("zolvo.display.BitmapData", {w.num(1), w.num(1)});
        EXPECT_EQ(w.raised([&] { w.call(view, "assignFocus", {kNullObjectAtom}); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.call(view, "assignFocus", {w.str("sideways")}); }), "")
            << "not on a stage: nothing, not even the direction check";
        EXPECT_EQ(w.raised([&] { w.call(view, "dispose"); }), "");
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
            {"drawViewPortToBitmapData", [&] { w.call(view, "drawViewPortToBitmapData", {bitmap}); }, "ArgumentError #2004"},
            {"assignFocus(null)", [&] { w.call(view, "assignFocus", {kNullObjectAtom}); }, "ArgumentError #2004"},
            {"assignFocus()", [&] { w.call(view, "assignFocus"); }, "ArgumentError #2004"},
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
            {"mediaPlaybackRequiresUserAction", [&] { w.get(view, "mediaPlaybackRequiresUserAction"); }, "ArgumentError #2004"},
            {"mediaPlaybackRequiresUserAction = false", [&] { w.set(view, "mediaPlaybackRequiresUserAction", kFalseAtom); }, "ArgumentError #2004"},
            {"dispose", [&] { w.call(view, "dispose"); }, "ArgumentError #2004"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(w.raised(c.run), c.raised) << c.what;
    });
}

TEST(StageWebViewScript, OnlyTheRootPlayerMakesThem)
{
    PlayerFixture fixture;
    TestPlayer* root = fixture.makePlayer();
    TestPlayer* child = fixture.makePlayer(root);
    PlayerEntryGuard::enter(*child, [&] {
        DisplayWorld w(child);
        EXPECT_EQ(w.text(w.get(w.playerClass("zolvo.media.StageWebView")->atom(), "isSupported")), "false");
        EXPECT_EQ(w.raised([&] { w.make("zolvo.media.StageWebView"); }), "IllegalOperationError #3731");
    });
    PlayerEntryGuard::enter(*root, [&] {
        DisplayWorld w(root);
        EXPECT_EQ(w.raised([&] { w.make("zolvo.media.StageWebView"); }), "");
    });
    delete child;
    delete root;
}

// Nothing is rendered: the capture is opaque white over the whole bitmap,
// which must have exactly the viewport's size.
TEST(StageWebViewScript, TheCaptureIsOpaqueWhiteOfTheViewportsSize)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom view = w.make("zolvo.media.StageWebView");
        w.set(view, "viewPort", rectangle(w, 5, 5, 4, 3));
        struct Case {
            double width, height;
            bool transparent;
            const char* raised;
        };
        const Case cases[] = {
            {5, 3, false, "ArgumentError #2004"},
            {4, 2, false, "ArgumentError #2004"},
            {4, 3, false, ""},
            {4, 3, true, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
            Atom bitmap = w.make("zolvo.display.BitmapData",
                                 {w.num(c.width), w.num(c.height), c.transparent ? kTrueAtom : kFalseAtom, w.num(0x12345678)});
            EXPECT_EQ(w.raised([&] { w.call(view, "drawViewPortToBitmapData", {bitmap}); }), c.raised);
            const std::string corner = w.text(w.call(bitmap, "getPixel32", {w.num(c.width - 1), w.num(c.height - 1)}));
            const std::string origin = w.text(w.call(bitmap, "getPixel32", {w.num(0), w.num(0)}));
            if (*c.raised) {
                EXPECT_NE(origin, "4294967295") << "left as it was";
            } else {
                EXPECT_EQ(origin, "4294967295");
                EXPECT_EQ(corner, "4294967295");
            }
        }
    });
}

// The stage setter puts the impl on the stage; dispose leaves it there
// until the zero-delay timer fires, which removes it and drops the view.
TEST(StageWebViewScript, StageAttachmentAndTheDeferredTeardown)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    PlayerEntryGuard::enter(*player, [&] {
        DisplayWorld w(player);
        StageWorld s(w);
        Atom view = w.make("zolvo.media.StageWebView");
        Atom impl = viewObject(view)->impl()->atom();
        EXPECT_EQ(w.get(view, "stage"), kNullObjectAtom);
        const std::string childrenBefore = w.text(w.get(s.stage, "numChildren"));
        w.set(view, "stage", s.stage);
        EXPECT_EQ(w.get(view, "stage"), s.stage);
        EXPECT_EQ(w.get(impl, "parent"), s.stage);
        w.set(view, "stage", s.stage);
        EXPECT_EQ(w.text(w.get(s.stage, "numChildren")), std::to_string(std::stoi(childrenBefore) + 1))
            << "an unchanged stage adds nothing";
        w.set(view, "stage", kNullObjectAtom);
        EXPECT_EQ(w.get(impl, "parent"), kNullObjectAtom);
        w.set(view, "stage", s.stage);
        Atom holder = w.make("Sprite");
        w.call(s.stage, "addChild", {holder});
        w.call(holder, "addChild", {impl});
        EXPECT_EQ(w.get(view, "stage"), s.stage) << "moved by script, still on the stage";
        w.set(view, "stage", kNullObjectAtom);
        EXPECT_EQ(w.get(impl, "parent"), kNullObjectAtom) << "taken from where script put it";
        w.set(view, "stage", s.stage);

        w.call(view, "dispose");
        EXPECT_EQ(w.get(impl, "parent"), s.stage) << "the teardown waits for the timer";
        EXPECT_NE(viewObject(view)->platformView(), nullptr);
        EXPECT_EQ(w.raised([&] { w.call(view, "dispose"); }), "ArgumentError #2004");
        EXPECT_EQ(w.player->intervals()->count(), 1u) << "one teardown timer";
        fixture.setMs(100);
        w.player->intervals()->framePass();
        EXPECT_EQ(w.get(impl, "parent"), kNullObjectAtom);
        EXPECT_EQ(viewObject(view)->platformView(), nullptr);
        EXPECT_EQ(viewObject(view)->impl(), nullptr);
        EXPECT_EQ(w.raised([&] { w.get(view, "location"); }), "ArgumentError #2004");
        s.otherRealm.clear();
    });
    delete player;
}

// A tap inside the viewport of a view on the stage gives focusIn once; a
// tap outside then gives focusOut. Off the stage nothing is shown, so no
// tap is inside.
TEST(StageWebViewScript, TapsInsideAndOutsideTheViewportMoveTheFocus)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom view = w.make("zolvo.media.StageWebView");
        std::string heard;
        for (const char* type : {"focusIn", "focusOut"})
            w.call(view, "addEventListener", {w.str(type), w.listener([&](EventObject* e) {
                heard += w.text(w.get(e->atom(), "type")) + ":" + w.text(w.get(e->atom(), "direction")) + " ";
            })});
        auto* platform = static_cast<LoadingWebView*>(viewObject(view)->platformView());
        w.set(view, "viewPort", rectangle(w, 10, 10, 100, 100));
        platform->tap(50, 50);
        EXPECT_EQ(heard, "") << "off the stage";
        w.set(view, "stage", s.stage);
        struct Tap {
            double x, y;
            const char* heard;
        };
        const Tap taps[] = {
            {50, 50, "focusIn:none "}, {60, 60, ""}, {5, 50, "focusOut:none "}, {110, 50, ""}, {10, 10, "focusIn:none "},
        };
        for (const Tap& t : taps) {
            heard.clear();
            platform->tap(t.x, t.y);
            EXPECT_EQ(heard, t.heard) << t.x << "," << t.y;
        }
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
// leaving it for anything else is the view's loss (the loading-only view
// has no focus of its own to drop) and stays where it went.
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
