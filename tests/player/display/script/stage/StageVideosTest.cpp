// The Stage's stageVideos: one StageVideo per plane the window offers (one
// software plane here), the same objects on every read, a vector refreshed
// when script code has changed it, and the owner check.

#include "tests/player/display/script/stage/StageWorld.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

TEST(StageVideos, TheWindowOffersOneStageVideoThatScriptCodeCannotMake)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom videos = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(videos, "length"), 1);
        Atom first = w.get(videos, "0");
        qorex::ClassClosure* stageVideo = w.playerClass("zolvo.media.StageVideo");
        ASSERT_NE(stageVideo, nullptr);
        EXPECT_TRUE(stageVideo->isType(first));
        EXPECT_TRUE(w.playerClass("zolvo.events.EventDispatcher")->isType(first));
        EXPECT_EQ(w.get(s.stage, "stageVideos"), videos) << "an unchanged vector is answered again";

        w.set(videos, "0", qorex::kNullObjectAtom);
        EXPECT_EQ(w.get(w.get(s.stage, "stageVideos"), "0"), first) << "elements are set again on each read";
        w.set(videos, "fixed", qorex::kFalseAtom);
        w.set(videos, "length", w.num(3));
        Atom fresh = w.get(s.stage, "stageVideos");
        EXPECT_NE(fresh, videos) << "another length: a new vector";
        EXPECT_EQ(w.number(fresh, "length"), 1);
        EXPECT_EQ(w.get(fresh, "0"), first);

        EXPECT_EQ(w.raised([&] { w.make("zolvo.media.StageVideo"); }), "ArgumentError #2012");
        EXPECT_EQ(s.asOtherRealm([&] { w.get(s.stage, "stageVideos"); }), "SecurityError #2070");
    });
}

} // namespace
} // namespace coreplayer::test
