// The device's one screen: its bounds from the device profile, the screens
// a rectangle overlaps, and the one main screen object per class object.

#include "tests/player/display/objects/DisplayWorld.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(Screen, BoundsAndOverlappedScreens)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.display.Screen.mainScreen.bounds", Kind::Returned, "(x=0, y=0, w=640, h=1136)"},
        {"zolvo.display.Screen.mainScreen.visibleBounds", Kind::Returned, "(x=0, y=0, w=640, h=1136)"},
        {"zolvo.display.Screen.mainScreen.colorDepth", Kind::Returned, "24"},
        {"zolvo.display.Screen.screens.length", Kind::Returned, "1"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(100, 100, 10, 10)).length", Kind::Returned, "1"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(639, 1135, 50, 50)).length", Kind::Returned, "1"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(-50, -50, 1200, 900)).length", Kind::Returned, "1"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(640, 0, 10, 10)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(-10, -10, 10, 10)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(10, 10, 0, 0)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(500, 500, -100, -100)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(new zolvo.geom.Rectangle(0, 0, \"wide\", 10)).length", Kind::Returned, "0"},
        {"zolvo.display.Screen.getScreensForRectangle(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.display.Screen()", Kind::Raised, "ArgumentError #2012"},
    });
}

TEST(Screen, OneMainScreenPerClassObject)
{
    DisplayWorld::run([](DisplayWorld& w) {
        qorex::Atom screenClass = w.playerClass("zolvo.display.Screen")->atom();
        qorex::Atom main = w.get(screenClass, "mainScreen");
        EXPECT_EQ(w.get(screenClass, "mainScreen"), main);
        qorex::Atom screens = w.get(screenClass, "screens");
        EXPECT_NE(w.get(screenClass, "screens"), screens) << "a new Array on every read";
        EXPECT_EQ(w.call(screens, "pop"), main);
        qorex::Atom bounds = w.get(main, "bounds");
        EXPECT_NE(w.get(main, "bounds"), bounds) << "a new Rectangle on every read";
        w.set(bounds, "width", w.num(5));
        EXPECT_EQ(w.text(w.get(w.get(main, "bounds"), "width")), "640");
    });
}

} // namespace
} // namespace coreplayer::test
