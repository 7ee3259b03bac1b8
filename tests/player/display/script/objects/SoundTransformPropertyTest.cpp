// The soundTransform of SimpleButton and Sprite as script code sees it: the
// buttons' one transform of the player in whole percentages (truncated
// toward zero, saturated, NaN 0), a new SoundTransform on every read, and
// the refusals of null and of other classes. Sprites with timelines are
// run in a movie (tests/tools/qvxrun SoundTransformRunTest).

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/timeline/NodeTimeline.h"
#include "media/sound/script/SoundXform.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;

constexpr const char* kMembers[] = {"volume", "leftToLeft", "leftToRight", "rightToRight", "rightToLeft"};

// new SoundTransform() with volume, leftToLeft, leftToRight, rightToRight and
// rightToLeft set in that order.
Atom soundTransform(DisplayWorld& w, std::initializer_list<double> values)
{
    Atom t = w.make("zolvo.media.SoundTransform");
    const char* const* member = kMembers;
    for (double v : values)
        w.set(t, *member++, w.num(v));
    return t;
}

// The five Numbers of a SoundTransform, space-separated.
std::string mixOf(DisplayWorld& w, Atom transform)
{
    std::string out;
    for (const char* member : kMembers)
        out += (out.empty() ? "" : " ") + w.text(w.get(transform, member));
    return out;
}

std::string percentsOf(const media::SoundXform& x)
{
    return std::to_string(x.volume) + " " + std::to_string(x.leftToLeft) + " " + std::to_string(x.leftToRight) + " " +
           std::to_string(x.rightToRight) + " " + std::to_string(x.rightToLeft);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    std::initializer_list<double> set;
    const char* percents;
    const char* reads;
};
const Case kCases[] = {
    {{0.295, -0.005, kNaN, 0.999, 0.5}, "29 0 0 99 50", "0.29 0 0 0.99 0.5"},
    {{1e300, -1e300, 2.5, -0.255, 0}, "2147483647 -2147483648 250 -25 0", "21474836.47 -21474836.48 2.5 -0.25 0"},
    {{0.5, 1, 0, 1, 0}, "50 100 0 100 0", "0.5 1 0 1 0"},
};

TEST(SoundTransformProperty, ButtonsShareThePlayersTransform)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom button = w.make("SimpleButton");
        Atom other = w.make("SimpleButton");
        Atom sprite = w.make("Sprite");
        EXPECT_EQ(mixOf(w, w.get(button, "soundTransform")), "1 1 0 1 0");
        for (const Case& c : kCases) {
            w.set(button, "soundTransform", soundTransform(w, c.set));
            EXPECT_EQ(percentsOf(w.core.soundTransform()), c.percents);
            EXPECT_EQ(mixOf(w, w.get(other, "soundTransform")), c.reads);
        }
        w.set(button, "soundTransform", soundTransform(w, {0.999}));
        EXPECT_EQ(w.core.soundTransform().volume, 99);
        // A read is a copy: changing it leaves the player's alone.
        Atom read = w.get(button, "soundTransform");
        EXPECT_NE(read, w.get(button, "soundTransform"));
        w.set(read, "volume", w.num(0.1));
        EXPECT_EQ(w.core.soundTransform().volume, 99);
        // A sprite's transform is not the player's; one without a timeline
        // (this world makes none) keeps nothing.
        EXPECT_EQ(mixOf(w, w.get(sprite, "soundTransform")), "1 1 0 1 0");
        ASSERT_EQ(w.node(sprite)->timeline(), nullptr);
        w.set(sprite, "soundTransform", soundTransform(w, {0.5}));
        EXPECT_EQ(mixOf(w, w.get(sprite, "soundTransform")), "1 1 0 1 0");
        EXPECT_EQ(w.core.soundTransform().volume, 99);
    });
}

TEST(SoundTransformProperty, AButtonRefusesNullAndOtherClassesAndKeepsItsTransform)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom button = w.make("SimpleButton");
        w.set(button, "soundTransform", soundTransform(w, {0.25}));
        struct Refusal {
            Atom value;
            const char* error;
        };
        const Refusal refusals[] = {
            {kNullObjectAtom, "TypeError #2007"},
            {w.make("Sprite"), "TypeError #1034"},
            {w.make("Object"), "TypeError #1034"},
        };
        for (const Refusal& r : refusals)
            EXPECT_EQ(w.raised([&] { w.set(button, "soundTransform", r.value); }), r.error);
        EXPECT_EQ(percentsOf(w.core.soundTransform()), "25 100 0 100 0");
    });
}

} // namespace
} // namespace coreplayer::test
