// The instruments on the lab's scene movie (a 640 × 1136 phone with the
// lab's artwork bound to their classes), laid out as the document lays
// them out, with the document's frame share run each frame: the burner's
// and the condenser's open and closed positions, the vessel's lift and the
// glow; the match's frames; the lid, the filter and the separator locking
// exactly in place and hiding one another, the world's top wall and
// gravity; the blender's switching and speed-up; the demonstrations; the
// corner clips; and the root timeline's clips' frame scripts.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/CapCorner.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/FilterCorner.h"
#include "scriptblocks/lab/classes/Heater.h"
#include "scriptblocks/lab/classes/iFlameDot_26.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/Logo_1.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/MoreIgnEffect_30.h"
#include "scriptblocks/lab/classes/RoundCorner.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/classes/SlideInContainer.h"
#include "scriptblocks/lab/classes/Smoke2_62.h"
#include "scriptblocks/lab/classes/SmokeFlame_29.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/player/ids/EventIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/scene/InstrumentScene.h"
#include "lab/shell/scene/SceneDriver.h"
#include "lab/shell/scene/SceneScript.h"
#include "player/session/replay/InputScript.h"
#include "tests/lab/model/SceneHarness.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

// The expected numbers below are fractions of this stage size: 5% of the width is 32 px, 10% of
// the height is 113.6 px and 1.7% of the height is 19.312 px. They hold only while the scene is
// really laid out at 640 × 1136.
constexpr double kW = 640;
constexpr double kH = 1136;
constexpr double kTwip = 0.05;   // positions read back are whole twips
constexpr double kScale = 30;    // pixels per world unit

// Reads, writes and calls by the script's own names.
struct Bench {
    // The environment of one run of the session. lab() builds a fresh Bench around it for each
    // body, so a Bench is used inside that body and not kept, while Atoms may be carried from one
    // lab() call to the next.
    Env env;
    Atom n(double v) const { return qorex::script::toAtom(env, v); }
    Atom text(const char* s) const { return script::textAtom(env, s); }
    // Properties are looked up by name at run time, so a misspelt name is not caught by the
    // compiler; it shows up only when the test runs.
    Atom get(Atom object, const char* name) const { return script::getNamed(env, object, name); }
    void set(Atom object, const char* name, Atom value) const { script::setNamed(env, object, script::newText(env, name), value); }
    double num(Atom object, const char* name) const { return qorex::script::toNumber(env, get(object, name)); }
    bool flag(Atom object, const char* name) const { return qorex::script::toBoolean(env, get(object, name)); }
    // The method is read from the object as a property and then called with that same object as
    // its receiver, so one name serves methods of the artwork's clips and of the script classes
    // alike.
    Atom call(Atom object, const char* name, qorex::script::Args args = {}) const
    {
        return qorex::script::callFunction(env, get(object, name), object, args);
    }
    qorex::ClassClosure* main() const { return script::blockClass(env, ids::classes::main::names::self); }
    // The registry is the set of static properties on the main class. An instrument is fetched
    // anew through it in most places, because layOut() builds the instruments again for every
    // test.
    Atom registry(const char* name) const { return get(main()->atom(), name); }
    Atom make(uint32_t className, qorex::script::Args args = {}) const
    {
        return qorex::script::construct(env, script::blockClass(env, className)->atom(), args);
    }
    Atom stage() const { return sceneSession().stage()->atom(); }
    // The container hook a move of the instrument calls.
    void moved(Atom instrument, double x, double y) const
    {
        set(instrument, "x", n(x));
        set(instrument, "y", n(y));
        // The strips' hook, or the slide-in panels' (the blender's and the separator's).
        const bool panel = instrument == registry("MainBlender") || instrument == registry("MainSeparator");
        // The position must already be set here, since the hook works out open, locked and lifted
        // from where the instrument now stands. Setting x and y alone does not stand in for this
        // call, which is why the tests move instruments through moved() and not through set().
        qorex::script::callMethod(env, qorex::atomPointer<OxmObject>(instrument),
                                  panel ? ids::classes::SlideInContainer::updateContent : ids::classes::ScrollerContainer::updateContent);
    }
    double liquidTemp() const { return ids::LiquidBodies::getAvgTemp(env, qorex::atomPointer<OxmObject>(registry("MainLiquid"))); }
    Atom box(double x, double y, double side) const
    {
        // The side is given twice, for width and height, so a box of side 42 has its centre 21 px
        // from whatever flat face it rests against. The tests on the lid and the separator rely on
        // that half side.
        return call(registry("MainSolid"), "AddSolid", {n(x), n(y), n(0), n(2.5), n(side), n(side), text("box")});
    }
    // The physics body answers in world units. A body at y = 0.7 is at 0.7 * 30 = 21 px, which can
    // be compared directly with stage positions.
    double py(Atom body) const { return num(call(body, "GetPosition"), "y") * kScale; }
};

// The script is a function-local static because the driver made in layOut() takes it by reference
// and stays alive between tests; a temporary could be gone while the driver still exists.
const scene::SceneScript& emptyScript()
{
    static const scene::SceneScript script;
    return script;
}

// The frame number handed to the session's tick. It is shared by all the tests and is not reset by
// layOut(), so it keeps rising for as long as the session lives.
int g_frame = 1;

// 'body' as the lab's code; the test fails on an escaping error.
void lab(const std::function<void(Bench&)>& body)
{
    // An error escaping the body comes back as text, and an empty string means that none did. The
    // body's own expectations report separately, through the test framework.
    const std::string raised = sceneSession().run([&](Env env) {
        Bench b {env};
        body(b);
    });
    // A fatal assertion in a helper like this one returns from the helper alone. The calling test
    // goes on to its next statement, so one raised error can be followed by further failures that
    // merely result from it.
    ASSERT_EQ(raised, "");
}

// The stage back to the movie's root alone, then the vessel and the
// instruments on it, upright and running, with 'water' mL of water in it.
void layOut(double water = 0)
{
    // The driver outlives the call that made it, so that it is still there while the test runs its
    // frames. The next layOut() deletes it and makes another.
    static scene::SceneDriver* driver = nullptr;
    lab([&](Bench& b) {
        // The pieces of an earlier test go, and the registry starts again.
        b.call(b.main()->atom(), "removeAllMass");
        // A new dictionary drops whatever pieces an earlier test registered by hand. The false
        // argument asks for ordinary strong keys rather than weak ones.
        ids::mainStaticSlots::set_MassLib(b.main(), qorex::atomPointer<OxmObject>(qorex::script::construct(
                                                        b.env, b.env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Dictionary)->atom(),
                                                        {qorex::kFalseAtom})));
        // With the counter back at 1, the tests that register pieces themselves begin at "M2" and
        // then set the counter to the last number they used.
        ids::mainStaticSlots::set_MassId(b.main(), 1);
        // The count is read once and children are removed from the highest index down, so no
        // removal shifts an index still to come. With 4 children, indexes 3, 2 and 1 go and index
        // 0, the movie's root, stays.
        for (double n = b.num(b.stage(), "numChildren"); n > 1; --n)
            b.call(b.stage(), "removeChildAt", {b.n(n - 1)});
        OxmObject* stage = sceneSession().stage();
        // A fixed seed makes every test start from the same random sequence, whichever tests ran
        // before it, so results that depend on random numbers repeat from run to run.
        static_cast<qorex::MathClass*>(b.env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = 20261230;
        // A test may have left the simulation paused, for instance by failing part way through, so
        // it is switched on again before anything is built.
        ids::mainStaticSlots::set_Running(b.main(), true);
        // The old driver goes only after its stage has been stripped, and the new one is set up
        // before the instruments are placed on the same stage.
        delete driver;
        driver = new scene::SceneDriver(emptyScript());
        driver->setUp(b.env, stage);
        scene::setUpInstruments(b.env, stage);
        qorex::ClassClosure* ameter = script::blockClass(b.env, ids::classes::Ameter::names::self);
        // These three values hold the device upright: no sideways share, a full downward share and
        // no tilt angle. They are static, so without this a tilt set by one test would carry over
        // into the next.
        ids::AmeterStaticSlots::set_xfact(ameter, 0);
        ids::AmeterStaticSlots::set_yfact(ameter, 1);
        ids::AmeterStaticSlots::set_angle(ameter, 0);
        // Volume zero leaves the vessel as it was set up, with no call to addVolume at all.
        // Otherwise the water goes in at 25 degrees.
        if (water > 0) {
            Atom chem = qorex::atomOrNull(ids::DatabaseBodies::static_GetChem(b.env, script::blockClass(b.env, ids::classes::Database::names::self),
                                                                                script::newText(b.env, "H2O")));
            b.call(b.registry("MainLiquid"), "addVolume", {b.n(water), chem, b.n(25)});
        }
    });
}

// 'count' frames of the player, each after the document's share.
void frames(int count)
{
    // The document's share runs first and the player's frame second, once each per step. Calling
    // only one of them would leave out half of what a frame does to the instruments. A failure in
    // either leaves the loop at once.
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(sceneSession().run([](Env env) { scene::instrumentFrame(env); }), "");
        ASSERT_TRUE(sceneSession().tick(g_frame++));
    }
}

// A press and a release at (x, y) between two frames.
void tap(double x, double y)
{
    // The times are counted from the session's present clock, so the input lies ahead of the last
    // frame: at clock 1000 the press is stamped 1005 and the release 1010.
    const int64_t at = int64_t(sceneSession().nowMs()) + 5;
    // Code 3 is the press and code 4 the release, sent in that order at the same point. The
    // coordinates are cut to whole pixels when they are turned into text.
    for (auto [code, dt] : {std::pair {3, 0}, std::pair {4, 5}}) {
        coreplayer::InputLine line;
        line.timeMs = at + dt;
        line.word = "mouse";
        line.args = {std::to_string(code), std::to_string(int(x)), std::to_string(int(y))};
        ASSERT_EQ(sceneSession().replay(line), "");
    }
}

TEST(HeatStrips, EachOpensOnlyFullyInAndHidesTheOther)
{
    layOut();
    // The full lift is 1136 * 1.7 / 100 = 19.312 px. It is used with a minus sign below, because y
    // grows downwards and the contents rise.
    const double lift = kH * 1.7 / 100;
    struct Step {
        double x;
        // Compared as a number, since the strips keep 0 or 1 here.
        double isOpen;
        bool otherVisible;
        double lift;   // NaN: not moved since the last step
    };
    struct Case {
        const char* strip;
        const char* other;
        std::vector<Step> steps;
    };
    // The burner is stowed at x = 0 and fully in at -640; the condenser is the mirror image. Only
    // the exact end position opens a strip, so 10 px beyond it closes again. The lift follows the
    // travel instead: -320 gives -9.656, and -650 gives -19.312 * 650 / 640 = -19.61. Repeated
    // steps check that a second call at the same place changes nothing.
    const Case cases[] = {
        {"MainBurner", "MainCooler",
         {{0, 0, true, NAN}, {-320, 0, true, -lift / 2}, {-640, 1, false, -lift}, {-640, 1, false, -lift},
          {-650, 0, true, -lift * 650 / 640}, {-640, 1, false, -lift}, {-100, 0, true, -lift * 100 / 640}, {0, 0, true, NAN}}},
        {"MainCooler", "MainBurner",
         {{-640, 0, true, NAN}, {-320, 0, true, -lift / 2}, {0, 1, false, -lift}, {0, 1, false, -lift}, {10, 0, true, -lift * 650 / 640},
          {-600, 0, true, -lift * 40 / 640}}},
    };
    for (const Case& c : cases) {
        lab([&](Bench& b) {
            Atom strip = b.registry(c.strip), other = b.registry(c.other);
            // This remembers the last lift that was expected, so that a NaN step can demand that
            // the parts stayed put. The burner coming home from -100 leaves them at -19.312 * 100
            // / 640 = -3.02 and not at 0.
            double lastLift = 0;
            // Because a strip coming home does not put the parts back to 0, they are reset by hand
            // before each case. Otherwise the condenser's first step would start from the burner's
            // leftover lift.
            for (Atom part : {b.registry("MainLiquid"), b.registry("MassPlace"), b.registry("MainRoundCorner"),
                              b.get(b.registry("MainBlender"), "theBlade")})
                b.set(part, "y", b.n(0));
            for (const Step& s : c.steps) {
                SCOPED_TRACE(std::string(c.strip) + " at x=" + std::to_string(s.x));
                b.moved(strip, s.x, kH - 1);
                EXPECT_EQ(b.num(strip, "isOpen"), s.isOpen);
                EXPECT_EQ(b.flag(other, "visible"), s.otherVisible);
                if (!std::isnan(s.lift))
                    lastLift = s.lift;
                // The vessel's contents, its bottom corners and the blender's blade rise together.
                for (Atom part : {b.registry("MainLiquid"), b.registry("MassPlace"), b.registry("MainRoundCorner"),
                                  b.get(b.registry("MainBlender"), "theBlade")})
                    EXPECT_NEAR(b.num(part, "y"), lastLift, kTwip);
            }
            // The strip goes back to its own stowed end, so the other one is visible again when
            // its case begins. The names are compared through std::string because comparing two
            // char pointers would compare addresses, not letters.
            b.moved(strip, c.strip == std::string("MainBurner") ? 0 : -640, kH - 1);
        });
    }
}

// The burner's glow fades in as it lights while its flames grow from a
// quarter of their height to full, both over a second; going out takes a
// tenth.
TEST(HeatStrips, TheGlowAndTheFlamesComeUpOverASecondAndDownWithinATenth)
{
    layOut();
    Atom glow = 0, flames = 0;
    lab([&](Bench& b) {
        glow = b.get(b.registry("MainBurner"), "theBurner");
        flames = b.get(glow, "movFlames");
        // At rest the glow is fully transparent, while the flames already have a quarter of their
        // height. That quarter is the base of the formula checked half way.
        EXPECT_EQ(b.num(glow, "alpha"), 0);
        EXPECT_EQ(b.num(flames, "scaleY"), 0.25);
        b.moved(b.registry("MainBurner"), -640, kH - 1);
    });
    // Fifteen frames stop the fade somewhere in the middle. The bounds on the glow are loose, but
    // the flames are tied closely to it: a glow of 0.5 asks for 0.25 + 0.75 * 0.5 = 0.625.
    frames(15);
    lab([&](Bench& b) {
        const double half = b.num(glow, "alpha");
        EXPECT_GT(half, 0.3);
        EXPECT_LT(half, 0.7);
        EXPECT_NEAR(b.num(flames, "scaleY"), 0.25 + 0.75 * half, 0.02);
    });
    frames(20);
    lab([&](Bench& b) {
        // The tolerance allows for values that come back in steps of 1/256 and so may miss a whole
        // 1 by up to one step.
        EXPECT_NEAR(b.num(glow, "alpha"), 1, 1.0 / 256);
        EXPECT_NEAR(b.num(flames, "scaleY"), 1, 1.0 / 256);
        // Any place other than the exact open position puts the burner out, so 40 px back is
        // enough; it need not be stowed.
        b.moved(b.registry("MainBurner"), -600, kH - 1);
    });
    // Four frames would be far too few for a fade as slow as the one on lighting, so reaching 0
    // here shows that going out uses the shorter time.
    frames(4);
    lab([&](Bench& b) {
        EXPECT_EQ(b.num(glow, "alpha"), 0);
        EXPECT_NEAR(b.num(flames, "scaleY"), 0.25, 1.0 / 256);
    });
}

TEST(HeatStrips, TheSwipeSoundMarksEveryFiveHundredthsOfTheWidth)
{
    layOut();
    lab([&](Bench& b) {
        Atom burner = b.registry("MainBurner");
        // The step is 640 * 5 / 100 = 32 px, and lastx is the place of the last sound, which
        // starts at the stowed position 0.
        EXPECT_EQ(b.num(burner, "gap"), kW * 5 / 100);
        // x, then lastx: moved on only after more than 32 px of travel since the last sound.
        const std::pair<double, double> travel[] = {{-20, 0}, {-32, 0}, {-40, -40}, {-60, -40}, {-73, -73}, {-73, -73}, {-30, -30}};
        // Traced: -20 and -32 are at most 32 px from 0, so nothing moves on. -40 is 40 px away and
        // becomes the new mark. -60 is only 20 px from it, -73 is 33 px and counts. Standing still
        // at -73 does nothing, and -30 is 43 px back the other way, so travel counts in both
        // directions.
        for (auto [x, lastx] : travel) {
            b.moved(burner, x, kH - 1);
            EXPECT_EQ(b.num(burner, "lastx"), lastx) << "x=" << x;
        }
    });
}

// The temperatures of the liquid, of each gas and of the given pieces.
struct Temperatures {
    double liquid;
    std::vector<double> gases;
    std::vector<double> pieces;
};

// A snapshot taken in one go, so that two of them can be compared whole. Comparing the gas vectors
// also fails if a gas has appeared or gone between the two, not only if a temperature differs.
Temperatures temperatures(Bench& b, const std::vector<Atom>& pieces)
{
    Temperatures t {b.liquidTemp(), {}, {}};
    Atom gases = b.get(b.registry("MainGas"), "chemList");
    for (uint32_t i = 0; i < script::arrayLength(b.env, gases); ++i)
        t.gases.push_back(b.num(script::getIndexed(b.env, gases, i), "temp"));
    for (Atom piece : pieces)
        t.pieces.push_back(qorex::script::toNumber(b.env, b.call(piece, "getTemp")));
    return t;
}

TEST(HeatStrips, AnOpenStripHeatsTheLiquidAndEveryPieceOverItButNotTheGas)
{
    // The liquid needs some volume here, as its average temperature is one of the things compared.
    layOut(100);
    // Two iron pieces in the registry: one on the floor above the strips, one high up.
    std::vector<Atom> pieces;
    lab([&](Bench& b) {
        for (int i = 0; i < 2; ++i) {
            Atom m = b.make(ids::classes::Mass::names::self);
            b.call(qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(b.main())), "addChild", {m});
            pieces.push_back(m);
        }
    });
    frames(1);
    lab([&](Bench& b) {
        Atom iron = qorex::atomOrNull(ids::DatabaseBodies::static_GetChem(b.env, script::blockClass(b.env, ids::classes::Database::names::self),
                                                                           script::newText(b.env, "Fe")));
        // With the stage 1136 px high, the first piece sits at y = 1116, just over the strips, and
        // the second at y = 100, far above them. Both stand at x = 300, so height alone tells them
        // apart.
        const double heights[] = {kH - 20, 100};
        for (size_t i = 0; i < pieces.size(); ++i) {
            b.set(pieces[i], "x", b.n(300));
            b.set(pieces[i], "y", b.n(heights[i]));
            b.call(pieces[i], "initForm", {b.n(10), iron});
            // The keys follow on from the counter that layOut() set to 1: the two pieces become
            // "M2" and "M3", and the counter is then set to 3. Pieces that are not registered
            // would not be part of the test's heating check.
            script::setIndexed(b.env, b.get(b.main()->atom(), "MassLib"), b.text(("M" + std::to_string(i + 2)).c_str()), pieces[i]);
        }
        ids::mainStaticSlots::set_MassId(b.main(), 3);
    });
    frames(2);
    Temperatures before {}, open {}, cooled {};
    // The baseline is taken after the pieces have been formed and two frames have passed, so the
    // comparison does not include the act of setting them up.
    lab([&](Bench& b) { before = temperatures(b, pieces); });
    frames(3);
    lab([&](Bench& b) {
        const Temperatures stowed = temperatures(b, pieces);
        // Exact equality is intended: with no strip open, three frames must not change the
        // temperatures even slightly.
        EXPECT_EQ(stowed.liquid, before.liquid) << "a stowed burner gives no heat";
        EXPECT_EQ(stowed.pieces, before.pieces);
        b.moved(b.registry("MainBurner"), -640, kH - 1);
        // The reading taken just before the burner opens becomes the new baseline, so the rise
        // measured next belongs to the open burner alone.
        before = stowed;
    });
    frames(3);
    lab([&](Bench& b) {
        open = temperatures(b, pieces);
        EXPECT_GT(open.liquid, before.liquid);
        EXPECT_GT(open.pieces[0], before.pieces[0]) << "the piece over the burner";
        // The same iron in the same frames, but out of the burner's reach; its unchanged
        // temperature shows that the heat depends on where a piece is and is not given to every
        // registered piece.
        EXPECT_EQ(open.pieces[1], before.pieces[1]) << "the piece away from it";
        EXPECT_EQ(open.gases, before.gases) << "the gas is not heated";
        // The burner is stowed before the condenser is brought in, because an open strip hides the
        // other one and both working together would blur the result.
        b.moved(b.registry("MainBurner"), 0, kH - 1);
        b.moved(b.registry("MainCooler"), 0, kH - 1);
    });
    frames(3);
    lab([&](Bench& b) {
        cooled = temperatures(b, pieces);
        // Cooling is measured against the heated state, not against the start. It is enough that
        // the temperatures fall from there; they need not have come back to where they began.
        EXPECT_LT(cooled.liquid, open.liquid);
        EXPECT_LT(cooled.pieces[0], open.pieces[0]);
        EXPECT_EQ(cooled.pieces[1], open.pieces[1]);
        EXPECT_EQ(cooled.gases, open.gases) << "the gas is not cooled";
        b.moved(b.registry("MainCooler"), -640, kH - 1);
    });
}

TEST(Match, StartLightsTheFlameAndEndPutsItOut)
{
    layOut();
    lab([&](Bench& b) {
        Atom match = b.registry("MainHeater");
        Atom flame = b.get(match, "movHeater");
        EXPECT_EQ(script::utf8(qorex::script::toString(b.env, b.get(match, "blendMode"))), "screen");
        EXPECT_FALSE(b.flag(match, "mouseEnabled"));
        EXPECT_FALSE(b.flag(match, "mouseChildren"));
        EXPECT_EQ(b.num(match, "HEAT"), 11);
        // Frame 1 is the unlit flame and frame 2 the lit one. Both are read with no player frame
        // in between, so Start and end have to move the playhead during the call itself.
        EXPECT_EQ(b.num(flame, "currentFrame"), 1);
        b.call(match, "Start");
        EXPECT_TRUE(b.flag(match, "isOpen"));
        EXPECT_EQ(b.num(flame, "currentFrame"), 2);
        // The match works frame by frame through this listener. Start must add it and end must
        // take it away, or a match that has been put out would go on running.
        EXPECT_TRUE(qorex::script::toBoolean(b.env, b.call(match, "hasEventListener", {b.text("enterFrame")})));
        b.call(match, "end");
        EXPECT_FALSE(b.flag(match, "isOpen"));
        EXPECT_EQ(b.num(flame, "currentFrame"), 1);
        EXPECT_FALSE(qorex::script::toBoolean(b.env, b.call(match, "hasEventListener", {b.text("enterFrame")})));
    });
}

TEST(Match, TheFirstSymbolOfTheTableInAFormulaGivesTheFlameColour)
{
    layOut();
    // The colours are 0xRRGGBB. A compound takes the colour of the symbol found in it, so NaCl
    // burns like Na and CuSO4 has a tint through Cu. Formulas with more than one possible symbol
    // show that the table's order decides.
    const std::pair<const char*, uint32_t> cases[] = {
        {"Na", 0xFFFF00}, {"NaCl", 0xFFFF00}, {"K", 0xEB005D}, {"KCl", 0xEB005D},
        // K comes before Mn in the table.
        {"KMnO4", 0xEB005D}, {"Be", 0xFFFFFF}, {"Al", 0xFFFFFF}, {"Al2O3", 0xFFFFFF}, {"CuSO4", 0x00D7AA}, {"Fe", 0xCD9600},
        // No symbol of the table: no tint.
        {"H2O", 0},
    };
    lab([&](Bench& b) {
        for (auto [code, colour] : cases) {
            Atom chem = qorex::atomOrNull(ids::DatabaseBodies::static_GetChem(b.env, script::blockClass(b.env, ids::classes::Database::names::self),
                                                                               script::newText(b.env, code)));
            // A code unknown to the database stops the body here, before a null chemical is given
            // to a piece and read by flameColor.
            ASSERT_TRUE(qorex::isObjectAtom(chem)) << code;
            // A bare piece is enough, neither formed nor put on the stage, because the colour is
            // worked out from its chem alone.
            Atom piece = b.make(ids::classes::Mass::names::self);
            b.set(piece, "chem", chem);
            EXPECT_EQ(ids::HeaterBodies::flameColor(b.env, qorex::atomPointer<OxmObject>(b.registry("MainHeater")), piece), double(colour)) << code;
        }
    });
}

// The pointer moved to (x, y) between two frames.
void pointTo(double x, double y)
{
    // Code 1 is a move with no button pressed, stamped 5 ms after the session's present clock so
    // that the next frame finds the pointer in its new place.
    coreplayer::InputLine line;
    line.timeMs = int64_t(sceneSession().nowMs()) + 5;
    line.word = "mouse";
    line.args = {"1", std::to_string(int(x)), std::to_string(int(y))};
    ASSERT_EQ(sceneSession().replay(line), "");
}

// The tint the match shows: the offsets of its colour transform.
std::vector<double> tintOf(Bench& b)
{
    // The transform is read from the whole match, so this is the tint on screen and not a value
    // kept by the script. No tint reads as {1, 0, 0, 0}. The red multiplier is read for all three
    // colours.
    Atom transform = b.get(b.get(b.registry("MainHeater"), "transform"), "colorTransform");
    return {b.num(transform, "redMultiplier"), b.num(transform, "redOffset"), b.num(transform, "greenOffset"), b.num(transform, "blueOffset")};
}

TEST(Match, OnlyTheFirstPieceUnderTheFlameIsHeatedAndGivesItsColour)
{
    layOut();
    // Still pieces: the simulation paused, the flame's own frame runs on.
    std::vector<Atom> pieces;
    lab([&](Bench& b) {
        // With the simulation running, the pieces could fall away from the finger while the test
        // waits. The match is expected to work during the pause all the same.
        ids::mainStaticSlots::set_Running(b.main(), false);
        for (int i = 0; i < 3; ++i) {
            Atom m = b.make(ids::classes::Mass::names::self);
            b.call(qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(b.main())), "addChild", {m});
            pieces.push_back(m);
        }
    });
    frames(1);
    lab([&](Bench& b) {
        // Sodium and iron under the finger at (320, 300), copper far from it.
        const std::pair<const char*, double> made[] = {{"Na", 300}, {"Fe", 300}, {"Cu", 900}};
        // Sodium and iron share the point (320, 300), so position cannot decide between them.
        // Sodium is the earlier of the two both in the display order and in the registry, as "M2"
        // before "M3".
        for (size_t i = 0; i < pieces.size(); ++i) {
            Atom chem = qorex::atomOrNull(ids::DatabaseBodies::static_GetChem(b.env, script::blockClass(b.env, ids::classes::Database::names::self),
                                                                               script::newText(b.env, made[i].first)));
            b.set(pieces[i], "x", b.n(320));
            b.set(pieces[i], "y", b.n(made[i].second));
            b.call(pieces[i], "initForm", {b.n(10), chem});
            script::setIndexed(b.env, b.get(b.main()->atom(), "MassLib"), b.text(("M" + std::to_string(i + 2)).c_str()), pieces[i]);
        }
        ids::mainStaticSlots::set_MassId(b.main(), 4);
    });
    // The pointer is in place before the match is lit, which lets the next check show that the
    // position alone gives no tint.
    pointTo(320, 300);
    frames(2);
    lab([&](Bench& b) {
        EXPECT_EQ(tintOf(b), (std::vector<double> {1, 0, 0, 0})) << "no tint before the match burns";
        b.call(b.registry("MainHeater"), "Start");
    });
    // These frames let the tint reach its full strength before anything is measured, so the second
    // stretch of five frames tests heating with a steady flame.
    frames(15);
    std::vector<double> before;
    lab([&](Bench& b) {
        for (Atom piece : pieces)
            before.push_back(qorex::script::toNumber(b.env, b.call(piece, "getTemp")));
    });
    frames(5);
    lab([&](Bench& b) {
        std::vector<double> now;
        for (Atom piece : pieces)
            now.push_back(qorex::script::toNumber(b.env, b.call(piece, "getTemp")));
        EXPECT_GT(now[0], before[0]) << "the first piece under the flame";
        // Iron lies at the very same point as sodium, so an unchanged value here shows that the
        // match stops at the first piece it finds.
        EXPECT_EQ(now[1], before[1]) << "the second one under it";
        EXPECT_EQ(now[2], before[2]) << "the one away from it";
        const std::vector<double> tint = tintOf(b);
        // Multipliers read back in 1/256 steps.
        EXPECT_NEAR(tint[0], 0.1, 1.0 / 256);
        // Sodium's colour is 0xFFFF00. A tint of nine tenths keeps 0.1 of the original and adds
        // 0.9 * 255 = 229.5, read back as 230, to red and to green, and nothing to blue.
        EXPECT_EQ(tint[1], 230);
        EXPECT_EQ(tint[2], 230);
        EXPECT_EQ(tint[3], 0);
    });
    // Away from every piece: no tint, nothing more heated.
    pointTo(320, 60);
    // As many frames as the tint was given to appear, this time for it to go. The match is still
    // burning, so the loss of colour comes from having no piece under it.
    frames(15);
    lab([&](Bench& b) {
        EXPECT_EQ(tintOf(b), (std::vector<double> {1, 0, 0, 0}));
        // The match is put out and the simulation resumed, so that neither state is left behind in
        // the session the tests share.
        b.call(b.registry("MainHeater"), "end");
        ids::mainStaticSlots::set_Running(b.main(), true);
    });
}

// The top wall of the world: active while the vessel is closed.
bool wallClosed(Bench& b) { return qorex::script::toBoolean(b.env, b.call(b.get(b.registry("MainSolid"), "WallUp"), "IsActive")); }

TEST(Closers, LidAndFilterLockExactlyInPlaceAndHideTheOtherTwo)
{
    layOut();
    struct Step {
        // Where the closer is moved to, and what must hold right after the move: locked or not,
        // and how opaque it is. No frame is run in between, so nothing here may depend on a fade.
        double x;
        bool locked;
        double alpha;
    };
    struct Case {
        const char* closer;
        std::vector<const char*> others;
        std::vector<Step> steps;
    };
    // The filter is stowed at -640 and locks at 0; the lid is stowed at 0 and locks at -640. Being
    // 4 px off the locking place already unlocks. A closer is transparent only at its stowed end
    // and opaque everywhere else, even half way. Each case ends stowed, which leaves the other
    // instruments visible for the next.
    const Case cases[] = {
        {"MainFilter", {"MainCap", "MainSeparator"}, {{-640, false, 0}, {-300, false, 1}, {0, true, 1}, {0, true, 1}, {4, false, 1}, {-640, false, 0}}},
        {"MainCap", {"MainFilter", "MainSeparator"}, {{0, false, 0}, {-300, false, 1}, {-640, true, 1}, {-640, true, 1}, {-636, false, 1}, {0, false, 0}}},
    };
    for (const Case& c : cases) {
        lab([&](Bench& b) {
            Atom closer = b.registry(c.closer);
            for (const Step& s : c.steps) {
                SCOPED_TRACE(std::string(c.closer) + " at x=" + std::to_string(s.x));
                b.moved(closer, s.x, 0);
                EXPECT_EQ(b.flag(closer, "isLock"), s.locked);
                // The lock flag and the wall in the physics world are separate things. They are
                // checked together, because a closer that looks shut while the wall is inactive
                // would let pieces through.
                EXPECT_EQ(wallClosed(b), s.locked);
                EXPECT_EQ(b.num(closer, "alpha"), s.alpha);
                for (const char* other : c.others)
                    EXPECT_EQ(b.flag(b.registry(other), "visible"), !s.locked) << other;
            }
        });
    }
}

TEST(Closers, TheFilterLightsTheMouthsCornersWhileLocked)
{
    layOut();
    // A corner's parts are found by two names, the side and then the part: movBack switches at
    // once, while movLine fades over several frames.
    auto corner = [](Bench& b, const char* side, const char* part) { return b.get(b.get(b.registry("MainCapCorner"), side), part); };
    lab([&](Bench& b) {
        // Whatever the rim lines show, the fade starts from 1.
        b.set(corner(b, "movLeftCorner", "movLine"), "alpha", b.n(0.5));
        // Locking acts within this call: the backs are opaque and the line that was set to 0.5 is
        // at 1 again before any frame has run.
        b.moved(b.registry("MainFilter"), 0, 0);
        for (const char* side : {"movLeftCorner", "movRightCorner"}) {
            EXPECT_EQ(b.num(corner(b, side, "movBack"), "alpha"), 1) << side;
            EXPECT_NEAR(b.num(corner(b, side, "movLine"), "alpha"), 1, 1.0 / 256) << side;
        }
        EXPECT_EQ(b.num(b.registry("MainFilter"), "filterSpeed"), 0.2);
    });
    // Twelve frames carry the lines from 1 down to 0.3, where the fade rests while the filter
    // stays locked.
    frames(12);
    lab([&](Bench& b) {
        for (const char* side : {"movLeftCorner", "movRightCorner"})
            EXPECT_NEAR(b.num(corner(b, side, "movLine"), "alpha"), 0.3, 1.0 / 256) << side;
        // Unlocking hides the backs immediately, but the lines do not jump: they are still at 0.3
        // here and climb back to 1 during the following frames.
        b.moved(b.registry("MainFilter"), -20, 0);
        for (const char* side : {"movLeftCorner", "movRightCorner"}) {
            EXPECT_EQ(b.num(corner(b, side, "movBack"), "alpha"), 0) << side;
            EXPECT_NEAR(b.num(corner(b, side, "movLine"), "alpha"), 0.3, 1.0 / 256) << side;
        }
    });
    frames(12);
    lab([&](Bench& b) {
        for (const char* side : {"movLeftCorner", "movRightCorner"})
            EXPECT_NEAR(b.num(corner(b, side, "movLine"), "alpha"), 1, 1.0 / 256) << side;
        b.moved(b.registry("MainFilter"), -640, 0);
    });
}

TEST(Closers, ALockedLidKeepsARisingPieceInAndAnOpenOneLetsItOut)
{
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "lid locked" : "lid open");
        layOut();
        Atom body = 0;
        lab([&](Bench& b) {
            if (locked)
                b.moved(b.registry("MainCap"), -640, 0);
            // The body starts in mid-vessel with free space above it. Reversed gravity then drives
            // it towards the mouth, where the lid alone decides what happens.
            body = b.box(320, 300, 42);
            b.call(b.registry("MainSolid"), "SetAntiG", {qorex::kTrueAtom});
        });
        // Long enough for the piece to travel from y = 300 to the top, and to come to rest there
        // when the lid holds it.
        frames(90);
        lab([&](Bench& b) {
            // The top wall's lower face is level with y = 0, so a box of side 42 stops with its
            // centre at 42 / 2 = 21. Without the lid the centre passes 0 and leaves the vessel.
            if (locked)
                EXPECT_NEAR(b.py(body), 21, 1.5) << "against the closed top wall";
            else
                EXPECT_LT(b.py(body), 0) << "out through the top";
            b.call(b.registry("MainSolid"), "SetAntiG", {qorex::kFalseAtom});
            b.moved(b.registry("MainCap"), 0, 0);
        });
    }
}

TEST(Separator, LoweredItLocksReversesGravityAndCarriesThePiecesUp)
{
    layOut();
    // The stowed position is 113.6 px above the stage, and the wall's base is 19.312 px below the
    // top edge. The wall body's centre is expected 10 px above that face, at 9.312.
    const double stowed = -kH * 10 / 100, wallBase = kH * 1.7 / 100;
    Atom body = 0;
    lab([&](Bench& b) {
        Atom separator = b.registry("MainSeparator"), solid = b.registry("MainSolid");
        EXPECT_NEAR(b.num(separator, "y"), stowed, kTwip);
        body = b.box(320, 600, 42);
        // On its way down: nothing locked, gravity as it was.
        b.moved(separator, 0, -50);
        EXPECT_FALSE(b.flag(separator, "isLock"));
        // antiG is the direction of gravity as a factor: 1 pulls down as usual and -1 pulls up.
        EXPECT_EQ(b.num(solid, "antiG"), 1);
        // Arriving exactly at y = 0 is what locks the separator, opens it, closes the wall and
        // turns gravity round, all within this one call.
        b.moved(separator, 0, 0);
        EXPECT_TRUE(b.flag(separator, "isLock"));
        EXPECT_TRUE(b.flag(separator, "isOpen"));
        EXPECT_EQ(b.num(solid, "antiG"), -1);
        EXPECT_TRUE(wallClosed(b));
        // The separator sets the lid's own lock flag although the lid is hidden and was not moved,
        // so code that asks the lid whether the vessel is closed gets the right answer here too.
        EXPECT_TRUE(b.flag(b.registry("MainCap"), "isLock")) << "the vessel is closed as by the lid";
        EXPECT_FALSE(b.flag(b.registry("MainCap"), "visible"));
        EXPECT_FALSE(b.flag(b.registry("MainFilter"), "visible"));
        // The lid body's lower face at H(1.7) with the burner stowed.
        EXPECT_NEAR(b.num(b.call(b.get(solid, "WallUp"), "GetPosition"), "y") * kScale, wallBase - 10, 1e-5);
    });
    // The piece has to rise from y = 600 to just under the plate, which takes more frames than the
    // lid test's start at 300.
    frames(120);
    lab([&](Bench& b) {
        // The box rests with its top against the wall's face at 19.312, so its centre is half a
        // side lower: 19.312 + 21 = 40.312.
        EXPECT_NEAR(b.py(body), wallBase + 21, 1.5) << "gathered under the plate";
        // Raised again while locked: the plate carries the piece up with it.
        b.moved(b.registry("MainSeparator"), 0, -10);
        // Leaving y = 0 does not switch the separator off. At -10 it remains open and the wall
        // goes up by the same 10 px, from 9.312 to -0.688.
        EXPECT_TRUE(b.flag(b.registry("MainSeparator"), "isOpen"));
        EXPECT_NEAR(b.num(b.call(b.get(b.registry("MainSolid"), "WallUp"), "GetPosition"), "y") * kScale, wallBase - 10 - 10, 1e-5);
        // Pulled past the lowered position: gravity back, still locked.
        b.moved(b.registry("MainSeparator"), 0, 8);
        // Open and locked part company here: 8 px past the lowered position gravity is normal
        // again, yet the separator remains locked until it is stowed.
        EXPECT_TRUE(b.flag(b.registry("MainSeparator"), "isLock"));
        EXPECT_FALSE(b.flag(b.registry("MainSeparator"), "isOpen"));
        EXPECT_EQ(b.num(b.registry("MainSolid"), "antiG"), 1);
        // Stowed: unlocked, the lid and the filter back.
        b.moved(b.registry("MainSeparator"), 0, stowed);
        // Stowing undoes everything that locking did to the others: the lid's borrowed lock, the
        // two hidden closers and the closed wall.
        EXPECT_FALSE(b.flag(b.registry("MainSeparator"), "isLock"));
        EXPECT_FALSE(b.flag(b.registry("MainCap"), "isLock"));
        EXPECT_TRUE(b.flag(b.registry("MainCap"), "visible"));
        EXPECT_TRUE(b.flag(b.registry("MainFilter"), "visible"));
        EXPECT_FALSE(wallClosed(b));
    });
}

TEST(Blender, ReleasedInItSpeedsUpToThirteenAndTheLiquidShowsPointEight)
{
    layOut();
    Atom blender = 0, mint = 0;
    lab([&](Bench& b) {
        blender = b.registry("MainBlender");
        mint = qorex::atomOrNull(ids::DatabaseBodies::static_GetChem(b.env, script::blockClass(b.env, ids::classes::Database::names::self),
                                                                      script::newText(b.env, "Mint")));
        b.call(b.registry("MainLiquid"), "addVolume", {b.n(100), mint, b.n(25)});
        // A blender at rest has a blending value of 1, not 0, so 1 is also what it must return to
        // when switched off.
        EXPECT_EQ(b.num(blender, "blending"), 1);
        // Held in by the finger: still off.
        b.set(blender, "dragging", qorex::kTrueAtom);
        // Both calls put the blender at the same place, y = 1136, and differ only in the dragging
        // flag. The second call is needed because the change of the flag is noticed by the hook,
        // not by the assignment.
        b.moved(blender, 0, kH);
        EXPECT_FALSE(b.flag(blender, "isOpen"));
        b.set(blender, "dragging", qorex::kFalseAtom);
        b.moved(blender, 0, kH);
        EXPECT_TRUE(b.flag(blender, "isOpen"));
    });
    // The liquid's opacity is calculated afresh from its present chemicals at every call, so the
    // same question can be asked while the blender runs and after it has stopped.
    auto alpha = [&](Bench& b) {
        return ids::AverageColorBodies::static_CalcAlpha(b.env, script::blockClass(b.env, ids::classes::AverageColor::names::self),
                                                         qorex::atomPointer<OxmObject>(b.get(b.registry("MainLiquid"), "chemList")));
    };
    // The climb is gradual: half way from 1 to 13 is 7, and after 100 frames the value must lie
    // within 1 of that. The opacity, in contrast, is already exactly 0.8.
    frames(100);
    lab([&](Bench& b) {
        const double halfway = b.num(blender, "blending");
        EXPECT_GT(halfway, 6);
        EXPECT_LT(halfway, 8);
        EXPECT_EQ(alpha(b), 0.8);
    });
    // With 220 frames in all, the climb is over. Reaching 13 exactly shows that the value stops
    // there instead of growing with every further frame.
    frames(120);
    lab([&](Bench& b) {
        EXPECT_NEAR(b.num(blender, "blending"), 13, 1e-9);
        EXPECT_NEAR(b.num(blender, "speed"), 0.2, 1e-9);
        // The shelf open: the blade stands still.
        b.set(b.registry("ReagentLibrary"), "isOpen", qorex::kTrueAtom);
        // The 5 is a marker between rest and full speed. If the blender's frame still ran the
        // blade, three frames would change it.
        b.set(blender, "blending", b.n(5));
    });
    frames(3);
    lab([&](Bench& b) {
        EXPECT_EQ(b.num(blender, "blending"), 5);
        // The shelf is closed again first, because while it is open the blade is held for that
        // reason and the frozen liquid would not be tested.
        b.set(b.registry("ReagentLibrary"), "isOpen", qorex::kFalseAtom);
        // A frozen liquid holds the blade (the liquid's own frame would thaw
        // water at 25 degrees, so the blender's frame runs alone here).
        b.set(b.registry("MainLiquid"), "isFrozen", qorex::kTrueAtom);
        // The event is sent to the blender alone, so its listener runs once while the liquid and
        // the rest of the scene stand still.
        b.call(blender, "dispatchEvent", {script::playerInstance(b.env, qorex::scriptblocks::player::classes::Event::id, {b.text("enterFrame")})});
        // The two ways of holding the blade differ: an open shelf leaves the blending value as it
        // is, but a frozen liquid sends blending and speed back to their starting values, so a
        // thawed one has to speed up again.
        EXPECT_EQ(b.num(blender, "blending"), 1);
        EXPECT_EQ(b.num(blender, "speed"), 0.001);
        b.set(b.registry("MainLiquid"), "isFrozen", qorex::kFalseAtom);
        // Below the bottom edge: off at once.
        b.moved(blender, 0, kH + 1);
        // One pixel below the bottom edge is enough to switch off, and blending is back at 1 with
        // no frame run.
        EXPECT_FALSE(b.flag(blender, "isOpen"));
        EXPECT_EQ(b.num(blender, "blending"), 1);
        // The opacity drops back from the fixed 0.8 to a lower value of the liquid's own, which is
        // why it is given as a range.
        const double off = alpha(b);
        EXPECT_GT(off, 0.3);
        EXPECT_LT(off, 0.8);
        b.moved(blender, 0, kH + kH * 10 / 100);
    });
}

// Each entry is both the argument to Show and the name of a clip inside the panel, so the spelling
// must match the artwork letter by letter.
const char* const kDemonstrations[] = {"Burner", "Match", "Lid", "Zivuru", "Blender", "Separator", "Condensor", "Filter", "Meter"};

TEST(Demonstrations, EachPausesTheLabAndATapOnThePanelEndsIt)
{
    layOut();
    std::vector<std::string> names(std::begin(kDemonstrations), std::end(kDemonstrations));
    // Neither the empty name nor the lower-case "burner" matches a clip. The panel must still
    // open, pause the lab and close on a tap, with every clip hidden.
    names.push_back("");
    names.push_back("burner");
    for (const std::string& name : names) {
        SCOPED_TRACE("demonstration \"" + name + "\"");
        lab([&](Bench& b) {
            Atom video = b.registry("MainVideo");
            b.call(video, "Show", {b.text(name.c_str())});
            EXPECT_FALSE(ids::mainStaticSlots::get_Running(b.main()));
            EXPECT_TRUE(b.flag(video, "visible"));
            // The stage runs at 25 frames a second during a demonstration and at 45 after it, so a
            // panel that closed without restoring the rate would slow the whole lab.
            EXPECT_EQ(b.num(b.stage(), "frameRate"), 25);
            for (const char* clip : kDemonstrations) {
                // The comparison is between a char pointer and a std::string, so it compares the
                // letters and respects their case.
                EXPECT_EQ(b.flag(b.get(video, clip), "visible"), clip == name) << clip;
                if (clip == name) {
                    // Show leaves the chosen clip on frame 2 before any player frame has run, and
                    // the later check for more than 2 therefore proves that it moves on by itself.
                    EXPECT_EQ(b.num(b.get(video, clip), "currentFrame"), 2);
                }
            }
        });
        frames(3);
        lab([&](Bench& b) {
            for (const char* clip : kDemonstrations) {
                if (clip == name) {
                    EXPECT_GT(b.num(b.get(b.registry("MainVideo"), clip), "currentFrame"), 2) << "it plays";
                }
            }
        });
        tap(320, 600);
        lab([&](Bench& b) {
            // The lab runs again as a direct result of the tap, before the next frame. The panel
            // itself goes later, which is why its visibility is checked after the twelve frames
            // below.
            EXPECT_TRUE(ids::mainStaticSlots::get_Running(b.main()));
            EXPECT_EQ(b.num(b.stage(), "frameRate"), 45);
        });
        frames(12);
        lab([&](Bench& b) {
            Atom video = b.registry("MainVideo");
            EXPECT_FALSE(b.flag(video, "visible"));
            for (const char* clip : kDemonstrations)
                EXPECT_FALSE(b.flag(b.get(video, clip), "visible")) << clip;
        });
    }
}

TEST(Demonstrations, TheSettingsPageClosesTheShelfAndATapOnItsSheetClosesIt)
{
    layOut();
    lab([&](Bench& b) {
        b.call(b.registry("ReagentLibrary"), "Open", {qorex::kTrueAtom});
    });
    // The shelf needs time to open, and the test is worth going on with only if it really is open;
    // hence the fatal check that follows.
    frames(30);
    lab([&](Bench& b) {
        ASSERT_TRUE(b.flag(b.registry("ReagentLibrary"), "isOpen"));
        // The badge as a first run shows it; the artwork has it hidden.
        Atom badge = b.get(b.registry("HelpIconIn"), "iconNew");
        b.set(badge, "visible", qorex::kTrueAtom);
        ASSERT_TRUE(b.flag(badge, "visible"));
        b.call(b.registry("MainSetting"), "Open", {qorex::kTrueAtom});
        EXPECT_TRUE(b.flag(b.registry("MainSetting"), "visible"));
        // The badge goes in the call that opens the page, while the shelf and the page's own fade
        // are given eight frames.
        EXPECT_FALSE(b.flag(badge, "visible"));
    });
    frames(8);
    lab([&](Bench& b) {
        EXPECT_FALSE(b.flag(b.registry("ReagentLibrary"), "isOpen"));
        EXPECT_EQ(b.num(b.registry("MainSetting"), "alpha"), 1);
    });
    // A point near the bottom of the 1136 px stage, on the page's sheet. The page is then given as
    // many frames to fade out as it had to fade in.
    tap(320, 1100);
    frames(8);
    lab([&](Bench& b) { EXPECT_FALSE(b.flag(b.registry("MainSetting"), "visible")); });
}

TEST(Corners, EachPlacesItsTwoCornersAtTheScreensEdges)
{
    // Which class to build, and the edge its corners belong to: 0 for the two at the mouth, the
    // stage height for the one at the floor.
    struct Case {
        uint32_t className;
        double y;
    };
    const Case cases[] = {{ids::classes::CapCorner::names::self, 0}, {ids::classes::FilterCorner::names::self, 0},
                          {ids::classes::RoundCorner::names::self, kH}};
    layOut();
    lab([&](Bench& b) {
        for (const Case& c : cases) {
            // The corners are built but not added to the stage, so their size and place have to be
            // settled by the time the constructor returns.
            Atom corners = b.make(c.className);
            EXPECT_FALSE(b.flag(corners, "mouseEnabled"));
            EXPECT_FALSE(b.flag(corners, "mouseChildren"));
            const std::pair<const char*, double> sides[] = {{"movLeftCorner", 0}, {"movRightCorner", kW}};
            for (auto [side, x] : sides) {
                Atom corner = b.get(corners, side);
                // A corner is a square of 640 * 8 / 100 = 51.2 px.
                EXPECT_NEAR(b.num(corner, "width"), kW * 8 / 100, kTwip) << side;
                EXPECT_NEAR(b.num(corner, "height"), b.num(corner, "width"), kTwip) << side;
                EXPECT_NEAR(b.num(corner, "x"), x, kTwip) << side;
                EXPECT_NEAR(b.num(corner, "y"), c.y, kTwip) << side;
            }
        }
    });
}

// A timeline clip of class 'className' on the stage at (x, y).
Atom onStage(Bench& b, uint32_t className, double x, double y)
{
    // The clip is positioned before it is added, so its scripts find it in place from their first
    // frame on. It goes in as the last child, which the next layOut() removes.
    Atom clip = b.make(className);
    b.set(clip, "x", b.n(x));
    b.set(clip, "y", b.n(y));
    b.call(b.stage(), "addChild", {clip});
    return clip;
}

TEST(TimelineClips, SmokeLoopsThirtyFiveToSixtySevenAfterItsFirstPass)
{
    layOut();
    Atom smoke = 0;
    lab([&](Bench& b) { smoke = onStage(b, ids::classes::Smoke2_62::names::self, 100, 100); });
    std::vector<double> seen;
    // One reading after every single frame, so that no step of the playhead is missed and each
    // jump back can be seen.
    for (int f = 0; f < 200; ++f) {
        frames(1);
        lab([&](Bench& b) { seen.push_back(b.num(smoke, "currentFrame")); });
    }
    // Frame 67's script sends the playhead back as it arrives there: the
    // first pass ends where the frame number first falls.
    std::string trail;
    for (double f : seen)
        trail += " " + std::to_string(int(f));
    // The search starts at the second reading because each is compared with the one before it.
    // Equal neighbours do not end the pass; only a falling number does.
    size_t firstPass = 1;
    while (firstPass < seen.size() && seen[firstPass] >= seen[firstPass - 1])
        ++firstPass;
    ASSERT_LT(firstPass, seen.size()) << "it loops; seen" << trail;
    int loops = 0;
    // Starting at the first fall means that the jump ending the first pass is checked and counted
    // too.
    for (size_t i = firstPass; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 35) << "frame " << i << trail;
        EXPECT_LE(seen[i], 67) << "frame " << i << trail;
        if (seen[i] < seen[i - 1]) {
            ++loops;
            EXPECT_EQ(seen[i], 35) << trail;
        }
    }
    // The first pass uses up about 67 of the 200 readings. The loop from 35 to 67 takes at most 33
    // frames, so the remaining 133 or so have room for at least four jumps.
    EXPECT_GE(loops, 4);
}

TEST(TimelineClips, TheLogoEndsHiddenOnItsLastFrame)
{
    layOut();
    Atom logo = 0;
    lab([&](Bench& b) {
        logo = onStage(b, ids::classes::Logo_1::names::self, 320, 568);
        // Playing from frame 1 gives the frame counts below a known start: they add up to 40, 95,
        // 104 and 114 frames.
        b.call(logo, "gotoAndPlay", {b.n(1)});
    });
    // It stands full size, then has shrunk away before the welcome banner
    // fades in (from frame 96), while still visible.
    frames(40);
    lab([&](Bench& b) { EXPECT_NEAR(b.num(logo, "height"), 69.0, 1.0); });   // the flask and its outline
    frames(55);
    // A height of 0 and the visible flag are separate matters: the logo has shrunk to nothing by
    // now, and yet it is hidden only by the script at its end.
    lab([&](Bench& b) { EXPECT_EQ(b.num(logo, "height"), 0); });
    frames(9);
    lab([&](Bench& b) { EXPECT_TRUE(b.flag(logo, "visible")); });
    frames(10);
    lab([&](Bench& b) {
        EXPECT_FALSE(b.flag(logo, "visible"));
        // 114 frames are more than the 107 of the timeline, so standing on 107 means that the clip
        // has stopped. The five further frames confirm that it does not start over.
        EXPECT_EQ(b.num(logo, "currentFrame"), 107);
    });
    frames(5);
    lab([&](Bench& b) { EXPECT_EQ(b.num(logo, "currentFrame"), 107); });
}

// The lab's root has no igniter point: the two flame clips that would
// follow one keep their place and raise nothing, frame after frame.
TEST(TimelineClips, FlameClipsWithoutAnIgniterPointKeepTheirPlace)
{
    layOut();
    std::vector<Atom> clips;
    lab([&](Bench& b) {
        clips.push_back(onStage(b, ids::classes::SmokeFlame_29::names::self, 100, 200));
        clips.push_back(onStage(b, ids::classes::MoreIgnEffect_30::names::self, 150, 250));
    });
    std::vector<double> frames29;
    // Several times the length of the timeline, so the clips go through their frame scripts again
    // and again; a script that raised an error for want of the igniter point would fail in
    // frames().
    for (int f = 0; f < 500; ++f) {
        frames(1);
        lab([&](Bench& b) { frames29.push_back(b.num(clips[0], "currentFrame")); });
    }
    lab([&](Bench& b) {
        EXPECT_NEAR(b.num(clips[0], "x"), 100, kTwip);
        EXPECT_NEAR(b.num(clips[0], "y"), 200, kTwip);
        EXPECT_NEAR(b.num(clips[1], "x"), 150, kTwip);
        EXPECT_NEAR(b.num(clips[1], "y"), 250, kTwip);
        // Its scripts ran: it loops back from 78 to 35.
        EXPECT_NE(std::find(frames29.begin(), frames29.end(), 35.0), frames29.end());
        // As with the smoke, the jump happens on arrival, so the frame that carries the script is
        // not among the readings.
        EXPECT_EQ(std::find(frames29.begin(), frames29.end(), 78.0), frames29.end());
    });
}

TEST(TimelineClips, AFlameDotFollowsTheFingerTiltedWithTheDevice)
{
    layOut();
    Atom dot = 0;
    lab([&](Bench& b) {
        dot = onStage(b, ids::classes::iFlameDot_26::names::self, 10, 10);
        qorex::ClassClosure* ameter = script::blockClass(b.env, ids::classes::Ameter::names::self);
        // The tilt is set after layOut(), which puts it to 0. It is in radians, pi / 6, whereas
        // the clip's rotation read below is in degrees, 30.
        ids::AmeterStaticSlots::set_angle(ameter, std::acos(-1.0) / 6);
    });
    coreplayer::InputLine move;
    move.timeMs = int64_t(sceneSession().nowMs()) + 5;
    move.word = "mouse";
    move.args = {"1", "200", "400"};
    ASSERT_EQ(sceneSession().replay(move), "");
    std::vector<double> seen;
    for (int f = 0; f < 40; ++f) {
        frames(1);
        lab([&](Bench& b) { seen.push_back(b.num(dot, "currentFrame")); });
    }
    lab([&](Bench& b) {
        // The dot was put at (10, 10), so being at the pointer shows that it moved there by its
        // own script.
        EXPECT_NEAR(b.num(dot, "x"), 200, kTwip);
        EXPECT_NEAR(b.num(dot, "y"), 400, kTwip);
        // 30 degrees of tilt, within 2.5 either way.
        const double rotation = b.num(dot, "rotation");
        // The small allowance covers rounding in the conversion from radians, so a value exactly
        // on the limit still passes.
        EXPECT_GE(rotation, 27.5 - 1e-9);
        EXPECT_LE(rotation, 32.5 + 1e-9);
        qorex::ClassClosure* ameter = script::blockClass(b.env, ids::classes::Ameter::names::self);
        ids::AmeterStaticSlots::set_angle(ameter, 0);
    });
    // The first twelve readings are left out, as the clip needs them to get from its start into
    // the stretch from 10 to 19, where it then stays.
    for (size_t i = 12; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 10) << "frame " << i;
        EXPECT_LE(seen[i], 19) << "frame " << i;
    }
}

}  // namespace
}  // namespace lab::test
