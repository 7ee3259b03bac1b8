// The Stage as script code sees it: its settings read back as stored, the
// members it refuses, the owner check against code of another movie realm,
// the stage size after a view resize, full screen through the client, and
// the constant classes.

#include "player/display/context/SoftwareDisplayContext.h"
#include "player/core/clock/FramePacing.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "player/events/view/ViewResize.h"
#include "tests/player/display/script/stage/StageWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// The rows run in order on one Stage, so some depend on the one before: the unknown quality
// "nonsense" reads "LOW" only because "autolow" was stored just ahead of it. Frame rates are held
// between 0.01 and 1000, so 0 and -3 both read 0.01 and 5000 reads 1000. Alignment letters come
// back upper case with the vertical one first, and characters that are no alignment letter are
// skipped, so "x-l.t?" becomes "TL".
TEST(StageScript, SettingsReadBackAsTheStageStoresThem)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        const struct {
            const char* property;
            Atom value;
            // The text form of what the getter returns, so that numbers, booleans and strings
            // share one table. The colour gains an opaque alpha byte on the way: 0x123456 reads
            // back as 0xff123456, in decimal 4279383126.
            std::string expected;
        } cases[] = {
            {"frameRate", w.num(0), "0.01"},
            {"frameRate", w.num(-3), "0.01"},
            {"frameRate", w.num(5000), "1000"},
            {"frameRate", w.num(24), "24"},
            {"quality", w.str("best"), "BEST"},
            {"quality", w.str("16x16linear"), "16X16"},
            {"quality", w.str("autolow"), "LOW"},
            {"quality", w.str("nonsense"), "LOW"},
            {"align", w.str("tl"), "TL"},
            {"align", w.str("RB"), "BR"},
            {"align", w.str("x-l.t?"), "TL"},
            {"align", w.str(""), ""},
            {"scaleMode", w.str("noBorder"), "noBorder"},
            {"scaleMode", w.str("noScale"), "noScale"},
            {"color", w.num(0x123456), std::to_string(0xff123456u)},
            {"stageFocusRect", qorex::kFalseAtom, "false"},
            {"showDefaultContextMenu", qorex::kFalseAtom, "false"},
        };
        // Each value is written and read back before the next row, because rows for the same
        // property overwrite one another. The names read back for quality are shorter than those
        // accepted: "16x16linear" gives "16X16", and "autolow" gives "LOW".
        for (const auto& c : cases) {
            w.set(s.stage, c.property, c.value);
            EXPECT_EQ(w.text(w.get(s.stage, c.property)), c.expected) << c.property << " = " << w.text(c.value);
        }
        // The setter also reaches the player's root movie. 24 is the value of the last frameRate
        // row, so a row added after it has to change this number too.
        EXPECT_EQ(w.player->rootMovie().frameRate, 24);
        EXPECT_EQ(w.text(w.get(s.stage, "colorCorrection")), "null");
        EXPECT_EQ(w.text(w.get(s.stage, "colorCorrectionSupport")), "notSupported");
        EXPECT_EQ(w.get(s.stage, "nativeWindow"), qorex::kNullObjectAtom);
        EXPECT_EQ(w.text(w.get(s.stage, "displayState")), "normal");
        // The rectangle's width is compared with that of a newly made Rectangle, so the test asks
        // for the default width without spelling it out.
        EXPECT_EQ(w.get(w.get(s.stage, "softKeyboardRect"), "width"), w.get(w.make("zolvo.geom.Rectangle"), "width"));
        EXPECT_EQ(w.get(w.get(w.stage, "stage"), "frameRate"), w.get(s.stage, "frameRate")) << "a display object's stage is the Stage";
    });
}

// A string handed to a script must not change when the alignment does. The test holds two results
// across later writes and reads, which would fail if the getter returned a view of a buffer that
// the next read fills again.
TEST(StageScript, AnAlignmentReadKeepsItsLettersAfterLaterReads)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        w.set(s.stage, "align", w.str("TL"));
        Atom first = w.keep(w.get(s.stage, "align"));
        w.set(s.stage, "align", w.str("BR"));
        Atom second = w.keep(w.get(s.stage, "align"));
        // The third value is read once more before the kept strings are checked, so that both of
        // them have a later read behind them.
        w.set(s.stage, "align", w.str(""));
        EXPECT_EQ(w.text(w.get(s.stage, "align")), "");
        EXPECT_EQ(w.text(first), "TL");
        EXPECT_EQ(w.text(second), "BR");
        // Atoms are compared here, not text: two reads with no write between them have to give the
        // identical string value.
        EXPECT_EQ(w.get(s.stage, "align"), w.get(s.stage, "align"));
    });
}

// One quality name is split into a level from 0 to 4 and three separate flags, held in two places:
// the level and the adaptive flag in the frame pacing, best and linear in the stage state. Names
// match without regard to case. "autohigh" and "best" share level 2 and differ only in their
// flags.
TEST(StageScript, QualityNamesSetTheLevelAndTheAutoBestAndLinearFlags)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        const struct {
            const char* name;
            int level;
            bool adaptive, best, linear;
        } cases[] = {
            {"low", 0, false, false, false},
            {"AutoMedium", 1, true, false, false},
            {"autohigh", 2, true, false, false},
            {"best", 2, false, true, false},
            {"8x8", 3, false, true, false},
            {"16X16LINEAR", 4, false, true, true},
            // An unknown name keeps every flag.
            {"16x16linea", 4, false, true, true},
            {"8x8linear", 3, false, true, true},
            {"medium", 1, false, false, false},
        };
        // No state is reset between rows, which is what gives the sequence its meaning. "best"
        // after "autohigh" shows the adaptive flag being cleared, "16x16linea" finds level 4 with
        // best and linear still set from the row above, and "medium" at the end shows both of
        // those cleared again.
        for (const auto& c : cases) {
            w.set(s.stage, "quality", w.str(c.name));
            EXPECT_EQ(w.player->framePacing().renderQuality(), c.level) << c.name;
            EXPECT_EQ(w.player->framePacing().adaptiveQuality(), c.adaptive) << c.name;
            EXPECT_EQ(w.player->stageState().bestQuality, c.best) << c.name;
            EXPECT_EQ(w.player->stageState().linearQuality, c.linear) << c.name;
        }
    });
}

// Reads of the client rectangle stand in for layouts: a layout has to ask the client for the
// view's size, so no recorded getClientRect call means that nothing was laid out again.
TEST(StageScript, AnAlignmentChangeRelaysOutOnlyWhenTheBitsChange)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // The mode is set before the recording starts, so that setting "noScale" again further
        // down is a write of the value already held. The calls are then cleared to keep this first
        // change out of the count.
        w.set(s.stage, "scaleMode", w.str("noScale"));
        s.client->calls.clear();
        w.set(s.stage, "align", w.str("T"));
        EXPECT_GT(s.client->count("getClientRect"), 0u) << "the layout reads the view";
        s.client->calls.clear();
        // "t" parses to the same bits as "T", so the comparison that decides on a layout is made
        // on the parsed alignment and not on the string.
        w.set(s.stage, "align", w.str("t"));
        w.set(s.stage, "scaleMode", w.str("noScale"));
        EXPECT_EQ(s.client->count("getClientRect"), 0u);
    });
}

// The kind of error depends on the member. Sprite members that the Stage does not support raise
// 2071, null for a string setting raises 2007, and an unknown name raises 2008 from a setter but
// 2004 from a method. Quality is the exception among the setters: null raises, while an unknown
// name is passed over without an error, as the read-back test shows.
TEST(StageScript, RefusedMembersAndBadArgumentsRaise)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // Made once, outside the table, because the assignFocus row, the addChild row and the
        // accepted assignFocus call after the loop all use it.
        Atom sprite = w.make("Sprite");
        const struct {
            const char* what;
            std::function<void()> f;
            std::string error;
        } cases[] = {
            {"x", [&] { w.set(s.stage, "x", w.num(1)); }, "IllegalOperationError #2071"},
            {"name", [&] { w.set(s.stage, "name", w.str("s")); }, "IllegalOperationError #2071"},
            {"contextMenu", [&] { w.set(s.stage, "contextMenu", qorex::kNullObjectAtom); }, "IllegalOperationError #2071"},
            {"filters", [&] { w.set(s.stage, "filters", qorex::kNullObjectAtom); }, "IllegalOperationError #2071"},
            {"textSnapshot", [&] { w.get(s.stage, "textSnapshot"); }, "IllegalOperationError #2071"},
            {"scaleMode bad", [&] { w.set(s.stage, "scaleMode", w.str("fit")); }, "ArgumentError #2008"},
            {"scaleMode null", [&] { w.set(s.stage, "scaleMode", qorex::kNullObjectAtom); }, "TypeError #2007"},
            {"align null", [&] { w.set(s.stage, "align", qorex::kNullObjectAtom); }, "TypeError #2007"},
            {"quality null", [&] { w.set(s.stage, "quality", qorex::kNullObjectAtom); }, "TypeError #2007"},
            {"displayState bad", [&] { w.set(s.stage, "displayState", w.str("full")); }, "ArgumentError #2008"},
            {"assignFocus", [&] { w.call(s.stage, "assignFocus", {sprite, w.str("left")}); }, "ArgumentError #2004"},
            {"setOrientation", [&] { w.call(s.stage, "setOrientation", {w.str("unknown")}); }, "ArgumentError #2004"},
            {"setAspectRatio", [&] { w.call(s.stage, "setAspectRatio", {w.str("square")}); }, "ArgumentError #2004"},
            {"mouseLock", [&] { w.set(s.stage, "mouseLock", qorex::kTrueAtom); }, "Error #3708"},
            {"addChild(stage)", [&] { w.call(sprite, "addChild", {s.stage}); }, "ArgumentError #3783"},
            {"removeChildAt", [&] { w.call(s.stage, "removeChildAt", {w.num(5)}); }, "RangeError #2006"},
            {"new Stage", [&] { w.make("Stage"); }, "ArgumentError #2012"},
        };
        // The helper returns the error's class and number as text, and an empty string when the
        // call raises nothing, which is how the accepted calls below are checked.
        for (const auto& c : cases)
            EXPECT_EQ(w.raised(c.f), c.error) << c.what;
        EXPECT_EQ(w.raised([&] { w.call(s.stage, "setAspectRatio", {w.str("any")}); }), "");
        EXPECT_EQ(w.raised([&] { w.call(s.stage, "assignFocus", {sprite, w.str("none")}); }), "");
        // One call, from the accepted "any". The refused "square" in the table must have been
        // stopped before the client was told.
        EXPECT_EQ(s.client->count("setAspectRatio"), 1u);
    });
}

// Three outcomes are told apart for a caller from another realm: most of the guarded members raise
// 2070, removeChildAt raises 2047, and a few members stay open. The focus getter is open too but
// answers null, so the foreign caller learns nothing about the focused object.
TEST(StageScript, CodeOfAnotherRealmIsRefusedTheGuardedMembers)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom own = w.make("Sprite");
        w.call(s.stage, "addChild", {own});
        // A real focus is needed first. Without it the null that the other realm reads would say
        // nothing, since an unset focus could read the same.
        w.list.setFocus(w.node(own), DisplayList::kFocusByScript, 0);
        const struct {
            const char* what;
            std::function<void()> f;
            std::string error;
        } cases[] = {
            {"stageWidth", [&] { w.get(s.stage, "stageWidth"); }, "SecurityError #2070"},
            {"align", [&] { w.set(s.stage, "align", w.str("T")); }, "SecurityError #2070"},
            {"frameRate set", [&] { w.set(s.stage, "frameRate", w.num(5)); }, "SecurityError #2070"},
            {"addChildAt", [&] { w.call(s.stage, "addChildAt", {w.make("Sprite"), w.num(0)}); }, "SecurityError #2070"},
            {"addEventListener", [&] { w.call(s.stage, "addEventListener", {w.str("resize"), w.listener([](EventObject*) {})}); },
             "SecurityError #2070"},
            {"removeChildAt", [&] { w.call(s.stage, "removeChildAt", {w.num(0)}); }, "SecurityError #2047"},
            {"frameRate get", [&] { w.get(s.stage, "frameRate"); }, ""},
            {"color get", [&] { w.get(s.stage, "color"); }, ""},
            {"invalidate", [&] { w.call(s.stage, "invalidate"); }, ""},
            {"focus", [&] { EXPECT_EQ(w.get(s.stage, "focus"), qorex::kNullObjectAtom); }, ""},
        };
        // The same functions would work for the owner; only the realm of the running code differs.
        // The expectation inside the focus row is also evaluated while the other realm's code
        // counts as the caller.
        for (const auto& c : cases)
            EXPECT_EQ(s.asOtherRealm(c.f), c.error) << c.what;
        // The owner's code still reaches all of it.
        EXPECT_EQ(w.get(s.stage, "focus"), own);
        // The child that was there from the start plus the sprite added above. The count shows
        // that the refused addChildAt and removeChildAt left the child list untouched.
        EXPECT_EQ(w.number(s.stage, "numChildren"), 2);
    });
}

// The flag is looked at when the getter runs, not when focus is set. The sprite is focused first
// and flagged afterwards, so the getter changes to null while the list goes on holding the same
// node, and clearing the flag brings the sprite back without a new focus change.
TEST(StageScript, TheFocusGetterHidesThePlayersOwnSurfaceSprites)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom sprite = w.make("Sprite");
        w.call(s.stage, "addChild", {sprite});
        w.set(s.stage, "focus", sprite);
        ASSERT_EQ(w.get(s.stage, "focus"), sprite);
        DisplayObject* object = DisplayObject::ofNode(w.node(sprite));
        object->setFlag(DisplayObject::kPlayerOwnedSurface, true);
        EXPECT_EQ(w.get(s.stage, "focus"), qorex::kNullObjectAtom);
        EXPECT_EQ(w.list.announcedFocus(), w.node(sprite)) << "the focus itself stays";
        object->setFlag(DisplayObject::kPlayerOwnedSurface, false);
        EXPECT_EQ(w.get(s.stage, "focus"), sprite);
    });
}

// The listener records the size it can read during the event, so the log also checks that the new
// size is stored before "resize" goes out. The first view resize leaves the movie's 550 x 400 in
// place and logs nothing.
TEST(StageScript, StageSizeFollowsTheViewInNoScaleAndTheMovieInShowAll)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        std::vector<std::string> log;
        w.call(s.stage, "addEventListener", {w.str("resize"), w.listener([&](EventObject*) {
            log.push_back(w.text(w.get(s.stage, "stageWidth")) + "x" + w.text(w.get(s.stage, "stageHeight")));
        })});
        handleViewResize(w.list, 2);
        EXPECT_EQ(w.number(s.stage, "stageWidth"), 550);
        EXPECT_EQ(w.number(s.stage, "stageHeight"), 400);
        // Switching the mode is enough to change the stage size from 550 x 400 to the view's 800 x
        // 600. That change sends the first logged "resize", with no resize of the view involved.
        w.set(s.stage, "scaleMode", w.str("noScale"));
        EXPECT_EQ(w.number(s.stage, "stageWidth"), 800);
        EXPECT_EQ(w.number(s.stage, "stageHeight"), 600);
        s.client->clientRect = {0, 1024, 0, 768};
        handleViewResize(w.list, 2);
        // The repeated call finds 1024 x 768 already stored and must not add a third entry to the
        // log.
        handleViewResize(w.list, 2);
        EXPECT_EQ(log, (std::vector<std::string> {"800x600", "1024x768"})) << "one resize per real change";
    }, 10);
}

// Entering and leaving full screen each send one event, and the width logged with it must already
// be the new one: 1920 on the way in, 800 on the way out.
TEST(StageScript, FullScreenThroughTheClientSendsFullScreenEventsAndResizes)
{
    DisplayWorld::run([](DisplayWorld& w) {
        StageWorld s(w);
        s.client->screenRect = {0, 1920, 0, 1080};
        // In this mode the stage size follows the view. In showAll it would stay at the movie's
        // 550 in both states, and the widths below could not tell the screen from the window.
        w.set(s.stage, "scaleMode", w.str("noScale"));
        std::vector<std::string> log;
        w.call(s.stage, "addEventListener", {w.str("fullScreen"), w.listener([&](EventObject* e) {
            log.push_back(w.text(w.get(e->atom(), "fullScreen")) + " " + w.text(w.get(e->atom(), "interactive")) + " " +
                          w.text(w.get(s.stage, "stageWidth")));
        })});
        w.set(s.stage, "displayState", w.str("fullScreenInteractive"));
        EXPECT_EQ(w.text(w.get(s.stage, "displayState")), "fullScreenInteractive");
        EXPECT_EQ(w.number(s.stage, "stageWidth"), 1920);
        w.set(s.stage, "displayState", w.str("normal"));
        EXPECT_EQ(w.text(w.get(s.stage, "displayState")), "normal");
        EXPECT_EQ(w.number(s.stage, "stageWidth"), 800);
        EXPECT_EQ(log, (std::vector<std::string> {"true true 1920", "false false 800"}));
        // One call to enter and one to leave; reading displayState back does not reach
        // setFullScreen.
        EXPECT_EQ(s.client->count("setFullScreen"), 2u);
        s.otherRealm.clear();
    }, 10);
}

// The view's return value says whether a listener prevented the turn. Only "orientationChanging"
// is cancelable; "orientationChange" reports a turn already made.
TEST(StageScript, TurnsOfTheDeviceReachTheStageAsOrientationEvents)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        std::string log;
        bool prevent = false;
        Atom listener = w.listener([&](EventObject* e) {
            const Atom a = e->atom();
            log += w.text(w.get(a, "type")) + " " + w.text(w.get(a, "beforeOrientation")) + " " + w.text(w.get(a, "afterOrientation")) +
                   (w.get(a, "cancelable") == qorex::kTrueAtom ? " cancelable" : "") + "\n";
            // The entry is logged before the event is prevented, so the prevented turn appears
            // too. That is why the expected log has the same "orientationChanging" line twice.
            if (prevent)
                e->preventDefault();
        });
        for (const char* type : {"orientationChanging", "orientationChange"})
            w.call(s.stage, "addEventListener", {w.str(type), listener});
        EXPECT_FALSE(s.view.orientationChanging("default", "rotatedLeft"));
        prevent = true;
        EXPECT_TRUE(s.view.orientationChanging("default", "rotatedLeft")) << "prevented";
        prevent = false;
        EXPECT_FALSE(s.view.orientationChanged("default", "rotatedRight"));
        EXPECT_EQ(log,
                  "orientationChanging default rotatedLeft cancelable\n"
                  "orientationChanging default rotatedLeft cancelable\n"
                  "orientationChange default rotatedRight\n");
        // The device variant answers that it can turn; the client reports
        // the orientation it stays in.
        EXPECT_EQ(w.get(w.playerClass("zolvo.display.Stage")->atom(), "supportsOrientationChange"), qorex::kTrueAtom);
        EXPECT_EQ(w.text(w.get(s.stage, "orientation")), "default");
    });
}

// The caller is a movie with a web address, in a realm and toplevel of its own, and the Stage
// object is created for that toplevel. Asking for full screen raises 2152, while asking for
// "normal" is accepted.
TEST(StageScript, FullScreenIsRefusedToContentThatIsNotTheApplication)
{
    DisplayWorld::run([](DisplayWorld& w) {
        SecurityRealm realm(w.player->gc());
        ScriptMovie web(w.player->gc(), &realm, "http://web.example/m.qvx", 32);
        PlayerToplevel* top = w.core.toplevelFor(web);
        qorex::MethodFrame code;
        // Puts the web movie's code context in force for the calls below, as if its script were
        // running. It is entered before the Stage is created and left again before the realm is
        // cleared.
        code.enter(&w.core, top->domainEnvironment()->asCodeContext());
        StageObject* stage = StageObject::create(w.core, *top, w.list);
        EXPECT_EQ(w.raised([&] { w.set(stage->atom(), "displayState", w.str("fullScreen")); }), "SecurityError #2152");
        EXPECT_EQ(w.raised([&] { w.set(stage->atom(), "displayState", w.str("normal")); }), "");
        code.exit(&w.core);
        realm.clear();
    });
}

// The administrator's full-screen-disable setting makes allowsFullScreen
// read false; it never applies to the application's own content, which
// still switches.
TEST(StageScript, TheAdministratorsSettingTurnsAllowsFullScreenOff)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        EXPECT_EQ(w.get(s.stage, "allowsFullScreen"), qorex::kTrueAtom);
        // The same Stage object answers differently straight away, so the getter consults the
        // setting on each read and keeps no copy from when the Stage was made.
        globalsOf(*w.player).settings().fullScreenDisable = true;
        EXPECT_EQ(w.get(s.stage, "allowsFullScreen"), qorex::kFalseAtom);
        EXPECT_EQ(w.raised([&] { w.set(s.stage, "displayState", w.str("fullScreen")); }), "");
        EXPECT_TRUE(s.client->fullScreen) << "application content";
        globalsOf(*w.player).settings().fullScreenDisable = false;
    });
}

TEST(StageScript, FullScreenSourceRectAppliesToOlderContentOnly)
{
    // Each version gets a world of its own, since the content version is fixed when the world is
    // started.
    for (int32_t version : {16, 32}) {
        DisplayWorld::run(
            [version](DisplayWorld& w) {
                StageWorld s(w);
                w.set(s.stage, "fullScreenSourceRect", w.make("zolvo.geom.Rectangle", {w.num(10.4), w.num(20), w.num(4000), w.num(-5)}));
                Atom r = w.get(s.stage, "fullScreenSourceRect");
                // For version 32 the setter raises nothing and the value is simply not kept, so
                // the getter answers null. For version 16 the rectangle is converted: x 10.4
                // becomes 10, the width 4000 is cut to 2880 and the height -5 counts as 0.
                if (version > 16) {
                    EXPECT_EQ(r, qorex::kNullObjectAtom);
                } else {
                    EXPECT_EQ(w.number(r, "x"), 10);
                    EXPECT_EQ(w.number(r, "width"), 2880) << "a side is limited to 2880";
                    EXPECT_EQ(w.number(r, "height"), 0);
                }
                w.set(s.stage, "fullScreenSourceRect", qorex::kNullObjectAtom);
                EXPECT_EQ(w.get(s.stage, "fullScreenSourceRect"), qorex::kNullObjectAtom);
                s.otherRealm.clear();
            },
            version);
    }
}

// The slanted side of the triangle is the line x + y = 300, which decides the shape column. (120,
// 120) sums to 240 and lies inside; (140, 150) sums to 290 and is just inside; (190, 190) sums to
// 380, so it is within the bounds but off the shape. (260, 150) is outside the bounds as well.
TEST(StageScript, HitTestPointWithTheShapeFlagFollowsTheShapesUnderTheStage)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // Lays the stage out for the view before anything is drawn, so that the render below works
        // with a current stage matrix.
        handleViewResize(w.list, 2);
        // A right triangle (100, 100), (200, 100), (100, 200): the far half of
        // its bounds is off the shape.
        Atom disc = w.make("Sprite");
        Atom g = w.get(disc, "graphics");
        w.call(g, "beginFill", {w.num(0xff0000)});
        w.call(g, "moveTo", {w.num(100), w.num(100)});
        w.call(g, "lineTo", {w.num(200), w.num(100)});
        w.call(g, "lineTo", {w.num(100), w.num(200)});
        w.call(g, "lineTo", {w.num(100), w.num(100)});
        w.call(s.stage, "addChild", {disc});
        // Hit tests use the edges of the last render.
        SoftwareDisplayContext context(nullptr, w.player->globals().pixelStoreLock(), 800, 600);
        SoftwareListDrawing drawing(w.list, *w.player);
        // The target has to be in place before the render, and the render has to come after the
        // sprite is added, because the shape tests rely on the edges which that render leaves
        // behind.
        w.list.setRenderTarget(&context);
        w.list.render();
        const struct {
            double x, y;
            bool bounds, shape;
        } cases[] = {
            {120, 120, true, true},
            {190, 190, true, false},
            {140, 150, true, true},
            {260, 150, false, false},
        };
        for (const auto& c : cases) {
            // Without the third argument only the bounding box counts, so (190, 190) is a hit here
            // and a miss in the next check, which passes true for the shape.
            EXPECT_EQ(w.call(disc, "hitTestPoint", {w.num(c.x), w.num(c.y)}), c.bounds ? qorex::kTrueAtom : qorex::kFalseAtom) << c.x << "," << c.y;
            EXPECT_EQ(w.call(disc, "hitTestPoint", {w.num(c.x), w.num(c.y), qorex::kTrueAtom}), c.shape ? qorex::kTrueAtom : qorex::kFalseAtom)
                << c.x << "," << c.y;
            EXPECT_EQ(w.call(s.stage, "hitTestPoint", {w.num(c.x), w.num(c.y), qorex::kTrueAtom}), c.shape ? qorex::kTrueAtom : qorex::kFalseAtom)
                << "the Stage at " << c.x << "," << c.y;
            // The list holds the sprite alone where its shape is hit: the length is 1, so the
            // Stage does not count itself among the objects under the point.
            Atom under = w.call(s.stage, "getObjectsUnderPoint", {w.make("zolvo.geom.Point", {w.num(c.x), w.num(c.y)})});
            EXPECT_EQ(w.number(under, "length"), c.shape ? 1 : 0) << "objects under " << c.x << "," << c.y;
        }
        // The context is a local of this function while the list belongs to the world and lives
        // on, so the list must let go of the pointer before the context is destroyed.
        w.list.setRenderTarget(nullptr);
    });
}

// These strings are what scripts pass to the setters and compare with, so the exact spelling and
// case matter. They need not match what a getter returns: HIGH_8X8 is "8x8", while the quality
// getter answers in capitals.
TEST(StageScript, ConstantClassesHoldTheirNames)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const struct {
            const char* cls;
            const char* name;
            const char* value;
        } cases[] = {
            {"StageAlign", "TOP_LEFT", "TL"}, {"StageAlign", "BOTTOM_RIGHT", "BR"}, {"StageScaleMode", "NO_BORDER", "noBorder"},
            {"StageQuality", "HIGH_8X8", "8x8"}, {"StageQuality", "HIGH_16X16_LINEAR", "16x16linear"},
            {"StageDisplayState", "FULL_SCREEN_INTERACTIVE", "fullScreenInteractive"}, {"StageOrientation", "ROTATED_LEFT", "rotatedLeft"},
            {"StageOrientation", "UNKNOWN", "unknown"}, {"StageAspectRatio", "ANY", "any"}, {"FocusDirection", "BOTTOM", "bottom"},
            {"ColorCorrection", "OFF", "off"}, {"ColorCorrectionSupport", "DEFAULT_ON", "defaultOn"}, {"NativeWindowResize", "NONE", ""},
            {"NativeWindowResize", "TOP_RIGHT", "TR"}, {"NativeWindowRenderMode", "DIRECT", "direct"},
            {"NativeWindowType", "LIGHTWEIGHT", "lightweight"}, {"NativeWindowSystemChrome", "ALTERNATE", "alternate"},
            {"NativeWindowDisplayState", "MINIMIZED", "minimized"},
        };
        // The constants are read from the class object itself, without making an instance.
        for (const auto& c : cases) {
            qorex::ClassClosure* cls = w.playerClass((std::string("zolvo.display.") + c.cls).c_str());
            EXPECT_EQ(w.text(w.get(cls->atom(), c.name)), c.value) << c.cls << "." << c.name;
        }
        // A newly made options object already has its defaults: the standard chrome, the three
        // window abilities switched on, and no transparency.
        Atom options = w.make("NativeWindowInitOptions");
        EXPECT_EQ(w.text(w.get(options, "systemChrome")), "standard");
        for (const char* p : {"resizable", "maximizable", "minimizable"})
            EXPECT_EQ(w.get(options, p), qorex::kTrueAtom) << p;
        EXPECT_EQ(w.get(options, "transparent"), qorex::kFalseAtom);
    });
}

} // namespace
} // namespace coreplayer::test
