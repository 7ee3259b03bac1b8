// The liquid's waves and the effect clips it makes, on the lab's scene
// movie (a 640 × 1136 stage with the lab's artwork bound to its classes)
// played frame by frame on the manual clock: every clip runs from the
// player's own enter-frame broadcast. A vessel is laid out as the scene
// driver lays it out, with the two stage layers of the effects. Public
// operations are called by their script names; the liquid's private ones
// through their compiled bodies.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/ids/AirBubbleIds.h"
#include "scriptblocks/lab/ids/ArrowInIds.h"
#include "scriptblocks/lab/ids/BackgroundIds.h"
#include "scriptblocks/lab/ids/BevelIds.h"
#include "scriptblocks/lab/ids/BlenderBladeIds.h"
#include "scriptblocks/lab/ids/BlenderLightIds.h"
#include "scriptblocks/lab/ids/BubbleIds.h"
#include "scriptblocks/lab/ids/BurnerLightIds.h"
#include "scriptblocks/lab/ids/BurnerLineIds.h"
#include "scriptblocks/lab/ids/CapLightIds.h"
#include "scriptblocks/lab/ids/ContentMaskIds.h"
#include "scriptblocks/lab/ids/CoolerLightIds.h"
#include "scriptblocks/lab/ids/CoolerLineIds.h"
#include "scriptblocks/lab/ids/EffectIds.h"
#include "scriptblocks/lab/ids/FilterLightIds.h"
#include "scriptblocks/lab/ids/GasReagentIds.h"
#include "scriptblocks/lab/ids/InfoIcon2Ids.h"
#include "scriptblocks/lab/ids/LeakIds.h"
#include "scriptblocks/lab/ids/LiquidBaseIds.h"
#include "scriptblocks/lab/ids/LiquidDropIds.h"
#include "scriptblocks/lab/ids/MaskerIds.h"
#include "scriptblocks/lab/ids/MenuIconIds.h"
#include "scriptblocks/lab/ids/MeterBarIds.h"
#include "scriptblocks/lab/ids/PourInIds.h"
#include "scriptblocks/lab/ids/RulerIds.h"
#include "scriptblocks/lab/ids/SectionSelectIds.h"
#include "scriptblocks/lab/ids/SeparatorImageIds.h"
#include "scriptblocks/lab/ids/SmokeIds.h"
#include "scriptblocks/lab/ids/SparkIds.h"
#include "scriptblocks/lab/ids/TutorialIconIds.h"
#include "scriptblocks/lab/ids/VortexIds.h"
#include "scriptblocks/lab/ids/ZivuruIconIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/support/LabScript.h"
#include "tests/vm/support/KeptAtoms.h"
#include "lab/shell/scene/SceneDriver.h"
#include "tools/labprobe/SceneRun.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

constexpr double kPi = std::numbers::pi;
constexpr double kW = 640;
constexpr double kH = 1136;
// The factor of a wave step in the expected values below: it scales both the change of the speed
// and the change of the height.
constexpr double kTW = 2.0 / 3;
// Each Scene writes this into the Math class's random state, so the random draws start from the
// same point whichever tests ran before.
constexpr uint32_t kSeed = 20261230;
// Positions are kept in twentieths of a pixel, colour multipliers in 256ths.
constexpr double kTwip = 0.05;
// The tolerance for a colour multiplier, one step of its stored precision.
constexpr double kStep = 1.0 / 256;

// What a test reaches the lab through, inside one entry of the player.
struct Lab {
    Env env;
    // Owned by the Scene, not by this object, so an atom kept in one run can still be read in the
    // next.
    qorex::test::KeptAtoms* kept;

    // A clip the test reads after it left the display list stays alive in
    // root memory (nothing else references an ended clip).
    Atom keep(Atom value) { return kept->keep(value); }

    qorex::ClassClosure* main() { return script::blockClass(env, ids::classes::main::names::self); }
    // Read from the class's static slot at each call, so the accessors follow whichever vessel the
    // current Scene laid out.
    OxmObject* liquid() { return qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainLiquid(main())); }
    Atom effectPlace() { return qorex::atomOrNull(ids::mainStaticSlots::get_EffectPlace(main())); }
    Atom effectPlaceUp() { return qorex::atomOrNull(ids::mainStaticSlots::get_EffectPlaceUp(main())); }
    Atom bubblePlace() { return qorex::atomOrNull(ids::LiquidSlots::get_BubblePlace(liquid())); }
    Atom dropPlace() { return qorex::atomOrNull(ids::LiquidSlots::get_DropPlace(liquid())); }
    Atom smokePlace() { return qorex::atomOrNull(ids::LiquidSlots::get_SmokePlace(liquid())); }
    Atom n(double v) { return qorex::script::toAtom(env, v); }
    Atom get(Atom object, const char* name) { return script::getNamed(env, object, name); }
    double number(Atom object, const char* name) { return qorex::script::toNumber(env, get(object, name)); }
    void set(Atom object, const char* name, Atom value) { script::setNamed(env, object, script::newText(env, name), value); }
    void setNumber(Atom object, const char* name, double value) { set(object, name, n(value)); }
    // Looks the method up by name on the object and calls it with that object as its this value,
    // which also works for methods with no compiled body at hand.
    Atom call(Atom object, const char* name, qorex::script::Args args = {})
    {
        return qorex::script::callFunction(env, get(object, name), object, args);
    }
    int children(Atom container) { return int(number(container, "numChildren")); }
    Atom child(Atom container, int index) { return call(container, "getChildAt", {n(index)}); }
    // A clip removed from its container has a null parent, which is not an object atom.
    bool onList(Atom clip) { return qorex::isObjectAtom(get(clip, "parent")); }
    // The null check does not end the test, because the fatal form cannot be used in a function
    // that returns a value. A missing code is reported here and the null is still returned.
    OxmObject* chem(const char* code)
    {
        OxmObject* c = ids::DatabaseBodies::static_GetChem(env, script::blockClass(env, ids::classes::Database::names::self), script::newText(env, code));
        EXPECT_NE(c, nullptr) << code;
        return c;
    }
    // new C() of the block's class 'name' (classes::C::names::self).
    Atom make(uint32_t name) { return qorex::script::construct(env, script::blockClass(env, name)->atom()); }
    // The bubbles alive: in the liquid's bubble layer and above the liquid.
    int liveBubbles() { return children(bubblePlace()) + children(effectPlaceUp()); }
    // Sets the sine, the cosine and the angle together, as they have to agree. The angle is kept
    // in radians: tilt(30) gives an xfact of 0.5 and an angle of about 0.524. These are static
    // slots and outlast the Scene, so a test that tilts sets the tilt back to 0.
    void tilt(double degrees)
    {
        qorex::ClassClosure* ameter = script::blockClass(env, ids::classes::Ameter::names::self);
        const double a = degrees * kPi / 180;
        ids::AmeterStaticSlots::set_xfact(ameter, std::sin(a));
        ids::AmeterStaticSlots::set_yfact(ameter, std::cos(a));
        ids::AmeterStaticSlots::set_angle(ameter, a);
    }
    void lid(bool locked) { set(ids::mainStaticSlots::get_MainCap(main()), "isLock", qorex::script::toAtom(env, locked)); }
    uint32_t bubbleTotal() { return ids::LiquidSlots::get_bubbleTotal(liquid()); }
    uint32_t smokeNumber() { return ids::LiquidSlots::get_smokeNumber(liquid()); }
    // The colour transform a clip shows.
    Atom colour(Atom clip) { return get(get(clip, "transform"), "colorTransform"); }
};

// The scene session of the process (one per process, see SceneSession),
// a driver laying out a fresh vessel, and the frames played so far.
class Scene {
public:
    // Parses the script text, takes the last vessel off the stage and lays out a new one. With
    // either environment variable missing it reports a failure and returns with m_session still
    // null.
    explicit Scene(const std::string& text = "")
    {
        const char* movie = std::getenv("LAB_SCENE_MOVIE");
        const char* content = std::getenv("LAB_CONTENT");
        if (!movie || !content) {
            ADD_FAILURE() << "LAB_SCENE_MOVIE and LAB_CONTENT name the scene movie and the catalogue";
            return;
        }
        // Both statics belong to the process. The session is never deleted and the frame number
        // keeps counting from one Scene to the next, so the player sees one unbroken run of
        // frames.
        static probe::SceneSession* shared = nullptr;
        static int played = 0;
        // Only the first Scene opens the session and plays its first frame; a later one finds the
        // movie already running.
        if (!shared) {
            shared = new probe::SceneSession(movie, content, 0);
            EXPECT_EQ(shared->error(), "");
            EXPECT_TRUE(shared->tick(played++));
        }
        m_session = shared;
        m_played = &played;
        std::string error;
        EXPECT_TRUE(scene::parseScene(text, m_script, error)) << error;
        m_driver = std::make_unique<scene::SceneDriver>(m_script);
        run([&](Lab& lab) {
            Env env = lab.env;
            // Has to come before setUp, so that draws made while the vessel is laid out repeat as
            // well.
            static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = kSeed;
            // The removal below goes from the highest index down, so no index still to be used
            // shifts. With four children, 3, 2 and 1 go and 0 stays.
            OxmObject* stage = m_session->stage();
            // The previous vessel leaves the stage; the movie's root (child 0) stays.
            for (int count = lab.children(stage->atom()); count > 1; --count)
                lab.call(stage->atom(), "removeChildAt", {lab.n(count - 1)});
            ids::SoundBotStaticSlots::set_sclib(script::blockClass(env, ids::classes::SoundBot::names::self), qorex::script::newObject(env));
            // Switched on again here because a test may have ended while it was off, and the slot
            // outlives that test.
            ids::mainStaticSlots::set_Running(lab.main(), true);
            m_driver->setUp(env, stage);
        });
    }

    // False when the constructor gave up for lack of the environment variables. run and frame go
    // through m_session, so a test asserts this first.
    bool ready() const { return m_session != nullptr; }

    // Enters the player once and hands the body a Lab for that entry. Whatever the body raised
    // comes back as text, and an empty text means nothing was raised.
    void run(const std::function<void(Lab&)>& body)
    {
        const std::string raised = m_session->run([&](Env env) {
            // Made on the first run because it needs the garbage collector, which is reached only
            // through an env.
            if (!m_kept)
                m_kept = std::make_unique<qorex::test::KeptAtoms>(env.toplevel()->gc());
            Lab lab {env, m_kept.get()};
            body(lab);
        });
        EXPECT_EQ(raised, "");
    }

    // One frame of the player: the script's steps and the burner, then the tick.
    void frame()
    {
        // Filled in by beforeFrame when a step fails, and shown with the failure.
        std::string stepError;
        run([&](Lab& lab) { EXPECT_TRUE(m_driver->beforeFrame(lab.env, m_frame, stepError)) << stepError; });
        // Two counts are at work: m_frame starts at 0 for each Scene and places the script's
        // steps, while the tick takes the frame number of the whole process.
        ++m_frame;
        // A failure here leaves only this function. A caller that loops over frames has to ask
        // HasFatalFailure to stop.
        ASSERT_TRUE(m_session->tick((*m_played)++));
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

private:
    probe::SceneSession* m_session = nullptr;
    // Points at the static count in the constructor, so it stays valid as long as the process.
    int* m_played = nullptr;
    scene::SceneScript m_script;
    // Declared after the script it is built from, so it is destroyed before it.
    std::unique_ptr<scene::SceneDriver> m_driver;
    std::unique_ptr<qorex::test::KeptAtoms> m_kept;
    int m_frame = 0;
};

// ---- The liquid's counters against the clips alive ----

TEST(LiquidEffects, BoilingKeepsTheLiveClipsWithinTheCapsAndTheCountersTrue)
{
    // Pours 50 of water and sets the burner to 400 at frame 0, then turns the burner off at frame
    // 600, where the second loop below takes over.
    Scene scene("0 pour H2O 50\n0 burner 400\n600 burner 0\n");
    ASSERT_TRUE(scene.ready());
    uint32_t mostBubbles = 0, mostSmokes = 0;
    double hottest = 0;
    // Compares the counters with the clips really in the layers, frame by frame, and records the
    // highest values. Its fatal assertions leave only the inner lambda, which is why both loops
    // below also test HasFatalFailure.
    auto check = [&](int f) {
        scene.run([&](Lab& lab) {
            // Bubbles live in the liquid's bubble layer and above it; smoke in its smoke layer.
            const int bubbles = lab.children(lab.bubblePlace()) + lab.children(lab.effectPlaceUp());
            const int smokes = lab.children(lab.smokePlace());
            ASSERT_EQ(int(lab.bubbleTotal()), bubbles) << "frame " << f;
            ASSERT_EQ(int(lab.smokeNumber()), smokes) << "frame " << f;
            ASSERT_LE(lab.bubbleTotal(), 200u);
            ASSERT_LE(lab.smokeNumber(), 80u);
            mostBubbles = std::max(mostBubbles, lab.bubbleTotal());
            mostSmokes = std::max(mostSmokes, lab.smokeNumber());
            hottest = std::max(hottest, ids::LiquidBodies::getAvgTemp(lab.env, lab.liquid()));
        });
    };
    for (int f = 0; f < 600 && !testing::Test::HasFatalFailure(); ++f) {
        scene.frame();
        check(f);
    }
    // These three make sure the run really boiled; without them a vessel that stayed cold would
    // satisfy the caps trivially.
    EXPECT_GT(hottest, 95);
    EXPECT_GT(mostBubbles, 20u);
    EXPECT_GT(mostSmokes, 5u);
    // Once the burner is off the liquid cools below boiling and the clips run out.
    bool empty = false;
    for (int f = 600; f < 6000 && !empty && !testing::Test::HasFatalFailure(); ++f) {
        scene.frame();
        check(f);
        // The temperature is part of the condition so that a chance frame without clips does not
        // end the loop while the liquid is still hot.
        scene.run([&](Lab& lab) { empty = lab.bubbleTotal() == 0 && lab.smokeNumber() == 0 && ids::LiquidBodies::getAvgTemp(lab.env, lab.liquid()) < 45; });
    }
    // Fails if the clips have not run out and the liquid has not cooled by frame 6000.
    EXPECT_TRUE(empty);
}

TEST(LiquidEffects, TheCapsRefuseBubblesAndSmokeButARefusedPassStillCounts)
{
    // The viscosity factor, the counter before the call and the requested scale, then the number
    // of new clips expected.
    struct Case {
        double visco;
        uint32_t total;
        double scale;
        uint32_t made;
    };
    // The passes come to visco × scale, rounded: 0.7 × 1 rounds to 1 and 0.7 × 10 is 7. From a
    // count of 199 the first of seven passes makes a bubble and brings the count to 200, and the
    // other six make none.
    const Case cases[] = {
        {0.7, 0, 1, 1},     // water at scale 1: one bubble
        {0.4, 0, 1, 0},     // Math.round(0.4) is 0
        {0.7, 0, 10, 7},
        {0, 0, 10, 0},      // frozen
        {0.7, 200, 10, 0},  // at the cap
        {0.7, 199, 10, 1},  // 199 is not above the cap; 200 is, for the six passes left
        // A request far past the cap (a hot piece's heat exchange asks for
        // |difference| / 10 bubbles) ends at the cap.
        {0.7, 0, 1e15, 200},
        {0.7, 200, 1e15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "visco " << c.visco << " total " << c.total << " scale " << c.scale);
        // A fresh vessel for each case, because the counter and the viscosity are overwritten by
        // hand below.
        Scene scene("0 pour H2O 100\n");
        ASSERT_TRUE(scene.ready());
        scene.frames(2);
        scene.run([&](Lab& lab) {
            // Only the growth of the layer is measured, so bubbles left from the pour do not
            // disturb the result.
            const int before = lab.children(lab.bubblePlace());
            ids::LiquidSlots::set_visco(lab.liquid(), c.visco);
            ids::LiquidSlots::set_bubbleTotal(lab.liquid(), c.total);
            ids::LiquidBodies::createBubble(lab.env, lab.liquid(), 0, 0, c.scale);
            EXPECT_EQ(uint32_t(lab.children(lab.bubblePlace()) - before), c.made);
            // The counter is compared with the value set by hand plus the new bubbles, not with
            // the layer, since the two no longer agree after the overwrite.
            EXPECT_EQ(lab.bubbleTotal(), c.total + c.made);
        });
    }
    // Above the liquid the same cap holds for both kinds together.
    Scene scene("0 pour H2O 100\n");
    scene.frames(2);
    scene.run([&](Lab& lab) {
        // Leaves room for two, so of the five bubbles asked for next only two appear and the count
        // stops at 200.
        ids::LiquidSlots::set_bubbleTotal(lab.liquid(), 198);
        lab.call(qorex::atomOrNull(lab.liquid()), "addBubble", {lab.n(320), lab.n(300), lab.n(5), qorex::kTrueAtom});
        EXPECT_EQ(lab.children(lab.effectPlaceUp()), 2);
        EXPECT_EQ(lab.bubbleTotal(), 200u);
        // At the cap a request of this size has to return without working through its passes one
        // by one.
        lab.call(qorex::atomOrNull(lab.liquid()), "addBubble", {lab.n(320), lab.n(300), lab.n(1e15), qorex::kTrueAtom});
        EXPECT_EQ(lab.children(lab.effectPlaceUp()), 2);
        // Smoke: none at 80, whatever the draw; one below.
        ids::LiquidSlots::set_smokeNumber(lab.liquid(), 80);
        ids::LiquidBodies::createSmoke(lab.env, lab.liquid(), 100, 0, 0);
        EXPECT_EQ(lab.children(lab.smokePlace()), 0);
        // One below the cap lets a single puff through, which brings the counter back to 80.
        ids::LiquidSlots::set_smokeNumber(lab.liquid(), 79);
        ids::LiquidBodies::createSmoke(lab.env, lab.liquid(), 100, 0, 0);
        EXPECT_EQ(lab.children(lab.smokePlace()), 1);
        EXPECT_EQ(lab.smokeNumber(), 80u);
        // Power 0 never passes the draw.
        ids::LiquidSlots::set_smokeNumber(lab.liquid(), 0);
        // With the counter at 0 the cap cannot be what refuses, so only the draw is tested. The
        // layer still holds the one puff from before.
        for (int i = 0; i < 100; ++i)
            ids::LiquidBodies::createSmoke(lab.env, lab.liquid(), 0, 0, 0);
        EXPECT_EQ(lab.children(lab.smokePlace()), 1);
    });
}

TEST(LiquidEffects, ADropOfTenIntoTheEmptyVesselRocksItAndMakesSevenBubbles)
{
    Scene scene;
    ASSERT_TRUE(scene.ready());
    scene.frames(1);
    scene.run([&](Lab& lab) {
        // The arguments are a point on the stage, a 0, the amount of 10 and the chemical.
        lab.call(qorex::atomOrNull(lab.liquid()), "addDropLiquid", {lab.n(320), lab.n(600), lab.n(0), lab.n(10), lab.chem("H2O")->atom()});
        // Read before a frame is played, because the next step of the springs clears it.
        const double kick = ids::LiquidSlots::get_waveAngle(lab.liquid());
        EXPECT_NE(kick, 0);
        // 15 degrees are about 0.26 radians, well under the one radian below which the springs
        // drop the angle.
        EXPECT_LE(std::fabs(kick), 15 * kPi / 180);
        EXPECT_EQ(lab.children(lab.bubblePlace()), 7);
        EXPECT_EQ(lab.bubbleTotal(), 7u);
        EXPECT_NEAR(ids::LiquidBodies::getTotalMass(lab.env, lab.liquid()), 10, 1e-9);
    });
    // The kick is below one radian: the next step of the springs clears it.
    scene.frames(1);
    scene.run([&](Lab& lab) { EXPECT_EQ(ids::LiquidSlots::get_waveAngle(lab.liquid()), 0); });
}

// ---- Waves ----

TEST(LiquidWaves, ASloshARippleAndTheBlenderSetTheSprings)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(3);
    scene.run([&](Lab& lab) {
        OxmObject* l = lab.liquid();
        // A force and the wave and speed it should give. For 20 the wave is 20 % of 640, 128,
        // times 0.7, so 89.6, and the speed is -89.6 × 0.1 = -8.96. A negative force turns both
        // signs round, as the third entry shows.
        struct Slosh {
            double force;
            double wave;
            double speed;
        };
        // wave = W(force) × visco; its speed −wave × |force ÷ 200|.
        for (const Slosh& s : {Slosh {20, 89.6, -8.96}, Slosh {40, 179.2, -35.84}, Slosh {-30, -134.4, 20.16}}) {
            SCOPED_TRACE(s.force);
            // Set by hand so the factor in the expected numbers is exactly 0.7.
            ids::LiquidSlots::set_visco(l, 0.7);
            ids::LiquidBodies::startWave(lab.env, l, s.force);
            EXPECT_NEAR(ids::LiquidSlots::get_wave(l), s.wave, 1e-9);
            EXPECT_NEAR(ids::LiquidSlots::get_waveSpeed(l), s.speed, 1e-9);
        }
        // A small slosh laps a silent drop just outside a side wall, 35 % of the time.
        const int before = lab.children(lab.dropPlace());
        // A drop's x is relative to its layer; adding the layer's own x gives the place on the
        // stage.
        const double layerX = lab.number(lab.dropPlace(), "x");
        for (int i = 0; i < 1000; ++i)
            ids::LiquidBodies::startWave(lab.env, l, 20);
        // At 35 % a thousand sloshes give about 350 drops with a standard deviation near 15, so
        // the limits lie some four deviations to either side.
        const int drops = lab.children(lab.dropPlace()) - before;
        EXPECT_GT(drops, 290);
        EXPECT_LT(drops, 410);
        for (int i = before; i < lab.children(lab.dropPlace()); ++i) {
            // The only two places allowed are 665.6 and -25.6, that is 4 % of the width beyond the
            // right and the left wall.
            const double x = lab.number(lab.child(lab.dropPlace(), i), "x") + layerX;
            EXPECT_TRUE(std::fabs(x - kW * 1.04) < 1e-9 || std::fabs(x + kW * 0.04) < 1e-9) << x;
        }
        // A frozen liquid neither sloshes nor drips.
        ids::LiquidSlots::set_visco(l, 0);
        // The flag and the zero viscosity are set together, and both are put back below before the
        // ripple is tried, or its wave would stay at 0.
        ids::LiquidSlots::set_isFrozen(l, true);
        const int frozenBefore = lab.children(lab.dropPlace());
        for (int i = 0; i < 200; ++i)
            ids::LiquidBodies::startWave(lab.env, l, 20);
        EXPECT_EQ(ids::LiquidSlots::get_wave(l), 0);
        EXPECT_EQ(lab.children(lab.dropPlace()), frozenBefore);
        lab.call(qorex::atomOrNull(l), "startBlendWave", {lab.n(300), lab.n(500), lab.n(1)});
        EXPECT_EQ(ids::LiquidSlots::get_wave(l), 0);
        ids::LiquidSlots::set_isFrozen(l, false);
        ids::LiquidSlots::set_visco(l, 0.7);
        // A ripple runs away from the side of the disturbance: size 10 gives 10 to 20 % of W × visco.
        ids::LiquidBodies::startSpread(lab.env, l, 100, 10);
        // A disturbance at 100 lies left of the middle and gives a negative wave. With a width of
        // 640 and a viscosity of 0.7 it falls between -89.6 and -44.8.
        EXPECT_LE(ids::LiquidSlots::get_wave(l), -kW * 0.1 * 0.7);
        EXPECT_GE(ids::LiquidSlots::get_wave(l), -kW * 0.2 * 0.7);
        ids::LiquidBodies::startSpread(lab.env, l, 500, 1000);   // taken as 50
        // A disturbance at 500, right of the middle, gives a positive wave. With the size limited
        // to 50 it lies between 224 and 448.
        EXPECT_GE(ids::LiquidSlots::get_wave(l), kW * 0.5 * 0.7);
        EXPECT_LE(ids::LiquidSlots::get_wave(l), kW * 1.0 * 0.7);
        EXPECT_NEAR(ids::LiquidSlots::get_waveSpeed(l), -ids::LiquidSlots::get_wave(l) * 0.7, 1e-9);
        // The blender: the fuller the vessel, the weaker; the swirl is H(3) × power.
        const double f = 1 - ids::LiquidSlots::get_realVolume(l) / ids::LiquidBodies::getCapVolume(lab.env, l);
        lab.call(qorex::atomOrNull(l), "startBlendWave", {lab.n(300), lab.n(500), lab.n(0.5)});
        EXPECT_NEAR(ids::LiquidSlots::get_wave(l), f * 300 * 0.2, 1e-9);
        EXPECT_NEAR(ids::LiquidSlots::get_waveSpeed(l), 0.25 * f, 1e-9);
        EXPECT_NEAR(ids::LiquidSlots::get_ct(l), kH * 0.03 * 0.5, 1e-9);
        // The amplitude's spring, one step: wave 100 at rest.
        ids::LiquidSlots::set_wave(l, 100);
        ids::LiquidSlots::set_waveSpeed(l, 0);
        ids::LiquidBodies::calcWave(lab.env, l);
        // Worked through, the pull is 640 × 0.7 × 0.5 × 100 / 640 = 35, times two thirds is 23.33,
        // and the damping of 0.9 leaves a speed of -21. The height then moves by two thirds of the
        // new speed, from 100 to 86.
        const double speed = -(kW * 0.7 * 0.5 * (100 / kW) * kTW) * 0.9;
        EXPECT_NEAR(ids::LiquidSlots::get_waveSpeed(l), speed, 1e-9);
        EXPECT_NEAR(ids::LiquidSlots::get_wave(l), 100 + speed * kTW, 1e-9);
        // Below 4 % of W and a speed below 4 the wave stops.
        ids::LiquidSlots::set_wave(l, 20);
        ids::LiquidSlots::set_waveSpeed(l, 3);
        ids::LiquidBodies::calcWave(lab.env, l);
        EXPECT_EQ(ids::LiquidSlots::get_wave(l), 0);
        EXPECT_EQ(ids::LiquidSlots::get_waveSpeed(l), 0);
    });
}

// ---- Drops ----

TEST(LiquidEffects, DropsStartNoDeeperThanTheSurfaceEllipseTakeTheLiquidsLookAndLeaveWhenPlayed)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(3);
    // Declared outside the runs because the clip is looked at again after it has left its layer;
    // keep is what holds it alive until then.
    Atom drop = qorex::kUndefinedAtom;
    scene.run([&](Lab& lab) {
        OxmObject* l = lab.liquid();
        const double layerY = lab.number(lab.dropPlace(), "y");
        // Asks for a point 300 below the layer's origin, far deeper than allowed, so the y checked
        // next has to be the limit of half the liquid's depth.
        ids::LiquidBodies::createDrop(lab.env, l, 320, layerY + 300, 4, 0, true);
        // A new drop is added on top, so the last child is the one just made.
        drop = lab.keep(lab.child(lab.dropPlace(), lab.children(lab.dropPlace()) - 1));
        EXPECT_NEAR(lab.number(drop, "y"), ids::LiquidSlots::get_depth(l) * 0.5, kTwip);
        EXPECT_NEAR(lab.number(drop, "x"), 320 - lab.number(lab.dropPlace(), "x"), kTwip);
        // Water is clear: a white drop at 0.3, or the liquid's colour at its opacity.
        const double opacity = ids::LiquidBodies::getBelowAlpha(lab.env, l);
        Atom look = lab.colour(drop);
        if (opacity == 0) {
            EXPECT_EQ(uint32_t(lab.number(look, "color")), 0xFFFFFFu);
            EXPECT_NEAR(lab.number(look, "alphaMultiplier"), 0.3, kStep);
        } else {
            EXPECT_EQ(uint32_t(lab.number(look, "color")), uint32_t(ids::LiquidSlots::get_color(l)));
            EXPECT_NEAR(lab.number(look, "alphaMultiplier"), opacity, kStep);
        }
        // A colourless liquid's drops are white at opacity 0.3 whatever colour is asked.
        script::setIndexed(lab.env, qorex::atomOrNull(ids::LiquidSlots::get_alphaArray(l)), 0u, lab.n(0));
        // Red is asked for explicitly, so white in the checks below shows that the missing opacity
        // wins over the requested colour.
        ids::LiquidBodies::createDrop(lab.env, l, 320, layerY, 4, 0xFF0000, true);
        Atom white = lab.colour(lab.child(lab.dropPlace(), lab.children(lab.dropPlace()) - 1));
        EXPECT_EQ(uint32_t(lab.number(white, "color")), 0xFFFFFFu);
        EXPECT_NEAR(lab.number(white, "alphaMultiplier"), 0.3, kStep);
        // Frozen, none.
        const int count = lab.children(lab.dropPlace());
        // The flag is cleared again three lines on, so the frames played below find an ordinary
        // liquid.
        ids::LiquidSlots::set_isFrozen(l, true);
        ids::LiquidBodies::createDrop(lab.env, l, 320, layerY, 4, 0, true);
        EXPECT_EQ(lab.children(lab.dropPlace()), count);
        ids::LiquidSlots::set_isFrozen(l, false);
    });
    // The drop plays its twelve frames and leaves its layer at the last.
    scene.frames(10);
    // The clip starts on its first frame, so after ten more it is still short of its twelfth and
    // in place.
    scene.run([&](Lab& lab) { EXPECT_TRUE(lab.onList(drop)); });
    scene.frames(2);
    scene.run([&](Lab& lab) {
        EXPECT_FALSE(lab.onList(drop));
        // Readable although the clip is off the list, and it shows that the clip left at its end
        // and not earlier.
        EXPECT_EQ(lab.number(drop, "currentFrame"), 12);
    });
}

TEST(LiquidEffects, TheIncomingStreamSplashesRestsOnFrameNineAndThenOnFrameOne)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(3);
    Atom stream = qorex::kUndefinedAtom;
    scene.run([&](Lab& lab) {
        // Kept because the same clip is read again in the later runs.
        stream = lab.keep(qorex::atomOrNull(ids::LiquidSlots::get_LiquidPourIn(lab.liquid())));
        lab.call(qorex::atomOrNull(lab.liquid()), "StartPourIn");
    });
    // Longer than the clip's sixteen frames, so a clip that did not rest would have run past its
    // end by now.
    scene.frames(20);
    scene.run([&](Lab& lab) {
        EXPECT_EQ(lab.number(stream, "currentFrame"), 9);
        // One frame in five makes a splash drop and bubbles (most of them still alive).
        EXPECT_GT(lab.children(lab.dropPlace()) + lab.bubbleTotal(), 0u);
        lab.call(qorex::atomOrNull(lab.liquid()), "StopPourIn");
    });
    scene.frames(20);
    scene.run([&](Lab& lab) {
        // Stopping does not cut the stream short at once; the clip plays on from its resting frame
        // and ends up on frame 1.
        EXPECT_EQ(lab.number(stream, "currentFrame"), 1);
        EXPECT_FALSE(ids::LiquidSlots::get_PourIning(lab.liquid()));
    });
}

// ---- The effect clips by themselves ----

TEST(EffectClips, AnAirBubbleRisesAlongTheTiltAndCountsItselfOffOnce)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(2);
    // Two bubbles are followed: rising, made by the liquid, and high, built by hand so that it has
    // to end at once.
    Atom rising = qorex::kUndefinedAtom, high = qorex::kUndefinedAtom;
    double startX = 0, lastY = 0;
    scene.run([&](Lab& lab) {
        lab.tilt(0);
        ids::LiquidSlots::set_bubbleTotal(lab.liquid(), 0);
        // The arguments are the point, the number of bubbles and a flag; with the flag true the
        // bubble goes into the layer above the liquid.
        lab.call(qorex::atomOrNull(lab.liquid()), "addBubble", {lab.n(320), lab.n(900), lab.n(1), qorex::kTrueAtom});
        ASSERT_EQ(lab.children(lab.effectPlaceUp()), 1);
        rising = lab.keep(lab.child(lab.effectPlaceUp(), 0));
        startX = lab.number(rising, "x");
        lastY = lab.number(rising, "y");
        // One whose vanishing height is below where it starts goes at its first frame.
        high = lab.keep(lab.make(ids::classes::AirBubble::names::self));
        // The place is set before init. The vanishing height is no less than -968, as checked
        // below, so a bubble at -2000 is already past it.
        lab.setNumber(high, "y", -2000);
        lab.call(high, "init");
        lab.call(lab.effectPlaceUp(), "addChild", {high});
        // The bubble made by hand did not go through addBubble and so was not counted. Setting 2
        // covers both.
        ids::LiquidSlots::set_bubbleTotal(lab.liquid(), 2);
        EXPECT_GE(lab.number(high, "yth"), -400 - kH * 0.5);
    });
    scene.frame();
    scene.run([&](Lab& lab) {
        EXPECT_FALSE(lab.onList(high));
        // One bubble left and the count fell from 2 to 1, so its end was counted exactly once.
        EXPECT_EQ(lab.bubbleTotal(), 1u);
    });
    // Starts at 1 because one frame has been played already.
    int moved = 1;
    bool straight = true;
    for (; moved < 400; ++moved) {
        bool alive = false;
        scene.run([&](Lab& lab) {
            alive = lab.onList(rising);
            if (!alive)
                return;
            EXPECT_EQ(int(lab.bubbleTotal()), lab.liveBubbles());
            const double y = lab.number(rising, "y");
            // With no tilt the height has to shrink from frame to frame while x stays put. The
            // result is gathered here and checked once after the loop.
            straight = straight && y < lastY && std::fabs(lab.number(rising, "x") - startX) < 1e-9;
            lastY = y;
        });
        if (!alive)
            break;
        scene.frame();
    }
    EXPECT_TRUE(straight);
    // Also catches a bubble that never leaves, since the loop then ends with 400.
    EXPECT_LE(moved, 367);
    scene.run([&](Lab& lab) { EXPECT_EQ(lab.bubbleTotal(), 0u); });
    // Tilted to the right it drifts right as it rises.
    scene.run([&](Lab& lab) {
        lab.tilt(30);
        ids::LiquidSlots::set_bubbleTotal(lab.liquid(), 0);
        lab.call(qorex::atomOrNull(lab.liquid()), "addBubble", {lab.n(320), lab.n(900), lab.n(1), qorex::kTrueAtom});
        rising = lab.keep(lab.child(lab.effectPlaceUp(), 0));
        startX = lab.number(rising, "x");
    });
    scene.frames(5);
    scene.run([&](Lab& lab) {
        EXPECT_GT(lab.number(rising, "x"), startX);
        // The tilt is kept in static slots that the next Scene does not reset.
        lab.tilt(0);
    });
}

TEST(EffectClips, ABubbleAtTheSurfaceDriftsDownTheTiltAndPops)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(2);
    Atom bubble = qorex::kUndefinedAtom;
    double startX = 0;
    scene.run([&](Lab& lab) {
        bubble = lab.keep(lab.make(ids::classes::Bubble::names::self));
        // Has to be set before init, and lies above the highest surface height, so the bubble
        // starts at the surface without having to rise first.
        lab.setNumber(bubble, "y", -100);   // above any surface height it picks (−5 to 15)
        lab.call(bubble, "init");
        lab.call(lab.bubblePlace(), "addChild", {bubble});
        // Counts the bubble by hand, because it was added straight to the layer.
        ids::LiquidSlots::set_bubbleTotal(lab.liquid(), lab.bubbleTotal() + 1);
        startX = lab.number(bubble, "x");
        lab.tilt(-20);
    });
    scene.frames(2);
    scene.run([&](Lab& lab) {
        // The bubble may have popped in these two frames already; its place means something only
        // while it is on the list.
        if (lab.onList(bubble)) {
            // The y expected lies 4 px above the surface height that the bubble picked for itself.
            EXPECT_NEAR(lab.number(bubble, "y"), lab.number(bubble, "yth") - 4, kTwip);
            EXPECT_GT(lab.number(bubble, "x"), startX);   // −a is positive
        }
    });
    // It pops at 3 % a frame; the counter follows the bubbles alive in every frame.
    int frames = 0;
    // At 3 % a frame, the chance of outliving a thousand frames is far below one in a billion, so
    // the limit only stops a bubble that never pops.
    for (bool alive = true; alive && frames < 1000; ++frames) {
        scene.frame();
        scene.run([&](Lab& lab) {
            alive = lab.onList(bubble);
            EXPECT_EQ(int(lab.bubbleTotal()), lab.liveBubbles());
        });
    }
    EXPECT_LT(frames, 1000);
    scene.run([&](Lab& lab) { lab.tilt(0); });
}

TEST(EffectClips, IceCrystalsGoInTheFirstFrameAfterTheLiquidThaws)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(2);
    Atom crystal = qorex::kUndefinedAtom;
    scene.run([&](Lab& lab) {
        // The flag is set before the crystals are made, since they leave as soon as they find the
        // liquid thawed.
        ids::LiquidSlots::set_isFrozen(lab.liquid(), true);
        ids::LiquidBodies::createFreeze(lab.env, lab.liquid(), lab.liquid());
        ASSERT_EQ(lab.children(lab.effectPlace()), 1);
        crystal = lab.keep(lab.child(lab.effectPlace(), 0));
        // The crystal starts invisible and fades in; the run after the next three frames expects
        // an alpha above 0.
        EXPECT_EQ(lab.number(crystal, "alpha"), 0);
        EXPECT_EQ(script::utf8(qorex::script::toString(lab.env, lab.get(crystal, "blendMode"))), "screen");
        EXPECT_NEAR(lab.number(crystal, "x"), ids::LiquidBodies::getLiquidX(lab.env, lab.liquid()), 1e-6);
    });
    // The driver's frame keeps the liquid's own state: hold it frozen by the flag alone.
    scene.run([&](Lab& lab) { ids::mainStaticSlots::set_Running(lab.main(), false); });
    scene.frames(3);
    scene.run([&](Lab& lab) {
        EXPECT_TRUE(lab.onList(crystal));
        EXPECT_GT(lab.number(crystal, "alpha"), 0);
        // Thawing is the only thing changed before the next frame, so the crystal's leaving
        // follows from the flag.
        ids::LiquidSlots::set_isFrozen(lab.liquid(), false);
    });
    scene.frame();
    scene.run([&](Lab& lab) {
        EXPECT_FALSE(lab.onList(crystal));
        // Switched on again at the end, as the slot belongs to the class and not to this vessel.
        ids::mainStaticSlots::set_Running(lab.main(), true);
    });
}

TEST(EffectClips, APlumeRisesAndFadesAndAStreakOutsideTheLiquidLeavesAtOnce)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(3);
    Atom plume = qorex::kUndefinedAtom;
    double startY = 0;
    scene.run([&](Lab& lab) {
        Env env = lab.env;
        // A piece as the plume reads it: its picture que0, its chem and its opacity.
        Atom picture = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
        Atom graphics = lab.get(picture, "graphics");
        // The drawn square gives the picture a size of 40 by 40; an empty sprite would have
        // neither width nor height for a plume to work with.
        lab.call(graphics, "beginFill", {lab.n(0xFFFFFF), lab.n(1)});
        lab.call(graphics, "drawRect", {lab.n(0), lab.n(0), lab.n(40), lab.n(40)});
        Atom mass = qorex::script::newObject(env, {script::textAtom(env, "que0"), picture, script::textAtom(env, "chem"), lab.chem("HCl")->atom(),
                                                   script::textAtom(env, "alpha"), lab.n(1)});
        // Above the surface the streak finds no liquid.
        lab.call(qorex::atomOrNull(lab.liquid()), "addSolution", {lab.n(320), lab.n(20), mass, lab.n(1), qorex::kTrueAtom});
        // At y 20 the point lies above the surface of the poured water, so the request leaves the
        // layer as empty as it was.
        EXPECT_EQ(lab.children(lab.effectPlace()), 0);
        // Three plumes scattered within 3 px of the point.
        lab.call(qorex::atomOrNull(lab.liquid()), "addSolution", {lab.n(320), lab.n(600), mass, lab.n(3)});
        // Fatal, because the loop below fetches the three children by index.
        ASSERT_EQ(lab.children(lab.effectPlace()), 3);
        for (int i = 0; i < 3; ++i) {
            Atom p = lab.child(lab.effectPlace(), i);
            EXPECT_NEAR(lab.number(p, "x"), 320, 3);
            // The y of a plume is its upper edge, so half of its height is added to get the
            // middle, which is what scatters around 600.
            EXPECT_NEAR(lab.number(p, "y") + lab.number(p, "height") * 0.5, 600, 3);
            EXPECT_GE(lab.number(p, "width"), 10 - 1e-9);
        }
        plume = lab.keep(lab.child(lab.effectPlace(), 0));
        startY = lab.number(plume, "y");
    });
    scene.frames(5);
    scene.run([&](Lab& lab) { EXPECT_LT(lab.number(plume, "y"), startY); });
    // Counts on from the five frames already played.
    int frames = 5;
    for (bool alive = true; alive && frames < 2000; ++frames) {
        scene.frame();
        scene.run([&](Lab& lab) { alive = lab.onList(plume); });
    }
    EXPECT_LT(frames, 2000);
    // Read after the plume has left: the alpha has run out, so it ended by fading and not for
    // another reason.
    scene.run([&](Lab& lab) { EXPECT_LE(lab.number(plume, "alpha"), 0); });
}

TEST(EffectClips, SmokeIsCappedInSpeedStopsUnderAClosedLidAndEndsWhenFaded)
{
    Scene scene("0 pour H2O 100\n");
    ASSERT_TRUE(scene.ready());
    scene.frames(2);
    Atom fast = qorex::kUndefinedAtom, still = qorex::kUndefinedAtom, high = qorex::kUndefinedAtom;
    double highY = 0, highX = 0;
    scene.run([&](Lab& lab) {
        // Builds a puff by hand in the order the class needs: the place, then init with the speed,
        // then the layer. It goes round createSmoke, so the counter is not raised here.
        auto smoke = [&](double speed, Atom layer, double y) {
            Atom s = lab.keep(lab.make(ids::classes::Smoke::names::self));
            lab.setNumber(s, "y", y);
            lab.call(s, "init", {lab.n(speed)});
            lab.call(layer, "addChild", {s});
            return s;
        };
        // Stands for the three puffs made below, so that the counter reaches 0 when the last of
        // them ends.
        ids::LiquidSlots::set_smokeNumber(lab.liquid(), 3);
        fast = smoke(0.5, lab.smokePlace(), 0);
        // A speed of 0.5 was asked for and is cut to 0.15.
        EXPECT_EQ(lab.number(fast, "sp"), 0.15);
        EXPECT_TRUE(qorex::isObjectAtom(lab.get(fast, "g")));
        still = smoke(0, lab.smokePlace(), 0);
        // At -50 in the upper layer this puff is above the top, where a closed lid keeps it from
        // rising.
        high = smoke(0.1, lab.effectPlaceUp(), -50);
        lab.lid(true);
        // Without a tilt the puff held under the lid would not move at all, and the sideways drift
        // could not be seen.
        lab.tilt(20);
        highY = lab.number(high, "y");
        highX = lab.number(high, "x");
    });
    // Speed 0: from 0.01 to 0 within half a second, then it leaves.
    scene.frames(40);
    scene.run([&](Lab& lab) {
        EXPECT_FALSE(lab.onList(still));
        EXPECT_TRUE(lab.onList(fast));
        // Of the three only the still one has ended, and it took exactly one off the counter.
        EXPECT_EQ(lab.smokeNumber(), 2u);
        // Above the top under the lid it only drifts sideways.
        EXPECT_EQ(lab.number(high, "y"), highY);
        EXPECT_GT(lab.number(high, "x"), highX);
        lab.lid(false);
    });
    scene.frames(2);
    scene.run([&](Lab& lab) {
        // Two frames after the lid opens the puff rises again, so it was the lid that held it and
        // not a lost speed.
        EXPECT_LT(lab.number(high, "y"), highY);
        lab.tilt(0);
    });
    int frames = 0;
    for (bool alive = true; alive && frames < 2000; ++frames) {
        scene.frame();
        scene.run([&](Lab& lab) { alive = lab.onList(fast) || lab.onList(high); });
    }
    // Both puffs have to fade out on their own within the limit; the loop goes on while either is
    // on the list.
    EXPECT_LT(frames, 2000);
    scene.run([&](Lab& lab) { EXPECT_EQ(lab.smokeNumber(), 0u); });
}

TEST(EffectClips, ASparkFadesWithinTwentyFourFrames)
{
    Scene scene;
    ASSERT_TRUE(scene.ready());
    std::vector<Atom> sparks;   // each kept in root memory too
    scene.run([&](Lab& lab) {
        // Twenty sparks, because their starting values are drawn at random and one spark would
        // show little of the range.
        for (int i = 0; i < 20; ++i) {
            Atom s = lab.keep(lab.make(ids::classes::Spark::names::self));
            EXPECT_LT(lab.number(s, "alpha"), 1);
            EXPECT_GE(lab.number(s, "sp"), 25);
            lab.setNumber(s, "x", 320);
            lab.setNumber(s, "y", 600);
            lab.call(lab.effectPlaceUp(), "addChild", {s});
            sparks.push_back(s);
        }
    });
    scene.frames(1);
    scene.run([&](Lab& lab) {
        for (Atom s : sparks)
            if (lab.onList(s)) {
                // Only sparks still on the list are compared, since one that started faint may be
                // gone after a single frame.
                EXPECT_LT(lab.number(s, "y"), 600);
            }
    });
    // Together with the frame above this makes the twenty-four by which the last one has to be
    // gone.
    scene.frames(23);
    scene.run([&](Lab& lab) {
        for (Atom s : sparks)
            EXPECT_FALSE(lab.onList(s));
    });
}

TEST(EffectClips, ALitmusSplashShowsTheAcidityAndLeavesAtFrameFortyFive)
{
    // The liquid the litmus falls into and the look expected from the splash. The colour belongs
    // to a tinted case only.
    struct Case {
        const char* liquid;
        double amount;
        bool tinted;
        uint32_t colour;
        double alpha;   // NaN: the litmus's Alpha4 × 0.5
    };
    // The acid gives a red tint at full opacity, water leaves the artwork's colours alone. NaN
    // marks the opacity that has to be read from the litmus itself, which is possible only inside
    // a run.
    const Case cases[] = {
        {"HCl", 50, true, 0xFF0000, 1},
        {"H2O", 50, false, 0, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.liquid);
        Scene scene(std::string("0 pour ") + c.liquid + " " + std::to_string(c.amount) + "\n");
        ASSERT_TRUE(scene.ready());
        scene.frames(3);
        Atom splash = qorex::kUndefinedAtom;
        scene.run([&](Lab& lab) {
            OxmObject* litmus = lab.chem("Litmus");
            lab.call(qorex::atomOrNull(lab.liquid()), "addLeak", {lab.n(320), lab.n(500), litmus->atom()});
            ASSERT_EQ(lab.children(lab.effectPlace()), 1);
            splash = lab.keep(lab.child(lab.effectPlace(), 0));
            // A fifth of the stage height, 227.2. The two scales have to agree, so the artwork
            // keeps its proportions.
            EXPECT_NEAR(lab.number(splash, "height"), kH * 0.2, 1e-6);
            EXPECT_NEAR(lab.number(splash, "scaleX"), lab.number(splash, "scaleY"), 1e-9);
            Atom look = lab.colour(splash);
            // Half of the litmus's own Alpha4 for the untinted case, or the fixed value from the
            // table.
            const double alpha = std::isnan(c.alpha) ? ids::ChemSlots::get_Alpha4(litmus) * 0.5 : c.alpha;
            EXPECT_NEAR(lab.number(look, "alphaMultiplier"), alpha, kStep);
            if (c.tinted) {
                // A tint of nine tenths: the offset is 255 × 0.9 = 229.5, compared within 1
                // because offsets are whole numbers, and a tenth of the original red remains.
                EXPECT_NEAR(lab.number(look, "redOffset"), 0xFF * 0.9, 1);
                EXPECT_NEAR(lab.number(look, "redMultiplier"), 0.1, kStep);
            } else {
                EXPECT_EQ(lab.number(look, "redMultiplier"), 1);
                EXPECT_EQ(lab.number(look, "redOffset"), 0);
            }
        });
        // Starting on frame 1, the clip is on its 44th frame after 43 more, one short of its end;
        // the two frames below take it past it.
        scene.frames(43);
        scene.run([&](Lab& lab) { EXPECT_TRUE(lab.onList(splash)); });
        scene.frames(2);
        scene.run([&](Lab& lab) {
            EXPECT_FALSE(lab.onList(splash));
            EXPECT_EQ(lab.number(splash, "currentFrame"), 45);
        });
    }
}

// ---- The symbol classes on their artwork ----

TEST(SymbolClasses, TheTimelinesRestWhereTheirFrameScriptsStopThem)
{
    Scene scene;
    ASSERT_TRUE(scene.ready());
    Atom effect = qorex::kUndefinedAtom, gas = qorex::kUndefinedAtom, icon = qorex::kUndefinedAtom, menu = qorex::kUndefinedAtom;
    Atom holder = qorex::kUndefinedAtom;
    scene.run([&](Lab& lab) {
        // An ordinary sprite on the stage holds the four clips, so their timelines are played by
        // the same broadcast as the effects.
        holder = lab.keep(script::playerInstance(lab.env, qorex::scriptblocks::player::classes::Sprite::id));
        lab.call(lab.effectPlaceUp(), "addChild", {holder});
        effect = lab.keep(lab.make(ids::classes::Effect::names::self));
        gas = lab.keep(lab.make(ids::classes::GasReagent::names::self));
        icon = lab.keep(lab.make(ids::classes::ZivuruIcon::names::self));
        menu = lab.keep(lab.make(ids::classes::MenuIcon::names::self));
        for (Atom clip : {effect, gas, icon, menu})
            lab.call(holder, "addChild", {clip});
        // The number of frames shows that the clip was made on its artwork.
        EXPECT_EQ(lab.number(effect, "totalFrames"), 93);
        // Named children are the instances' fields.
        EXPECT_TRUE(qorex::isObjectAtom(lab.get(icon, "ZivUruTools")));
        EXPECT_TRUE(qorex::isObjectAtom(lab.get(icon, "movMute")));
    });
    scene.frames(5);
    scene.run([&](Lab& lab) {
        // Five frames have gone by and these three still show frame 1, so they rest there from the
        // start; the gas clip plays on.
        EXPECT_EQ(lab.number(effect, "currentFrame"), 1);
        EXPECT_EQ(lab.number(icon, "currentFrame"), 1);
        EXPECT_EQ(lab.number(menu, "currentFrame"), 1);
        EXPECT_TRUE(lab.onList(gas));
        // Sends the clip into the first stretch of its timeline, which the loop below follows
        // frame by frame.
        lab.call(effect, "gotoAndPlay", {lab.n(2)});
        lab.call(icon, "gotoAndPlay", {lab.n(2)});
    });
    // 2 to 10 is nine frames: back at 1 by then.
    for (int f = 3; f <= 10; ++f) {
        scene.frame();
        scene.run([&](Lab& lab) {
            // The count starts at 3 because the first tick after the jump to 2 moves the clip on
            // by one. At 10 it is expected back at rest on 1.
            EXPECT_EQ(lab.number(effect, "currentFrame"), f < 10 ? f : 1) << "frame " << f;
        });
    }
    scene.frames(5);
    scene.run([&](Lab& lab) {
        EXPECT_EQ(lab.number(effect, "currentFrame"), 1);
        // Thirteen frames after its jump to 2 the icon rests on 11, although its timeline has
        // twenty frames.
        EXPECT_EQ(lab.number(icon, "currentFrame"), 11);
        // The gas reagent played its eleven frames and left.
        EXPECT_FALSE(lab.onList(gas));
        EXPECT_EQ(lab.number(gas, "currentFrame"), 11);
        // Starts the second stretch of the same timeline. Even its very last frame, 93, is only 41
        // steps away, so the 45 frames below are enough to see it back at 1.
        lab.call(effect, "gotoAndPlay", {lab.n(52)});
    });
    scene.frames(45);
    scene.run([&](Lab& lab) { EXPECT_EQ(lab.number(effect, "currentFrame"), 1); });
}

TEST(SymbolClasses, EveryClassIsMadeByNewOnItsArtworkWithItsNamedChildren)
{
    Scene scene;
    ASSERT_TRUE(scene.ready());
    // The class's name for the trace, its id, the expected number of frames and the names of the
    // children that have to be reachable as fields.
    struct Case {
        const char* name;
        uint32_t id;
        int frames;
        std::vector<const char*> children;
    };
// Fills the first two fields from one word, so the name shown in a failure cannot differ from the
// class being made.
#define LAB_CLASS(C) #C, ids::classes::C::names::self
    const Case cases[] = {
        {LAB_CLASS(ZivuruIcon), 20, {"ZivUruTools", "movMute"}}, {LAB_CLASS(ArrowIn), 1, {"arrow"}}, {LAB_CLASS(Background), 1, {}},
        {LAB_CLASS(Bevel), 1, {}}, {LAB_CLASS(BlenderBlade), 1, {"bevel", "blade"}}, {LAB_CLASS(BlenderLight), 1, {}},
        {LAB_CLASS(BurnerLight), 1, {"movFlames"}}, {LAB_CLASS(BurnerLine), 1, {}}, {LAB_CLASS(CapLight), 1, {}}, {LAB_CLASS(ContentMask), 1, {}},
        {LAB_CLASS(CoolerLight), 1, {}}, {LAB_CLASS(CoolerLine), 1, {}}, {LAB_CLASS(Effect), 93, {}}, {LAB_CLASS(FilterLight), 1, {}},
        {LAB_CLASS(GasReagent), 11, {}}, {LAB_CLASS(InfoIcon2), 2, {}}, {LAB_CLASS(LiquidBase), 1, {}}, {LAB_CLASS(Masker), 1, {}},
        {LAB_CLASS(MenuIcon), 11, {}}, {LAB_CLASS(MeterBar), 1, {}}, {LAB_CLASS(PourIn), 16, {}}, {LAB_CLASS(Ruler), 1, {}},
        {LAB_CLASS(SectionSelect), 1, {"Bar", "Mask", "movFlipper"}}, {LAB_CLASS(SeparatorImage), 1, {}},
        {LAB_CLASS(TutorialIcon), 2, {"iconNew"}}, {LAB_CLASS(Vortex), 1, {"vortex"}}, {LAB_CLASS(Smoke), 1, {"g"}},
        {LAB_CLASS(Leak), 45, {}}, {LAB_CLASS(LiquidDrop), 12, {}},
    };
#undef LAB_CLASS
    scene.run([&](Lab& lab) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Not kept, as the clip is used only within this entry of the player.
            Atom clip = lab.make(c.id);
            // Made on the movie's artwork, not as an empty clip.
            EXPECT_EQ(lab.number(clip, "totalFrames"), c.frames);
            if (c.id != ids::classes::Effect::names::self) {   // its idle frame is empty
                EXPECT_GT(lab.children(clip), 0);
            }
            for (const char* child : c.children)
                EXPECT_TRUE(qorex::isObjectAtom(lab.get(clip, child))) << child;
        }
        // The symbol classes are not sealed: a script may hang its own values on them.
        for (const Case& c : cases) {
            // The loop stops at Vortex, so the order of the table matters: Vortex and the entries
            // after it are not tried, and a class added behind it would be left out as well.
            if (c.id == ids::classes::Vortex::names::self)
                break;
            SCOPED_TRACE(c.name);
            Atom clip = lab.make(c.id);
            // No class declares this name, so reading the 7 back shows that the instance took a
            // new property.
            lab.setNumber(clip, "note", 7);
            EXPECT_EQ(lab.number(clip, "note"), 7);
        }
    });
}

} // namespace
} // namespace lab::test
