// The device's screens as script code reads them: the stand-in device's
// rectangles at several scales and status bars, the screens a rectangle
// meets (in unscaled points, rounded ties to even), new objects per read,
// and the "screen" permission checked before anything is read, by the
// core's application services when the platform installed them.

#include "platform/device/DeviceProfile.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "tests/player/vm/AnsweringAppServices.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

platform::DeviceProfile device(float widthPoints, float heightPoints, float scale, float statusBar)
{
    platform::DeviceProfile profile = platform::DeviceProfile::standIn(false);
    profile.boundsWidth = widthPoints;
    profile.boundsHeight = heightPoints;
    profile.statusBarHeight = statusBar;
    profile.applyShellScale(scale);
    return profile;
}

TEST(Screen, TheDeviceGivesTheMainScreensRectangles)
{
    struct Case {
        platform::DeviceProfile profile;
        const char* bounds;
        const char* visibleBounds;
    };
    // The visible rectangle loses the status bar's height in pixels, not points: 736 * 3 = 2208
    // less 20 * 3 = 60 leaves 2148. Its y stays 0, so the bar shortens the rectangle without
    // shifting it, and a bar of 0 makes both rectangles equal. In the last row 320.3 * 1.5 is
    // about 480.45, which reads as 480.
    const std::vector<Case> cases = {
        {device(320, 480, 2, 20), "(x=0, y=0, w=640, h=960)", "(x=0, y=0, w=640, h=920)"},
        {device(320, 480, 1, 20), "(x=0, y=0, w=320, h=480)", "(x=0, y=0, w=320, h=460)"},
        {device(414, 736, 3, 20), "(x=0, y=0, w=1242, h=2208)", "(x=0, y=0, w=1242, h=2148)"},
        {device(320, 568, 2, 0), "(x=0, y=0, w=640, h=1136)", "(x=0, y=0, w=640, h=1136)"},
        // Fractional pixels go toward zero.
        {device(320.3f, 480, 1.5f, 0), "(x=0, y=0, w=480, h=720)", "(x=0, y=0, w=480, h=720)"},
    };
    for (const Case& c : cases) {
        DisplayWorld::run([&](DisplayWorld& w) {
            w.core.setDeviceProfile(c.profile);
            qorex::Atom screenClass = w.playerClass("zolvo.display.Screen")->atom();
            qorex::Atom main = w.get(screenClass, "mainScreen");
            EXPECT_EQ(w.text(w.get(main, "bounds")), c.bounds);
            EXPECT_EQ(w.text(w.get(main, "visibleBounds")), c.visibleBounds);
            EXPECT_EQ(w.text(w.get(main, "colorDepth")), "32");
            // The list holds one screen, and the one popped from it must show the same visible
            // rectangle as the one read through mainScreen.
            qorex::Atom screens = w.get(screenClass, "screens");
            EXPECT_EQ(w.text(w.get(screens, "length")), "1");
            EXPECT_EQ(w.text(w.get(w.call(screens, "pop"), "visibleBounds")), c.visibleBounds);
        });
    }
}

// A screen is listed when the overlap has an area, so sharing an edge or having no width finds
// none, while a partial overlap is enough: (310, 558, 50, 50) covers just the last 10 by 10 points
// of the 320 by 568 screen. Rounding comes before the comparison: unrounded, a rectangle from
// 319.5 to 320.5 would overlap by half a point, yet it finds none. The screen handed back still
// reports its bounds in pixels.
TEST(Screen, ScreensForARectangleInUnscaledPoints)
{
    // The stand-in phone: 320x568 points at scale 2 (640x1136 pixels); the
    // query is taken as points, so x 330 lies outside although 330 pixels
    // are on the screen.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(100, 100, 10, 10)).length", Kind::Returned, "1"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(100, 100, 10, 10)).pop().bounds", Kind::Returned, "(x=0, y=0, w=640, h=1136)"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(-50, -50, 1200, 900)).length", Kind::Returned, "1"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(310, 558, 50, 50)).length", Kind::Returned, "1"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(330, 0, 10, 10)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(320, 0, 10, 10)).length", Kind::Returned, "0"},     // touching the right edge
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(-10, 0, 10, 10)).length", Kind::Returned, "0"},     // touching the left edge
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(0, 568, 10, 10)).length", Kind::Returned, "0"},     // touching the bottom edge
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(319.5, 0, 1, 1)).length", Kind::Returned, "0"},     // 319.5 rounds to 320: touching
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(318.5, 0, 1, 1)).length", Kind::Returned, "1"},     // 318.5 rounds to 318
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(318, 0, 1.5, 1)).length", Kind::Returned, "1"},     // width 1.5 rounds to 2
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(10, 10, 0, 0)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(10, 10, 0.4, 5)).length", Kind::Returned, "0"},     // width rounds to 0
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(500, 500, -100, -100)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(0, 0, \"wide\", 10)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.display.Screen()", Kind::Raised, "ArgumentError #2012"},
    });
}

// Two comparisons are used: equality of atoms tells whether two reads gave the same object, while
// the script's equals compares the rectangles' numbers. Separate screens must differ by the first
// and agree by the second.
TEST(Screen, EachReadMakesNewScreensWithTheirOwnRectangles)
{
    DisplayWorld::run([](DisplayWorld& w) {
        qorex::Atom screenClass = w.playerClass("zolvo.display.Screen")->atom();
        qorex::Atom first = w.get(screenClass, "mainScreen");
        qorex::Atom second = w.get(screenClass, "mainScreen");
        EXPECT_NE(first, second);
        EXPECT_EQ(w.text(w.call(w.get(first, "bounds"), "equals", {w.get(second, "bounds")})), "true");
        EXPECT_NE(w.get(first, "bounds"), w.get(second, "bounds"));
        // One screen answers the same Rectangle on every read.
        qorex::Atom bounds = w.get(first, "bounds");
        EXPECT_EQ(w.get(first, "bounds"), bounds);
        EXPECT_EQ(w.get(first, "visibleBounds"), w.get(first, "visibleBounds"));
        // The list is a new object per read, so a script that pops from one list does not shorten
        // the next one.
        EXPECT_NE(w.get(screenClass, "screens"), w.get(screenClass, "screens"));
    });
}

// A size of 0 by 0 points means there is no main screen. mainScreen still answers an object, so a
// script reads null bounds and a depth of 0 from it instead of failing on a null screen, and the
// list is empty rather than holding that object.
TEST(Screen, WithoutAMainScreenTheScreenIsEmptyAndTheListToo)
{
    DisplayWorld::run([](DisplayWorld& w) {
        w.core.setDeviceProfile(device(0, 0, 2, 0));
        qorex::Atom screenClass = w.playerClass("zolvo.display.Screen")->atom();
        qorex::Atom main = w.get(screenClass, "mainScreen");
        EXPECT_EQ(w.text(w.get(main, "bounds")), "null");
        EXPECT_EQ(w.text(w.get(main, "colorDepth")), "0");
        EXPECT_EQ(w.text(w.get(w.get(screenClass, "screens"), "length")), "0");
    });
}

// screenClass() is the class Screen; get(object, name) reads a property;
// call1(object, name, a) calls a method with one argument.
const std::string kProgram = R"(
.method screenClass
.method get
    .param *
    .param *
)" + lateCallMethod(1) + R"(.method init
)" + classBody("screenClass", "zolvo.display", "Screen") + lateGetBody() + lateCallBody(1) + kPlainScriptInit + R"(    .trait method "screenClass" screenClass
    .trait method "get" get
    .trait method "call1" call1
)";

// Three movies are tried: a remote one, the same one in a child player, and an application one.
// Being a child changes nothing for remote content.
TEST(Screen, RemoteContentIsRefusedBeforeAnyRead)
{
    struct Case {
        const char* url;
        bool child;   // the movie of a child player
        bool refused;
    };
    for (const Case& c : {Case{"http://example.org/movie.qvx", false, true}, Case{"http://example.org/movie.qvx", true, true},
                          Case{"app:/lab.qvx", false, false}}) {
        PlayerFixture fixture;
        BoundPlayer::Options options;
        options.movieURL = c.url;
        if (c.child)
            options.parent = fixture.makePlayer();
        BoundPlayer bound(fixture, options);
        bound.enter([&] {
            // A failed ASSERT inside this lambda leaves just the lambda, so the loop still goes on
            // to the next URL.
            ASSERT_TRUE(bound.load(kProgram, true));
            auto text = [&](const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); };
            for (const char* member : {"mainScreen", "screens"}) {
                // raisedBy runs the read and hands back what was thrown, so a refusal becomes a
                // value to check. The read goes through the loaded program's own get, so it is
                // script code of this movie that asks.
                Thrown thrown = bound.raisedBy([&] { bound.call("get", {bound.call("screenClass"), text(member)}); });
                EXPECT_EQ(thrown.raised, c.refused) << c.url << " " << member;
                if (thrown.raised) {
                    // The message is the bare permission name, which marks the player's own rule;
                    // a refusal by installed services reads "platform: screen" in the next test.
                    EXPECT_EQ(bound.classAndMessageOf(thrown), std::make_pair(std::string("SecurityError"), std::string("screen")));
                }
            }
            // The refusal comes before the rectangle is looked at.
            Thrown thrown = bound.raisedBy([&] {
                bound.call("call1", {bound.call("screenClass"), text("getScreensForRectangle"), qorex::kNullObjectAtom});
            });
            // A null rectangle is wrong for every movie here, so the error's class tells which
            // check ran first: remote content stops at the permission, and application content
            // gets past it to the TypeError for null.
            EXPECT_EQ(bound.classAndMessageOf(thrown).first, c.refused ? "SecurityError" : "TypeError") << c.url;
        });
    }
}

// Each answer is the reverse of what the player's own rule gives for that URL: application content
// is refused and remote content is let in. The outcome can therefore match only if the services
// decided.
TEST(Screen, TheCoresApplicationServicesDecideWhenInstalled)
{
    struct Case {
        const char* url;
        bool allow;             // the services' one answer
        const char* sandbox;    // the domain they were asked about
    };
    for (const Case& c : {Case{"app:/lab.qvx", false, "application"}, Case{"http://example.org/movie.qvx", true, "remote"}}) {
        SCOPED_TRACE(c.url);
        PlayerFixture fixture;
        BoundPlayer::Options options;
        options.movieURL = c.url;
        BoundPlayer bound(fixture, options);
        bound.enter([&] {
            ASSERT_TRUE(bound.load(kProgram, true));
            auto services = std::make_unique<AnsweringAppServices>(c.allow);
            // The unique_ptr is moved into the core below, so this plain pointer is how the test
            // still reaches the recorded questions. It must be read only while the services are
            // installed, before setAppServices is called with null.
            const AnsweringAppServices* installed = services.get();
            setAppServices(*bound.core(), std::move(services));
            const qorex::Atom mainScreen = bound.core()->strings().newStringUTF8("mainScreen")->toAtom();
            Thrown thrown = bound.raisedBy([&] { bound.call("get", {bound.call("screenClass"), mainScreen}); });
            EXPECT_EQ(thrown.raised, !c.allow);
            if (thrown.raised) {
                EXPECT_EQ(bound.classAndMessageOf(thrown), std::make_pair(std::string("SecurityError"), std::string("platform: screen")));
            }
            // One property read asks once. The ASSERT also keeps the next line from indexing an
            // empty list.
            ASSERT_EQ(installed->asked.size(), 1u);
            EXPECT_EQ(installed->asked[0], std::make_pair(std::string("screen"), std::string(c.sandbox)));
            // Without services the player's own rule answers again.
            setAppServices(*bound.core(), nullptr);
            thrown = bound.raisedBy([&] { bound.call("get", {bound.call("screenClass"), mainScreen}); });
            // Because the cases are reversed, the expected outcome equals c.allow: the application
            // movie had false and is now let through, the remote one had true and is now refused.
            EXPECT_EQ(thrown.raised, c.allow) << "remote content is refused, application content is not";
        });
    }
}

} // namespace
} // namespace coreplayer::test
