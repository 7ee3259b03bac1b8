// A timeline that outlives its host: a clip script code keeps to the
// player's last collection dies after the session's timeline host, and must
// not reach for the host's seams then.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include "player/display/runner/ScriptThread.h"

#include <gtest/gtest.h>

#include <memory>

namespace coreplayer::test {
namespace {

// Counts what reaches it, and outlives the host it is given to.
class CountingSeams : public TimelineSeams {
public:
    void stopStreamSound(ScriptThread&) override { ++stops; }
    int stops = 0;
};

TEST(TimelineHost, ATimelineThatOutlivesItsHostNoLongerUsesItsSeams)
{
    TreeFixture tree;
    CountingSeams seams;
    auto host = std::make_unique<TimelineHost>(tree.player, &seams);
    auto timeline = std::make_unique<ScriptThread>(*host);
    ASSERT_EQ(&timeline->seams(), &seams);
    // A second timeline of another host is left alone.
    CountingSeams otherSeams;
    TimelineHost other(tree.player, &otherSeams);
    auto kept = std::make_unique<ScriptThread>(other);

    host.reset();
    EXPECT_NE(&timeline->seams(), &seams) << "the gone host's seams";
    timeline.reset();
    EXPECT_EQ(seams.stops, 0) << "nothing reached the seams after their host went";
    EXPECT_EQ(&kept->seams(), &otherSeams);
    kept.reset();
    EXPECT_EQ(otherSeams.stops, 1) << "a timeline whose host lives stops its stream sound through it";
}

// Two fixtures alive at once share the process heap: the one made second
// must leave it to the first (fixtures go in the reverse order of their
// making, as collector entries must).
TEST(TimelineHost, TwoPlayersWithMoviesAliveAtOnceBothGo)
{
    qvx::QvxWriter w(8, { 0, 4000, 0, 3000 }, 12 << 8);
    w.defineShape(1, 1, square());
    w.placeObject(placeAt(1, 1)).showFrame().end();
    RunnerFixture first;
    ScriptPlayer* shown = first.load(w);
    ASSERT_TRUE(shown);
    shown->advanceFrame();
    {
        RunnerFixture second;
        ScriptPlayer* movie = second.load(w);
        ASSERT_TRUE(movie);
        movie->advanceFrame();
    }
    // The first player's tree is still whole.
    ASSERT_TRUE(first.tree.root());
    EXPECT_EQ(first.tree.root()->firstChild(), shown->displayNode());
    ASSERT_TRUE(shown->displayNode());
    EXPECT_TRUE(shown->displayNode()->firstChild());
    shown->advanceFrame();
}

} // namespace
} // namespace coreplayer::test
