// The Stage's platform members as script code reads them over a real View:
// the full-screen size for each aspect ratio the Stage asked for, and the
// full-screen source rectangle's conversion.

#include "tests/player/display/script/stage/StageWorld.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;

TEST(StagePlatform, FullScreenSizeFollowsTheAspectRatioAskedFor)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // A 1024 x 768 device-pixel view at display scale 2.
        s.client->clientRect = {0, 1024, 0, 768};
        ASSERT_TRUE(w.list.scaleFactors().set(ScaleFactors::kContents, 2));
        EXPECT_EQ(w.number(s.stage, "fullScreenWidth"), 512) << "no aspect ratio asked for yet";
        EXPECT_EQ(w.number(s.stage, "fullScreenHeight"), 384);
        const struct {
            const char* aspect;
            double width, height;
        } cases[] = {{"portrait", 384, 512}, {"landscape", 512, 384}, {"any", 512, 384}, {"portrait", 384, 512}};
        for (const auto& c : cases) {
            w.call(s.stage, "setAspectRatio", {w.str(c.aspect)});
            EXPECT_EQ(w.number(s.stage, "fullScreenWidth"), c.width) << c.aspect;
            EXPECT_EQ(w.number(s.stage, "fullScreenHeight"), c.height) << c.aspect;
        }
        EXPECT_EQ(s.client->count("setAspectRatio"), 4u) << "the client is still told";
        EXPECT_EQ(w.raised([&] { w.call(s.stage, "setAspectRatio", {w.str("square")}); }), "ArgumentError #2004");
        EXPECT_EQ(w.number(s.stage, "fullScreenWidth"), 384) << "a refused name changes nothing";
        EXPECT_EQ(s.asOtherRealm([&] { w.get(s.stage, "fullScreenWidth"); }), "SecurityError #2070");
    }, 16);
}

TEST(StagePlatform, SourceRectangleEdgesOutsideTheIntRangeAreRefused)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const struct {
            double x, y, width, height;
            std::string error;
            std::string stored;   // x, y, width, height read back; "null" for none
        } cases[] = {
            {10, 20, 300, 200, "", "10 20 300 200"},
            // A negative side counts as 0: a rectangle of no width, not null.
            {10, 20, -30, 200, "", "10 20 0 200"},
            {10.5, 20.4, 100.4, 50, "", "10 20 101 50"},
            {nan, 0, 10, 10, "ArgumentError #1508", "null"},
            {2147483000, 0, 1000, 10, "ArgumentError #1508", "null"},
            {-3e9, 0, 10, 10, "ArgumentError #1508", "null"},
        };
        for (const auto& c : cases) {
            w.set(s.stage, "fullScreenSourceRect", qorex::kNullObjectAtom);
            Atom r = w.make("zolvo.geom.Rectangle", {w.num(c.x), w.num(c.y), w.num(c.width), w.num(c.height)});
            EXPECT_EQ(w.raised([&] { w.set(s.stage, "fullScreenSourceRect", r); }), c.error) << c.x << " " << c.width;
            Atom back = w.get(s.stage, "fullScreenSourceRect");
            const std::string stored = back == qorex::kNullObjectAtom
                ? "null"
                : w.text(w.get(back, "x")) + " " + w.text(w.get(back, "y")) + " " + w.text(w.get(back, "width")) + " " +
                      w.text(w.get(back, "height"));
            EXPECT_EQ(stored, c.stored) << c.x << " " << c.width;
        }
    }, 16);
}

} // namespace
} // namespace coreplayer::test
