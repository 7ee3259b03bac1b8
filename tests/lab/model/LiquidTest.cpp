// The vessel's liquid column and gas layer on the lab's scene movie (a
// 640 × 1136 stage with the lab's artwork and sounds), with the lab's
// catalogue installed: the add operations, heat, volume and its cap,
// freezing, the colour's easing, the tilted surface and its drawing, and the
// gas's leak and tint. Public operations are called by their script names;
// the frame steps, which are private, through their compiled bodies.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Au_Freeze.h"
#include "scriptblocks/lab/classes/Au_Putdown_liquid.h"
#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/GasMass.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/ZivUru.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/liquid/LiquidScript.h"
#include "lab/model/support/LabScript.h"
#include "lab/shell/code/LabCode.h"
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
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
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
constexpr double kRes = 3944;    // the phone's screen area per millilitre
constexpr uint32_t kSeed = 20261230;

struct Part {
    std::string code;
    double mass;
    double temp;
    bool solute;
    bool living;
};

struct Vessel {
    Env env;
    OxmObject* liquid;
    OxmObject* gas;

    qorex::ClassClosure* main() { return script::blockClass(env, ids::classes::main::names::self); }
    qorex::ClassClosure* ameter() { return script::blockClass(env, ids::classes::Ameter::names::self); }
    Atom n(double v) { return qorex::script::toAtom(env, v); }
    OxmObject* chem(const char* code)
    {
        OxmObject* c = ids::DatabaseBodies::static_GetChem(env, script::blockClass(env, ids::classes::Database::names::self), script::newText(env, code));
        EXPECT_NE(c, nullptr) << code;
        return c;
    }
    // object.name(args) by the script's own name lookup.
    Atom call(OxmObject* object, const char* name, qorex::script::Args args = {})
    {
        return qorex::script::callFunction(env, script::getNamed(env, object->atom(), name), object->atom(), args);
    }
    double number(OxmObject* object, const char* name) { return qorex::script::toNumber(env, script::getNamed(env, object->atom(), name)); }
    void pour(const char* code, double amount, double temp = 25) { call(liquid, "addVolume", {n(amount), chem(code)->atom(), n(temp)}); }
    void solo(const char* code, double amount, double temp = 25) { call(liquid, "addSoloVolume", {n(amount), chem(code)->atom(), n(temp)}); }
    std::vector<Part> parts()
    {
        std::vector<Part> out;
        Atom list = qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid));
        for (uint32_t i = 0; i < script::arrayLength(env, list); ++i) {
            OxmObject* c = qorex::atomPointer<OxmObject>(script::getIndexed(env, list, i));
            out.push_back({script::utf8(ids::ChemSlots::get_CName(ids::LiquidMassSlots::get_chem(c))), ids::LiquidMassSlots::get_mass(c),
                           ids::LiquidMassSlots::get_temp(c), ids::LiquidMassSlots::get_soluted(c), ids::LiquidMassSlots::get_Life(c)});
        }
        return out;
    }
    OxmObject* component(size_t index)
    {
        return qorex::atomPointer<OxmObject>(script::getIndexed(env, qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid)), uint32_t(index)));
    }
    // The device held still at 'degrees'.
    void tilt(double degrees)
    {
        const double a = degrees * kPi / 180;
        ids::AmeterStaticSlots::set_xfact(ameter(), std::sin(a));
        ids::AmeterStaticSlots::set_yfact(ameter(), std::cos(a));
        ids::AmeterStaticSlots::set_angle(ameter(), std::atan2(std::sin(a), std::cos(a)));
    }
    void lid(bool locked) { qorex::script::setProperty(env, ids::mainStaticSlots::get_MainCap(main()), kIsLock, qorex::script::toAtom(env, locked)); }
    void frame() { ids::LiquidBodies::redraw(env, liquid); }
    // A frame as the player gives it: "enterFrame" to every listener of the liquid.
    void tick()
    {
        call(liquid, "dispatchEvent", {script::playerInstance(env, qorex::scriptblocks::player::classes::Event::id, {script::textAtom(env, "enterFrame")})});
    }
    // What the pairing service was given to send, oldest first.
    std::vector<std::string> sent() { return lab::scene::pairingSent(env); }
    void filter(bool locked) { qorex::script::setProperty(env, ids::mainStaticSlots::get_MainFilter(main()), kIsLock, qorex::script::toAtom(env, locked)); }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    // The channel SoundBot keeps for a sound class: undefined before any
    // stream, null once stopped.
    Atom kept(const char* soundClass)
    {
        Atom table = ids::SoundBotStaticSlots::get_sclib(script::blockClass(env, ids::classes::SoundBot::names::self));
        return script::getNamed(env, table, soundClass);
    }
    double keptVolume(const char* soundClass)
    {
        return qorex::script::toNumber(env, script::getNamed(env, script::getNamed(env, kept(soundClass), "soundTransform"), "volume"));
    }
    double random() { return static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->random(); }
    void seed(uint32_t value) { static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = value; }

    static constexpr qorex::script::Literal kIsLock {"isLock"};
};

// 'body' with a liquid and a gas laid out on the stage of the lab's scene
// movie (a 640 × 1136 phone; its artwork and sounds bound to the lab's
// classes) as the document class lays them out, the catalogue installed,
// the device upright, the lid, the filter and the blender open (objects
// with only the flags the liquid reads).
probe::SceneSession* vesselSession = nullptr;

void withVessel(const std::function<void(Vessel&)>& body)
{
    const char* movie = std::getenv("LAB_SCENE_MOVIE");
    const char* content = std::getenv("LAB_CONTENT");
    ASSERT_TRUE(movie && content) << "LAB_SCENE_MOVIE and LAB_CONTENT name the scene movie and the catalogue";
    // One session for the process (see SceneSession); each vessel is new,
    // and so are the registry's entries and SoundBot's kept channels.
    if (!vesselSession) {
        vesselSession = new probe::SceneSession(movie, content, 0);
        ASSERT_EQ(vesselSession->error(), "");
        // The movie's first frame, before any vessel is made.
        ASSERT_TRUE(vesselSession->tick(0));
    }
    probe::SceneSession& session = *vesselSession;
    const std::string raised = session.run([&](Env env) {
        static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = kSeed;
        OxmObject* stage = session.stage();
        // The previous vessel leaves the stage; the movie's root (child 0) stays.
        for (double n = qorex::script::toNumber(env, script::getNamed(env, stage->atom(), "numChildren")); n > 1; --n)
            qorex::script::callFunction(env, script::getNamed(env, stage->atom(), "removeChildAt"), stage->atom(), {qorex::script::toAtom(env, n - 1)});
        ids::WindowBodies::static_init(env, script::blockClass(env, ids::classes::Window::names::self), stage);
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        ids::mainStaticSlots::set_Running(main, true);
        Atom dictionary = env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Dictionary)->atom();
        ids::mainStaticSlots::set_MassLib(main, qorex::atomPointer<OxmObject>(qorex::script::construct(env, dictionary, {qorex::kFalseAtom})));
        ids::mainStaticSlots::set_MassId(main, 1);
        ids::SoundBotStaticSlots::set_sclib(script::blockClass(env, ids::classes::SoundBot::names::self), qorex::script::newObject(env));
        lab::scene::recordPairing(env);
        ids::AmeterBodies::static_init(env, script::blockClass(env, ids::classes::Ameter::names::self));
        ids::mainStaticSlots::set_MainCap(main, qorex::script::newObject(env, {script::textAtom(env, "isLock"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainFilter(main, qorex::script::newObject(env, {script::textAtom(env, "isLock"), qorex::kFalseAtom,
                                                                                  script::textAtom(env, "filterSpeed"), qorex::script::toAtom(env, 0.2)}));
        ids::mainStaticSlots::set_MainBlender(main, qorex::script::newObject(env, {script::textAtom(env, "isOpen"), qorex::kFalseAtom}));
        Atom gas = qorex::script::construct(env, script::blockClass(env, ids::classes::Gas::names::self)->atom());
        Atom liquid = qorex::script::construct(env, script::blockClass(env, ids::classes::Liquid::names::self)->atom());
        ids::mainStaticSlots::set_MainGas(main, gas);
        ids::mainStaticSlots::set_MainLiquid(main, liquid);
        Vessel v {env, qorex::atomPointer<OxmObject>(liquid), qorex::atomPointer<OxmObject>(gas)};
        v.call(stage, "addChild", {gas});
        v.call(stage, "addChild", {liquid});
        v.call(v.gas, "init");
        v.call(v.liquid, "init");
        for (auto set : {&ids::mainStaticSlots::set_EffectPlace, &ids::mainStaticSlots::set_EffectPlaceUp}) {
            Atom effects = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
            set(main, qorex::atomPointer<OxmObject>(effects));
            v.call(stage, "addChild", {effects});
        }
        body(v);
    });
    EXPECT_EQ(raised, "");
}

void expectParts(const std::vector<Part>& got, const std::vector<Part>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].code, want[i].code);
        EXPECT_NEAR(got[i].mass, want[i].mass, 1e-9);
        EXPECT_NEAR(got[i].temp, want[i].temp, 1e-9);
        EXPECT_EQ(got[i].solute, want[i].solute);
        EXPECT_EQ(got[i].living, want[i].living);
    }
}

TEST(Liquid, PouringInMakesOneComponentPerChemicalAndState)
{
    const double water = 0.997;   // H2O's liquid density
    const struct {
        const char* name;
        std::function<void(Vessel&)> pours;
        std::vector<Part> want;
    } cases[] = {
        {"a new chemical starts at room temperature", [](Vessel& v) { v.pour("H2O", 100, 80); }, {{"H2O", 100, 25, false, true}}},
        {"more of it mixes its temperature and adds density x volume",
         [](Vessel& v) {
             v.pour("H2O", 100);
             v.pour("H2O", 100, 80);
         },
         {{"H2O", 100 + water * 100, 52.5, false, true}}},
        {"a solution brings nine tenths of water and half its amount dissolved", [](Vessel& v) { v.pour("Litmus", 100); },
         {{"H2O", 90, 25, false, true}, {"Litmus", 50, 25, true, true}}},
        {"dissolved and undissolved are two components",
         [](Vessel& v) {
             v.pour("H2O", 50);
             v.solo("H2O", 10);
             v.solo("H2O", 10, 25);
         },
         {{"H2O", 50, 25, false, true}, {"H2O", 10 + water * 10, 25, true, true}}},
        {"a melting piece's liquid keeps the piece's temperature",
         [](Vessel& v) { v.call(v.liquid, "addMeltVolume", {v.n(0.1), v.chem("H2O")->atom(), v.n(40)}); }, {{"H2O", 0.1, 40, false, true}}},
        {"a positive amount without a chemical adds nothing",
         [](Vessel& v) {
             v.pour("H2O", 100);
             v.call(v.liquid, "addVolume", {v.n(50)});
             v.call(v.liquid, "addVolume", {v.n(50), qorex::kNullObjectAtom, v.n(25)});
         },
         {{"H2O", 100, 25, false, true}}},
        {"an outflow without a chemical is shared by mass",
         [](Vessel& v) {
             v.pour("H2O", 60);
             v.pour("HNO3", 40);
             v.call(v.liquid, "addVolume", {v.n(-10)});
         },
         // The water goes first; the acid's share is taken of the total left.
         {{"H2O", 60 - 0.6 * 10 * water, 25, false, true},
          {"HNO3", 40 - 40 / (100 - 6 * water) * 10 * 1.51, 25, false, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        withVessel([&](Vessel& v) {
            c.pours(v);
            expectParts(v.parts(), c.want);
        });
    }
}

TEST(Liquid, HeatGoesToEachComponentByItsState)
{
    // 5 units: the water takes 5000 (11.96 degrees, capped at +1 a call),
    // the dissolved salt 5 (5 / 0.864 / 10 degrees).
    withVessel([](Vessel& v) {
        v.pour("H2O", 100);
        v.solo("NaCl", 10);
        v.call(v.liquid, "addThermal", {v.n(5)});
        expectParts(v.parts(), {{"H2O", 100, 26, false, true}, {"NaCl", 10, 25 + 5 / 0.864 / 10, true, true}});
        // The salt's rise is capped too.
        v.call(v.liquid, "addThermal", {v.n(20)});
        EXPECT_NEAR(v.parts()[1].temp, 26 + 5 / 0.864 / 10, 1e-9);
        // Cooling has no cap.
        v.call(v.liquid, "addThermal", {v.n(-0.418)});
        EXPECT_NEAR(v.parts()[0].temp, 27 - 0.418 * 1000 / 4.18 / 100, 1e-9);
    });
}

// Each frame a component steps towards room temperature and then towards
// the mixture's average, by heat that its own capacity turns into degrees.
// A speck of a solute (0.02 g of NaOH, 0.03 J per degree) would be thrown
// far past either target; each step stops at its target instead.
TEST(Liquid, ATemperatureStepStopsAtWhatItMovesTowards)
{
    struct Case {
        const char* name;
        double water;   // the water's temperature (100 g, first in the list)
        double speck;   // the solute's
        bool toRoom;    // the speck ends at room temperature plus the capped rise, else at the average
    };
    const Case cases[] = {
        {"just above room in boiling water: down to room, then up one degree", 100, 26, true},
        {"far above room in warm water: the same", 30, 150, true},
        {"at room above cool water: down to the average", 20, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withVessel([&](Vessel& v) {
            v.pour("H2O", 100);
            v.solo("NaOH", 0.02);
            ids::LiquidMassSlots::set_temp(v.component(0), c.water);
            ids::LiquidMassSlots::set_temp(v.component(1), c.speck);
            ids::LiquidBodies::calcTemp(v.env, v.liquid);
            const std::vector<Part> after = v.parts();
            ASSERT_EQ(after.size(), 2u);
            // The water itself barely moves (418 J per degree).
            EXPECT_NEAR(after[0].temp, c.water, 0.1);
            if (c.toRoom)
                EXPECT_EQ(after[1].temp, 26);
            else
                EXPECT_NEAR(after[1].temp, (100 * after[0].temp + 0.02 * 25) / 100.02, 1e-9);
        });
    }
}

TEST(Liquid, QueriesOfTheEmptyVessel)
{
    withVessel([](Vessel& v) {
        EXPECT_TRUE(std::isnan(qorex::script::toNumber(v.env, v.call(v.liquid, "getAvgTemp"))));
        EXPECT_EQ(qorex::script::toNumber(v.env, v.call(v.liquid, "getDensity")), 0);
        ids::LiquidSlots::set_visco(v.liquid, 0.3);
        EXPECT_EQ(qorex::script::toNumber(v.env, v.call(v.liquid, "getTotalVolume")), 0);
        EXPECT_EQ(v.number(v.liquid, "visco"), 0.7);
        EXPECT_FALSE(ids::LiquidSlots::get_isFrozen(v.liquid));
        // No boiling from a not-a-number average: the temperature step draws
        // no random number, where water at 90 degrees draws one each frame.
        auto drawsOf = [&](bool hot) {
            v.seed(7);
            const double first = v.random();
            v.seed(7);
            if (hot) {
                v.pour("H2O", 100);
                ids::LiquidMassSlots::set_temp(v.component(0), 90);
            }
            ids::LiquidBodies::calcTemp(v.env, v.liquid);
            return v.random() != first;
        };
        EXPECT_FALSE(drawsOf(false));
        EXPECT_TRUE(drawsOf(true));
    });
}

TEST(Liquid, BoilingKeepsItsSoundAtTheAveragesVolume)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100);
        ids::LiquidBodies::calcTemp(v.env, v.liquid);
        EXPECT_EQ(v.kept("Au_Boil"), qorex::kUndefinedAtom);
        // Above 45 degrees on average: the boiling sound at (a - 20) / 800.
        for (double temp : {60.0, 95.0}) {
            SCOPED_TRACE(temp);
            ids::LiquidMassSlots::set_temp(v.component(0), temp);
            ids::LiquidBodies::calcTemp(v.env, v.liquid);
            const double a = qorex::script::toNumber(v.env, v.call(v.liquid, "getAvgTemp")) - 25;
            ASSERT_GT(a, 20);
            EXPECT_EQ(script::utf8(qorex::script::toString(v.env, v.kept("Au_Boil"))), "[object SoundChannel]");
            // The channel keeps its volume in hundredths.
            EXPECT_NEAR(v.keptVolume("Au_Boil"), (a - 20) / 800, 0.01);
        }
        // Cooled below it, the sound stops.
        ids::LiquidMassSlots::set_temp(v.component(0), 40);
        ids::LiquidBodies::calcTemp(v.env, v.liquid);
        EXPECT_TRUE(qorex::isNullAtom(v.kept("Au_Boil")));
    });
}

TEST(Liquid, VolumeStopsAtEightyPerCentOfTheScreen)
{
    withVessel([](Vessel& v) {
        const double cap = kW * kH / kRes;
        EXPECT_DOUBLE_EQ(qorex::script::toNumber(v.env, v.call(v.liquid, "getCapVolume")), cap);
        v.pour("H2O", 100 * 0.997);
        v.frame();
        EXPECT_NEAR(v.number(v.liquid, "realVolume"), 100, 1e-9);
        EXPECT_NEAR(v.number(v.liquid, "liquidVolume"), 100 * kRes, 1e-6);
        for (int i = 0; i < 5; ++i) {
            v.pour("H2O", 40);
            v.frame();
            EXPECT_LE(v.number(v.liquid, "realVolume"), 0.8 * cap);
        }
        EXPECT_DOUBLE_EQ(v.number(v.liquid, "realVolume"), 0.8 * cap);
    });
}

TEST(Liquid, FreezesAtAboutOnePointFourThreeDegreesAndThaws)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100);
        // Down to 1.4 degrees (undissolved: heat × 1000 ÷ KH ÷ mass).
        v.call(v.liquid, "addThermal", {v.n(-(25 - 1.4) * 4.18 * 100 / 1000)});
        ASSERT_NEAR(v.parts()[0].temp, 1.4, 1e-9);
        v.call(v.liquid, "getTotalVolume");
        EXPECT_EQ(v.number(v.liquid, "visco"), 0);
        EXPECT_TRUE(ids::LiquidSlots::get_isFrozen(v.liquid));
        // Freezing plays its sound on a kept channel; stopped, it is not
        // started again while the liquid stays frozen: Freeze runs once.
        EXPECT_EQ(script::utf8(qorex::script::toString(v.env, v.kept("Au_Freeze"))), "[object SoundChannel]");
        EXPECT_NEAR(v.keptVolume("Au_Freeze"), 0.1, 0.01);
        v.call(script::blockClass(v.env, ids::classes::SoundBot::names::self), "streamStop",
               {qorex::script::construct(v.env, script::blockClass(v.env, ids::classes::Au_Freeze::names::self)->atom())});
        ASSERT_TRUE(qorex::isNullAtom(v.kept("Au_Freeze")));
        for (int i = 0; i < 3; ++i)
            v.call(v.liquid, "getTotalVolume");
        EXPECT_TRUE(qorex::isNullAtom(v.kept("Au_Freeze")));
        // Frozen: pieces add no volume, the depth stands still and the tilt no longer eases.
        EXPECT_EQ(qorex::script::toNumber(v.env, v.call(v.liquid, "getMassVolume")), 0);
        ids::LiquidBodies::calcDepth(v.env, v.liquid);
        const double depth = v.number(v.liquid, "depth");
        ids::LiquidBodies::calcDepth(v.env, v.liquid);
        EXPECT_EQ(v.number(v.liquid, "depth"), depth);
        v.tilt(30);
        ids::LiquidBodies::calcAngle(v.env, v.liquid);
        EXPECT_EQ(v.number(v.liquid, "angle"), 0);
        // At 2 degrees it is liquid again, 0.7 - 1/2 viscous.
        ids::LiquidMassSlots::set_temp(v.component(0), 2);
        v.call(v.liquid, "getTotalVolume");
        EXPECT_FALSE(ids::LiquidSlots::get_isFrozen(v.liquid));
        EXPECT_NEAR(v.number(v.liquid, "visco"), 0.2, 1e-15);
        // Frozen again: a new freezing, a new sound.
        ids::LiquidMassSlots::set_temp(v.component(0), 1);
        v.call(v.liquid, "getTotalVolume");
        EXPECT_FALSE(qorex::isNullOrUndefinedAtom(v.kept("Au_Freeze")));
    });
}

TEST(Liquid, SubmergedPiecesRaiseTheLevelByATenthOfTheirVolume)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100 * 0.997);
        // Stand-in pieces with the fields and operations the liquid reads:
        // isDrawn and getVolume are a component's isSolute and getVolume.
        Atom lib = qorex::atomOrNull(ids::mainStaticSlots::get_MassLib(v.main()));
        double counted = 0;
        auto add = [&](const char* key, bool life, bool body, bool drawn) {
            Atom c = qorex::script::construct(v.env, script::blockClass(v.env, ids::classes::LiquidMass::names::self)->atom(),
                                              {v.chem("H2O")->atom(), v.n(50), v.n(25), qorex::script::toAtom(v.env, drawn)});
            Atom piece = qorex::script::newObject(
                v.env, {script::textAtom(v.env, "Life"), qorex::script::toAtom(v.env, life), script::textAtom(v.env, "body"),
                        body ? qorex::script::newObject(v.env, {}) : qorex::kNullObjectAtom, script::textAtom(v.env, "isDrawn"),
                        script::getNamed(v.env, c, "isSolute"), script::textAtom(v.env, "getVolume"), script::getNamed(v.env, c, "getVolume")});
            script::setIndexed(v.env, lib, script::textAtom(v.env, key), piece);
            if (life && body && drawn)
                counted += 0.1 * ids::LiquidMassBodies::getVolume(v.env, qorex::atomPointer<OxmObject>(c));
        };
        // Registered as the document's operations register: "M2" and on, up to MassId.
        add("M2", true, true, true);
        add("M3", true, true, false);
        add("M4", false, true, true);
        add("M5", true, false, true);
        add("M6", true, true, true);
        script::setIndexed(v.env, lib, script::textAtom(v.env, "M7"), qorex::kNullObjectAtom);
        ids::mainStaticSlots::set_MassId(v.main(), 7);
        ASSERT_GT(counted, 0);
        EXPECT_DOUBLE_EQ(qorex::script::toNumber(v.env, v.call(v.liquid, "getMassVolume")), counted);
        v.frame();
        EXPECT_DOUBLE_EQ(v.number(v.liquid, "realVolume"), 100 + counted);
    });
}

TEST(Liquid, AnExistingComponentGrowsOverTime)
{
    withVessel([](Vessel& v) {
        v.call(v.liquid, "addToVolume", {v.n(30), v.chem("H2O")->atom(), v.n(25), v.n(2)});
        expectParts(v.parts(), {{"H2O", 30, 25, false, true}});
        // More of it: the target mass grows at once, the mass over two seconds.
        v.call(v.liquid, "addToVolume", {v.n(10), v.chem("H2O")->atom(), v.n(45), v.n(2)});
        expectParts(v.parts(), {{"H2O", 30, 25 + 20 * 10.0 / 40, false, true}});
        EXPECT_NEAR(ids::LiquidMassSlots::get_tomass(v.component(0)), 30 + 10 * 0.997, 1e-12);
        v.call(v.liquid, "addToSoloVolume", {v.n(4), v.chem("NaCl")->atom(), v.n(25), v.n(1)});
        expectParts(v.parts(), {{"H2O", 30, 30, false, true}, {"NaCl", 4, 25, true, true}});
    });
}

TEST(Liquid, ComponentQueries)
{
    withVessel([](Vessel& v) {
        EXPECT_FALSE(qorex::script::toBoolean(v.env, v.call(v.liquid, "isAquaRegia")));
        v.pour("HNO3", 5);
        v.solo("HNO3", 5);
        // Two nitric-acid components count as two: aqua regia.
        EXPECT_TRUE(qorex::script::toBoolean(v.env, v.call(v.liquid, "isAquaRegia")));
        v.pour("Blue", 10);
        EXPECT_EQ(qorex::atomPointer<OxmObject>(v.call(v.liquid, "getWater")), v.component(2));
        EXPECT_EQ(qorex::atomPointer<OxmObject>(v.call(v.liquid, "getTinter")), v.component(3));
        EXPECT_EQ(qorex::atomPointer<OxmObject>(v.call(v.liquid, "getSolo", {v.chem("HNO3")->atom()})), v.component(1));
        EXPECT_EQ(qorex::atomPointer<OxmObject>(v.call(v.liquid, "getNoSolo", {v.chem("HNO3")->atom()})), v.component(0));
        EXPECT_TRUE(qorex::isNullAtom(v.call(v.liquid, "getSolo", {v.chem("NaCl")->atom()})));
        // Density by mass of the living components.
        const std::vector<Part> parts = v.parts();
        double weighted = 0, mass = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            weighted += parts[i].mass * ids::LiquidMassBodies::getDensity(v.env, v.component(i));
            mass += parts[i].mass;
        }
        EXPECT_DOUBLE_EQ(qorex::script::toNumber(v.env, v.call(v.liquid, "getDensity")), weighted / mass);
        v.call(v.liquid, "removeAllChem");
        EXPECT_TRUE(v.parts().empty());
    });
}

TEST(Liquid, TheFrameRoutineRunsOnlyWhileTheLabRuns)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100);
        Atom event = script::playerInstance(v.env, qorex::scriptblocks::player::classes::Event::id, {script::textAtom(v.env, "enterFrame")});
        ids::mainStaticSlots::set_Running(v.main(), false);
        v.call(v.liquid, "dispatchEvent", {event});
        EXPECT_EQ(v.number(v.liquid, "realVolume"), 0);
        ids::mainStaticSlots::set_Running(v.main(), true);
        v.call(v.liquid, "dispatchEvent", {event});
        EXPECT_NEAR(v.number(v.liquid, "realVolume"), 100 / 0.997, 1e-9);
        EXPECT_TRUE(qorex::script::toBoolean(v.env, script::getNamed(v.env, v.liquid->atom(), "visible")));
        // The last component spent: hidden, parked at the bottom centre.
        v.call(v.liquid, "removeAllChem");
        v.call(v.liquid, "dispatchEvent", {event});
        EXPECT_FALSE(qorex::script::toBoolean(v.env, script::getNamed(v.env, v.liquid->atom(), "visible")));
        EXPECT_EQ(v.number(v.liquid, "liquidX"), kW / 2);
        EXPECT_EQ(v.number(v.liquid, "liquidY"), 0);
        EXPECT_EQ(v.number(v.liquid, "depth"), 0);
    });
}

// The surface for a volume and a tilt, from the wedge geometry: the
// midpoint of the surface line and its horizontal span.
struct Surface {
    double x;
    double y;
    double width;
};

Surface openSurface(double volume, double angle)
{
    const double t = std::tan(angle);
    const double tri = 2 * volume / (kW * kW);
    if (t > tri) {
        const double y = std::sqrt(2 * t * volume) * 0.5;
        return {y / t, y, y / t * 2};
    }
    if (t < -tri) {
        const double y = std::sqrt(-2 * t * volume) * 0.5;
        return {kW + y / t, y, -y * 2 / t};
    }
    return {kW / 2, volume / kW, kW};
}

TEST(LiquidSurface, TiltTable)
{
    const double volume = 100 * kRes;
    const struct {
        const char* name;
        double degrees;
        double wantDegrees;
        bool pours;    // the wedge stands above the rim, and liquid leaves
    } cases[] = {
        {"upright", 0, 0, false},
        {"30 degrees: still flat across", 30, 30, false},
        {"89 degrees: a wedge against the left wall", 89, 89, true},
        {"-70 degrees: a wedge against the right wall", -70, -70, true},
        {"past the side the surface is held at 88.2 degrees, and upside down all of it pours out", 120, 88.2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        withVessel([&](Vessel& v) {
            v.pour("H2O", 100 * 0.997);
            v.tilt(c.degrees);
            v.frames(300);
            const double angle = v.number(v.liquid, "angle");
            EXPECT_NEAR(angle, c.wantDegrees * kPi / 180, 1e-9);
            // The surface lies where the wedge formulas put what is left.
            const double left = v.number(v.liquid, "liquidVolume");
            if (c.pours)
                EXPECT_LT(left, volume * 0.9);
            else
                EXPECT_NEAR(left, volume, 1e-6);
            if (c.degrees > 90) {
                EXPECT_EQ(left, 0);
                return;
            }
            const Surface want = openSurface(left, angle);
            EXPECT_NEAR(v.number(v.liquid, "liquidX"), want.x, 1e-6);
            EXPECT_NEAR(v.number(v.liquid, "liquidY"), want.y, 1e-6);
            EXPECT_NEAR(v.number(v.liquid, "liquidWidth"), want.width, 1e-6);
            EXPECT_NEAR(v.number(v.liquid, "liquidHeight"), left / kW, 1e-9);
        });
    }
}

TEST(LiquidSurface, TheTiltEasesButAJumpOfMoreThanHalfATurnIsTakenAtOnce)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 50);
        v.frame();
        // A step of 40 degrees: eased by (visco × 0.42) × TW the first frame
        // (water at 25 degrees is 0.7 - 1/25 viscous).
        v.tilt(40);
        const double visco = v.number(v.liquid, "visco");
        EXPECT_NEAR(visco, 0.7 - 1.0 / 25, 1e-15);
        v.frame();
        EXPECT_NEAR(v.number(v.liquid, "angle"), 40 * kPi / 180 * visco * 0.42 * 2 / 3, 1e-12);
        // With the lid on the surface turns past the side; from 170 degrees
        // to -170 the step is 340 degrees: taken at once, angle unchanged.
        v.lid(true);
        v.tilt(170);
        v.frames(300);
        const double before = v.number(v.liquid, "angle");
        EXPECT_NEAR(before, 170 * kPi / 180, 1e-9);
        v.tilt(-170);
        v.frame();
        EXPECT_DOUBLE_EQ(v.number(v.liquid, "netAngle"), -170 * kPi / 180);
        EXPECT_EQ(v.number(v.liquid, "angle"), before);
        v.frame();
        EXPECT_DOUBLE_EQ(v.number(v.liquid, "angle"), -170 * kPi / 180);
        // Upside down and locked, the liquid lies against the top edge.
        EXPECT_NEAR(v.number(v.liquid, "liquidY"), kH - 50 / 0.997 * kRes / kW, 1e-6);
    });
}

TEST(LiquidSurface, TurnedPastTheSideOpenEverythingLeavesAtOnce)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 60);
        v.solo("NaCl", 5);
        OxmObject* water = v.component(0);
        // Held at 89 degrees (part of it pours over the rim; upside down
        // all of it would), then a jump past the bottom to -100 degrees:
        // taken at once, and the next frame's angle is past 89.55 degrees.
        v.tilt(89);
        v.frames(300);
        const size_t kept = v.parts().size();
        ASSERT_GT(kept, 0u);
        v.tilt(-100);
        v.frame();
        const std::vector<Part> held = v.parts();
        EXPECT_EQ(held.size(), kept);
        ASSERT_FALSE(held.empty());
        EXPECT_LT(held[0].mass, 60);
        v.frame();
        EXPECT_LT(v.number(v.liquid, "angle"), -1.5629814196964147);
        EXPECT_TRUE(v.parts().empty());
        EXPECT_FALSE(ids::LiquidMassSlots::get_Life(water));
        EXPECT_EQ(ids::LiquidMassSlots::get_mass(water), 0);
        // The masses that left were remembered under the components' indices.
        Atom remembered = qorex::atomOrNull(ids::LiquidSlots::get_pourTrafficList(v.liquid));
        for (uint32_t i = 0; i < held.size(); ++i)
            EXPECT_NEAR(qorex::script::toNumber(v.env, script::getIndexed(v.env, remembered, i)), held[i].mass, 1e-9) << i;
        v.frame();
        EXPECT_FALSE(qorex::script::toBoolean(v.env, script::getNamed(v.env, v.liquid->atom(), "visible")));
    });
}

TEST(Liquid, PourAccountingTexts)
{
    withVessel([](Vessel& v) {
        auto text = [&](qorex::String* s) { return script::utf8(s); };
        EXPECT_EQ(text(ids::LiquidBodies::getAllChem(v.env, v.liquid)), "");
        v.pour("H2O", 60);
        v.solo("NaCl", 5);
        ids::LiquidBodies::rememberAllChemVolume(v.env, v.liquid);
        v.call(v.liquid, "addVolume", {v.n(-10)});
        const std::vector<Part> parts = v.parts();
        auto numberText = [&](double n) { return script::utf8(qorex::script::toString(v.env, v.n(n))); };
        EXPECT_EQ(text(ids::LiquidBodies::getAllChem(v.env, v.liquid)), "H2O_NaCl_");
        EXPECT_EQ(text(ids::LiquidBodies::getAllChemVolume(v.env, v.liquid)),
                  numberText(std::fabs(60 - parts[0].mass)) + "_" + numberText(std::fabs(5 - parts[1].mass)) + "_");
        ids::LiquidMassSlots::set_temp(v.component(1), 31.5);
        EXPECT_EQ(text(ids::LiquidBodies::getAllChemTemp(v.env, v.liquid)), "25_31.5_");
    });
}

TEST(LiquidSurface, AStepLeadsByAtMostFiftyDegrees)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 50);
        v.frame();
        v.tilt(80);
        v.frame();
        EXPECT_NEAR(v.number(v.liquid, "targetAngle"), 50 * kPi / 180, 1e-12);
        v.tilt(-80);
        v.frame();
        EXPECT_NEAR(v.number(v.liquid, "targetAngle"), v.number(v.liquid, "previousAngle") - 50 * kPi / 180, 1e-12);
    });
}

TEST(LiquidSurface, LockedAndMoreThanHalfFullTheEmptySpaceIsTheWedge)
{
    withVessel([](Vessel& v) {
        v.lid(true);
        v.pour("H2O", 140 * 0.997);
        v.tilt(60);
        v.frames(300);
        const double volume = 140 * kRes;
        const double empty = kW * kH - volume;
        const double a = std::tan(v.number(v.liquid, "angle"));
        ASSERT_GT(a, 2 * empty / (kW * kW));
        const double y = kH - std::sqrt(2 * a * empty) * 0.5;
        EXPECT_NEAR(v.number(v.liquid, "liquidY"), y, 1e-6);
        EXPECT_NEAR(v.number(v.liquid, "liquidX"), kW - (kH - y) / a, 1e-6);
        EXPECT_NEAR(v.number(v.liquid, "liquidWidth"), (kW - (kW - (kH - y) / a)) * 2, 1e-6);
    });
}

TEST(LiquidSurface, TheDepthFollowsTheDevicesZReading)
{
    for (double z : {0.0, 0.1, 0.5, -0.9}) {
        SCOPED_TRACE(z);
        withVessel([&](Vessel& v) {
            v.pour("H2O", 100);
            ids::AmeterStaticSlots::set_zfact(v.ameter(), z);
            v.frames(300);
            const double target = std::fabs(z) > 0.12 ? std::fabs(z) * kH * 0.2 : kH * 0.03 * 0.2;
            EXPECT_DOUBLE_EQ(v.number(v.liquid, "targetDepth"), target);
            EXPECT_NEAR(v.number(v.liquid, "depth"), target, 1e-6);
        });
    }
}

TEST(LiquidSurface, SubmergedDistanceAndDepthScale)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100);
        v.frames(3);
        const double x = v.number(v.liquid, "liquidX");
        const double y = kH - v.number(v.liquid, "liquidY");
        auto submerged = [&](double px, double py) {
            return qorex::script::toNumber(v.env, v.call(v.liquid, "getSubmerged", {v.n(px), v.n(py)}));
        };
        EXPECT_NEAR(submerged(x, y), 0, 1e-12);
        EXPECT_NEAR(submerged(x, y - 10), 10, 1e-12);
        EXPECT_NEAR(submerged(x + 100, y + 25), -25, 1e-12);
        EXPECT_DOUBLE_EQ(qorex::script::toNumber(v.env, v.call(v.liquid, "getDepthScale")), v.number(v.liquid, "depth") / kW);
    });
}

// The coordinates of the paths drawn in a sprite's graphics, as the drawing
// reads back: in twentieths of a pixel.
constexpr double kTwip = 0.05;
std::vector<double> pathOf(Vessel& v, OxmObject* sprite)
{
    Atom graphics = script::getNamed(v.env, sprite->atom(), "graphics");
    Atom data = qorex::script::callFunction(v.env, script::getNamed(v.env, graphics, "readGraphicsData"), graphics, {});
    std::vector<double> out;
    for (uint32_t i = 0; i < script::arrayLength(v.env, data); ++i) {
        Atom item = script::getIndexed(v.env, data, i);
        // Paths have a winding rule; fills and strokes do not.
        if (!qorex::script::hasProperty(v.env, item, script::textAtom(v.env, "winding")))
            continue;
        Atom coordinates = script::getNamed(v.env, item, "data");
        for (uint32_t j = 0; j < script::arrayLength(v.env, coordinates); ++j)
            out.push_back(qorex::script::toNumber(v.env, script::getIndexed(v.env, coordinates, j)));
    }
    return out;
}

TEST(LiquidSurface, TheDrawnBodyAndSurfaceSpanTheirGeometry)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100 * 0.997);
        v.frames(200);
        const double depth = v.number(v.liquid, "depth");
        // The resting depth: 3 % of the height times the depth ratio.
        EXPECT_NEAR(depth, kH * 0.03 * 0.2, 1e-6);
        // The body's outline as drawn: the far half of the surface ellipse
        // from its right end over the top to its left end, then down the
        // left wall by the bottom-left and bottom-right corners back to the
        // start (not up to the top-left corner and back, which would stretch
        // the drawn bounds to the top of the screen);
        const double sy = kH - 100 * kRes / kW;
        const std::vector<double> outline = pathOf(v, ids::LiquidSlots::get_Below(v.liquid));
        const std::vector<std::pair<double, double>> at = {
            {0, kW}, {1, sy}, {8, kW / 2}, {9, sy - depth / 2}, {16, 0}, {17, sy},
            {18, 0}, {19, kH}, {20, kW}, {21, kH}, {22, kW}, {23, sy}};
        ASSERT_GE(outline.size(), 24u);
        for (const auto& [index, value] : at)
            EXPECT_NEAR(outline[size_t(index)], value, kTwip) << index;
        // Then the meniscus: from each end, on a wall, a climb straight up
        // the glass by 1.4 % of the width.
        const double rise = 0.014 * kW;
        for (const double wall : {kW, 0.0}) {
            bool climbs = false;
            for (size_t i = 24; i + 3 < outline.size() && !climbs; i += 2)
                climbs = std::fabs(outline[i] - wall) <= kTwip && std::fabs(outline[i + 1] - sy) <= kTwip
                         && std::fabs(outline[i + 2] - wall) <= kTwip && std::fabs(outline[i + 3] - (sy - rise)) <= kTwip;
            EXPECT_TRUE(climbs) << "no climb at x=" << wall;
        }
        // The surface: both halves around the sprite's origin at the midpoint.
        OxmObject* drawn = ids::LiquidSlots::get_Surface(v.liquid);
        EXPECT_EQ(v.number(drawn, "x"), kW / 2);
        EXPECT_NEAR(v.number(drawn, "y"), sy, 1e-9);
        const std::vector<double> ellipse = pathOf(v, drawn);
        ASSERT_EQ(ellipse.size(), 36u);
        EXPECT_NEAR(ellipse[9], -depth / 2, kTwip);
        EXPECT_NEAR(ellipse[27], depth / 2, kTwip);
        EXPECT_NEAR(qorex::script::toNumber(v.env, v.call(v.liquid, "getLiquidWidth")), kW, 1.01);
        OxmObject* surface = ids::LiquidSlots::get_Surface(v.liquid);
        EXPECT_NEAR(v.number(surface, "height"), depth, 1.01);
        EXPECT_EQ(script::utf8(qorex::script::toString(v.env, script::getNamed(v.env, surface->atom(), "blendMode"))), "screen");
        // The bottom artwork: 1.4 W wide at the bottom centre, twice the
        // depth high, fading with the body's opacity.
        OxmObject* base = ids::LiquidSlots::get_base(v.liquid);
        EXPECT_NEAR(v.number(base, "width"), 1.4 * kW, 0.05);
        EXPECT_NEAR(v.number(base, "height"), 2 * depth, 0.05);
        EXPECT_EQ(v.number(base, "x"), kW / 2);
        EXPECT_EQ(v.number(base, "y"), kH);
        EXPECT_NEAR(v.number(base, "alpha"), (1 - v.number(v.liquid, "colorAlpha")) * 0.2, 1.0 / 256);
        // The gradient stops of the surface and of the body.
        EXPECT_EQ(script::arrayLength(v.env, qorex::atomOrNull(ids::LiquidSlots::get_ratioArraySurface(v.liquid))), 2u);
        EXPECT_TRUE(ids::LiquidSlots::get_ratioArray(v.liquid) == nullptr);
    });
}

// The frame on which the shown colour first lies within the dead band of
// the target, from 'from' by the easing of 5 % a frame in whole steps.
int framesToSettle(uint32_t from, uint32_t target)
{
    double c[3] = {double(from >> 16 & 0xff), double(from >> 8 & 0xff), double(from & 0xff)};
    const double t[3] = {double(target >> 16 & 0xff), double(target >> 8 & 0xff), double(target & 0xff)};
    for (int frame = 1; frame < 1000; ++frame) {
        bool settled = true;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(c[i] - t[i]) > 2) {
                const double next = c[i] + (t[i] - c[i]) * 0.05;
                c[i] = t[i] > c[i] ? std::ceil(next) : std::floor(next);
            }
            settled = settled && std::fabs(c[i] - t[i]) <= 2;
        }
        if (settled)
            return frame;
    }
    return -1;
}

TEST(LiquidColour, LitmusInAcidTurnsRedWithinTheEasing)
{
    withVessel([](Vessel& v) {
        v.pour("Litmus", 40);
        v.frames(400);
        const uint32_t purple = uint32_t(v.number(v.liquid, "color"));
        v.pour("HCl", 20);
        const double target = ids::AverageColorBodies::static_CalcColor(
            v.env, script::blockClass(v.env, ids::classes::AverageColor::names::self), ids::LiquidSlots::get_chemList(v.liquid));
        const uint32_t red = uint32_t(target);
        ASSERT_GT(red >> 16 & 0xff, (purple >> 16 & 0xff) + 40) << std::hex << purple << " " << red;
        const int want = framesToSettle(purple, red);
        ASSERT_GT(want, 20);
        int settledAt = -1;
        for (int frame = 1; frame <= 400 && settledAt < 0; ++frame) {
            v.frame();
            const uint32_t shown = uint32_t(v.number(v.liquid, "color"));
            bool inBand = true;
            for (int shift : {16, 8, 0})
                inBand = inBand && std::abs(int(shown >> shift & 0xff) - int(red >> shift & 0xff)) <= 2;
            if (inBand)
                settledAt = frame;
        }
        EXPECT_EQ(settledAt, want);
        // The body's gradient: the colour and its tint, the opacity and a tenth of it.
        Atom colours = qorex::atomOrNull(ids::LiquidSlots::get_colorArray(v.liquid));
        const uint32_t shown = uint32_t(v.number(v.liquid, "color"));
        const int r = shown >> 16 & 0xff, g = shown >> 8 & 0xff, b = shown & 0xff;
        EXPECT_EQ(qorex::script::toNumber(v.env, script::getIndexed(v.env, colours, 1u)), double(uint32_t((r - 10) << 16 | (g + 16) << 8 | (b + 30))));
        Atom alphas = qorex::atomOrNull(ids::LiquidSlots::get_alphaArray(v.liquid));
        EXPECT_DOUBLE_EQ(qorex::script::toNumber(v.env, script::getIndexed(v.env, alphas, 1u)), v.number(v.liquid, "colorAlpha") * 0.1);
    });
}

TEST(LiquidColour, OpacityEasesFivePerCentOutsideItsDeadBand)
{
    withVessel([](Vessel& v) {
        // Water first: an empty vessel takes its colour at once.
        v.pour("H2O", 50);
        v.frame();
        v.pour("Blue", 20);
        const double target = ids::AverageColorBodies::static_CalcAlpha(
            v.env, script::blockClass(v.env, ids::classes::AverageColor::names::self), ids::LiquidSlots::get_chemList(v.liquid));
        ASSERT_GT(std::fabs(target - v.number(v.liquid, "colorAlpha")), 0.1);
        double shown = v.number(v.liquid, "colorAlpha");
        for (int i = 0; i < 200; ++i) {
            v.frame();
            if (std::fabs(target - shown) > 0.01)
                shown += (target - shown) * 0.05;
            ASSERT_DOUBLE_EQ(v.number(v.liquid, "colorAlpha"), shown) << i;
        }
        EXPECT_LE(std::fabs(target - shown), 0.01);
    });
}

// ---- The gas ----

double gasMass(Vessel& v, const char* code)
{
    Atom list = qorex::atomOrNull(ids::GasSlots::get_chemList(v.gas));
    for (uint32_t i = 0; i < script::arrayLength(v.env, list); ++i) {
        OxmObject* record = qorex::atomPointer<OxmObject>(script::getIndexed(v.env, list, i));
        if (script::utf8(ids::ChemSlots::get_CName(ids::GasMassSlots::get_chem(record))) == code)
            return ids::GasMassSlots::get_mass(record);
    }
    return -1;
}

TEST(Gas, AddingGas)
{
    withVessel([](Vessel& v) {
        EXPECT_EQ(gasMass(v, "O2"), 99999);
        EXPECT_EQ(gasMass(v, "N2"), 99999);
        for (double tiny : {0.01, 0.005, 0.0, -5.0, std::nan("")})
            v.call(v.gas, "addGas", {v.chem("Cl2")->atom(), v.n(tiny)});
        EXPECT_EQ(gasMass(v, "Cl2"), -1);
        // A new gas holds what was given.
        v.call(v.gas, "addGas", {v.chem("Cl2")->atom(), v.n(0.5)});
        EXPECT_EQ(gasMass(v, "Cl2"), 0.5);
        v.call(v.gas, "addGas", {v.chem("Cl2")->atom(), v.n(500)});
        EXPECT_EQ(gasMass(v, "Cl2"), 500.5);
        v.call(v.gas, "addGas", {v.chem("O2")->atom(), v.n(500)});
        EXPECT_EQ(gasMass(v, "O2"), 99999);
    });
}

TEST(Gas, TippedOverWithoutTheLidEveryGasButTheAtmosphereLeaks)
{
    withVessel([](Vessel& v) {
        v.call(v.gas, "addGas", {v.chem("Cl2")->atom(), v.n(10)});
        v.tilt(180);
        // With the lid on nothing leaks.
        v.lid(true);
        for (int i = 0; i < 10; ++i)
            v.call(v.gas, "update");
        EXPECT_EQ(gasMass(v, "Cl2"), 10);
        v.lid(false);
        double kept = 10;
        int frames = 0;
        while (kept * 0.8 >= 0.01) {
            v.call(v.gas, "update");
            kept *= 0.8;
            ++frames;
            ASSERT_DOUBLE_EQ(gasMass(v, "Cl2"), kept) << frames;
        }
        EXPECT_EQ(frames, 30);
        v.call(v.gas, "update");
        EXPECT_EQ(gasMass(v, "Cl2"), -1);
        EXPECT_EQ(gasMass(v, "O2"), 99999);
        EXPECT_EQ(gasMass(v, "N2"), 99999);
    });
}

TEST(Gas, TheTintFadesInSlowly)
{
    withVessel([](Vessel& v) {
        v.call(v.gas, "addGas", {v.chem("Cl2")->atom(), v.n(500)});
        v.call(v.gas, "addGas", {v.chem("Cl2")->atom(), v.n(500)});
        v.call(v.gas, "update");
        const double target = v.number(v.gas, "colorAlpha");
        EXPECT_GT(target, 0);
        EXPECT_NEAR(v.number(v.gas, "talpha"), target * 0.008, 1e-12);
        for (int i = 0; i < 99; ++i)
            v.call(v.gas, "update");
        // A hundred frames cover 1 - 0.992^100 of the way.
        EXPECT_NEAR(v.number(v.gas, "talpha"), target * (1 - std::pow(0.992, 100)), 1e-9);
        EXPECT_NEAR(v.number(v.gas, "alpha"), v.number(v.gas, "talpha"), 1.0 / 256);
        // A full-screen rectangle, tinted with the mixture's colour.
        EXPECT_NEAR(v.number(ids::GasSlots::get_sprite(v.gas), "width"), kW, 1e-9);
        EXPECT_NEAR(v.number(ids::GasSlots::get_sprite(v.gas), "height"), kH, 1e-9);
        OxmObject* sprite = ids::GasSlots::get_sprite(v.gas);
        Atom transform = script::getNamed(v.env, script::getNamed(v.env, sprite->atom(), "transform"), "colorTransform");
        EXPECT_EQ(qorex::script::toNumber(v.env, script::getNamed(v.env, transform, "color")),
                  double(uint32_t(v.number(v.gas, "color")) & 0xFFFFFF));
    });
}

// ---- Pouring out and in ----

// A pour report's four "^" fields, after the "pour^" the pairing service adds.
std::vector<std::string> fieldsOf(const std::string& message, const char* separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = message.find(separator, start)) != std::string::npos; start = at + 1)
        out.push_back(message.substr(start, at - start));
    out.push_back(message.substr(start));
    return out;
}

TEST(LiquidPour, TippedOverTheRimItReportsEveryEleventhFrameAndOnStopping)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 150);
        v.solo("NaCl", 10);
        const std::vector<Part> before = v.parts();
        // Tipped: the wedge stands above the rim for a while, then upright again.
        v.tilt(85);
        std::vector<size_t> countAt;    // messages sent after each frame
        for (int f = 0; f < 60; ++f) {
            v.tick();
            countAt.push_back(v.sent().size());
        }
        v.tilt(0);
        for (int f = 0; f < 120; ++f) {
            v.tick();
            countAt.push_back(v.sent().size());
        }
        const std::vector<std::string> sent = v.sent();
        ASSERT_GE(sent.size(), 4u);
        EXPECT_EQ(sent.front(), "pourstart");
        EXPECT_EQ(sent.back(), "pourstop");
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "pourstart"), 1);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "pourstop"), 1);
        EXPECT_FALSE(ids::LiquidSlots::get_isPouring(v.liquid));
        // Once stopped, nothing more: the frame counter's listener is gone.
        v.tick();
        EXPECT_EQ(v.sent().size(), sent.size());

        // The frame of each message; reports come 11 frames apart from the
        // start, and one more comes just before "pourstop".
        std::vector<int> frameOf;
        for (size_t i = 0, f = 0; i < sent.size(); ++i) {
            while (countAt[f] <= i)
                ++f;
            frameOf.push_back(int(f));
        }
        const size_t last = sent.size() - 2;
        for (size_t i = 1; i < last; ++i)
            EXPECT_EQ(frameOf[i], frameOf[0] + 11 * int(i)) << i;
        EXPECT_EQ(frameOf[last], frameOf[sent.size() - 1]);

        std::vector<double> left(before.size(), 0);
        for (size_t i = 1; i <= last; ++i) {
            SCOPED_TRACE(sent[i]);
            ASSERT_EQ(sent[i].rfind("pour^", 0), 0u);
            const std::vector<std::string> fields = fieldsOf(sent[i].substr(5), "^");
            ASSERT_EQ(fields.size(), 4u);
            EXPECT_EQ(fields[1], "H2O_NaCl_");
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(fields[k].back(), '_');
            // The time in milliseconds: Date's, which headless reads the manual clock.
            Atom now = qorex::script::construct(v.env, v.env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Date)->atom());
            EXPECT_EQ(std::strtod(fields[3].c_str(), nullptr), qorex::script::toNumber(v.env, script::getNamed(v.env, now, "time")));
            const std::vector<std::string> masses = fieldsOf(fields[0], "_");
            ASSERT_EQ(masses.size(), before.size() + 1);
            for (size_t k = 0; k < before.size(); ++k)
                left[k] += std::strtod(masses[k].c_str(), nullptr);
        }
        // What the reports carried is what left the vessel.
        const std::vector<Part> after = v.parts();
        ASSERT_EQ(after.size(), before.size());
        for (size_t k = 0; k < before.size(); ++k) {
            EXPECT_GT(left[k], 0) << k;
            EXPECT_NEAR(left[k], before[k].mass - after[k].mass, 1e-9) << k;
        }
    });
}

TEST(LiquidPour, TheLidTheFilterAndAHardShakeGovernTheOutflow)
{
    struct Case {
        const char* name;
        bool lid;
        bool filter;
        double shaking;
        double asked;
        double wantLeft;    // the volume asked of the components
    };
    const Case cases[] = {
        {"open: what was asked", false, false, 1, 3, 3},
        {"the filter drips at its own rate", false, true, 1, 20, 0.2},
        {"the filter whatever was asked", false, true, 1, 0.05, 0.2},
        {"the lid closed: nothing", true, false, 1, 10, 0},
        {"lid and filter: nothing", true, true, 1, 10, 0},
        {"a hard shake: nothing", false, false, 2, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withVessel([&](Vessel& v) {
            v.pour("H2O", 100);
            v.frame();
            v.lid(c.lid);
            v.filter(c.filter);
            ids::AmeterStaticSlots::set_shaking(v.ameter(), c.shaking);
            const double mass = v.parts()[0].mass;
            ids::LiquidBodies::pourOut(v.env, v.liquid, c.asked);
            const double poured = mass - v.parts()[0].mass;
            // The same volume taken directly.
            v.call(v.liquid, "addVolume", {v.n(-c.wantLeft)});
            const double direct = mass - poured - v.parts()[0].mass;
            EXPECT_NEAR(poured, direct, 1e-12);
            EXPECT_EQ(ids::LiquidSlots::get_isPouring(v.liquid), c.wantLeft > 0);
            EXPECT_EQ(v.sent(), c.wantLeft > 0 ? std::vector<std::string> {"pourstart"} : std::vector<std::string> {});
        });
    }
}

TEST(LiquidPour, UpsideDownWithTheLidClosedNothingPours)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100);
        v.lid(true);
        v.tilt(180);
        for (int f = 0; f < 100; ++f)
            v.tick();
        EXPECT_NEAR(v.parts()[0].mass, 100, 1e-12);
        EXPECT_TRUE(v.sent().empty());
    });
}

TEST(LiquidPour, AReportWithNothingInItIsNotSent)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 100);
        v.frame();
        ids::LiquidBodies::pourOut(v.env, v.liquid, 1);
        // Everything went another way before the outflow stopped.
        v.call(v.liquid, "removeAllChem");
        ids::LiquidBodies::pourStop(v.env, v.liquid);
        EXPECT_EQ(v.sent(), (std::vector<std::string> {"pourstart", "pourstop"}));
        // Stopping again does nothing.
        ids::LiquidBodies::pourStop(v.env, v.liquid);
        EXPECT_EQ(v.sent().size(), 2u);
        // Right after the masses are remembered every component lists zero.
        v.pour("H2O", 50);
        v.frame();
        ids::LiquidBodies::pourOut(v.env, v.liquid, 1);
        ids::LiquidBodies::rememberAllChemVolume(v.env, v.liquid);
        ids::LiquidBodies::pourStop(v.env, v.liquid);
        const std::vector<std::string> sent = v.sent();
        ASSERT_EQ(sent.size(), 5u);
        EXPECT_EQ(sent[3].rfind("pour^0_^H2O_^", 0), 0u) << sent[3];
    });
}

TEST(LiquidPour, TurnedOverEverythingIsReportedAtOnce)
{
    withVessel([](Vessel& v) {
        v.pour("H2O", 60);
        v.solo("NaCl", 5);
        ids::LiquidBodies::clearLiquid(v.env, v.liquid);
        const std::vector<std::string> sent = v.sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].rfind("pour^60_5_^H2O_NaCl_^25_25_^", 0), 0u) << sent[0];
        EXPECT_EQ(sent[1], "pourstop");
    });
}

TEST(LiquidPour, TheIncomingStreamStartsOnceAndStopsOnlyWhenRunning)
{
    withVessel([](Vessel& v) {
        OxmObject* stream = ids::LiquidSlots::get_LiquidPourIn(v.liquid);
        auto frame = [&] { return v.number(stream, "currentFrame"); };
        // Nothing running: stopping does nothing.
        v.call(v.liquid, "StopPourIn");
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(v.kept("Au_PourIn"), qorex::kUndefinedAtom);
        v.call(v.liquid, "StartPourIn");
        EXPECT_EQ(frame(), 2);
        EXPECT_TRUE(ids::LiquidSlots::get_PourIning(v.liquid));
        Atom channel = v.kept("Au_PourIn");
        ASSERT_TRUE(qorex::isObjectAtom(channel));
        EXPECT_DOUBLE_EQ(v.keptVolume("Au_PourIn"), 0.5);
        // A second start while the stream runs changes nothing.
        v.call(v.liquid, "StartPourIn");
        EXPECT_EQ(frame(), 2);
        EXPECT_EQ(v.kept("Au_PourIn"), channel);
        v.call(v.liquid, "StopPourIn");
        EXPECT_EQ(frame(), 10);
        EXPECT_FALSE(ids::LiquidSlots::get_PourIning(v.liquid));
        EXPECT_TRUE(qorex::isNullAtom(v.kept("Au_PourIn")));
    });
}

TEST(LiquidPour, WhereALiquidDropLands)
{
    withVessel([](Vessel& v) {
        auto hit = [&](double x, double y) { return qorex::script::toBoolean(v.env, v.call(v.liquid, "hitTestDrop", {v.n(x), v.n(y)})); };
        // Empty: only below the screen's bottom edge counts.
        EXPECT_TRUE(hit(kW / 2, kH + 10));
        EXPECT_FALSE(hit(kW / 2, kH - 10));
        EXPECT_FALSE(hit(kW / 2, kH));
        // The first liquid dropped in sets the surface rocking.
        v.call(v.liquid, "addDropLiquid", {v.n(kW / 2), v.n(kH - 5), v.n(0), v.n(10), v.chem("H2O")->atom()});
        expectParts(v.parts(), {{"H2O", 10, 25, false, true}});
        const double kick = v.number(v.liquid, "waveAngle");
        EXPECT_LE(std::fabs(kick), 15 * kPi / 180);
        EXPECT_NE(kick, 0);
        EXPECT_DOUBLE_EQ(v.number(v.liquid, "waveAngleSpeed"), kick * -0.02 * liquid::macroTW(v.env));
        // More into a vessel that holds liquid leaves the surface's rocking alone.
        v.pour("H2O", 190);
        v.frames(3);
        v.call(v.liquid, "addVolume", {v.n(0)});
        const double rocking = v.number(v.liquid, "waveAngle");
        const double before = v.parts()[0].mass;
        v.call(v.liquid, "addDropLiquid", {v.n(kW / 2), v.n(kH - 5), v.n(2), v.n(1), v.chem("H2O")->atom()});
        EXPECT_EQ(v.number(v.liquid, "waveAngle"), rocking);
        const double dropped = v.parts()[0].mass - before;
        EXPECT_GT(dropped, 0.9);
        v.pour("H2O", 1);
        EXPECT_NEAR(v.parts()[0].mass - before - dropped, dropped, 1e-12);
        // In the drawn body; above the surface, not.
        EXPECT_TRUE(hit(kW / 2, kH - 5));
        EXPECT_FALSE(hit(kW / 2, 5));
    });
}

TEST(LiquidPour, ALiquidPutDownWholeSoundsAtHalfItsAmountUpToOne)
{
    // Read from the player's mixer: the channel of the put-down sound that
    // the drop started, and the volume SoundBot gave it. A drop of a size
    // falls as a drop instead and puts nothing down.
    const struct {
        double amount, dropSize;
        int volume;   // percent; -1: no put-down sound
    } cases[] = {{10, 0, 100}, {1, 0, 50}, {0.5, 0, 25}, {10, 2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " size " + std::to_string(c.dropSize));
        withVessel([&](Vessel& v) {
            Atom mixer = script::optionalDefinition(v.env, "zolvo.media.SoundMixer");
            auto stopAll = [&] { qorex::script::callFunction(v.env, script::getNamed(v.env, mixer, "stopAll"), mixer, {}); };
            stopAll();
            Atom sound = qorex::script::construct(v.env, script::blockClass(v.env, ids::classes::Au_Putdown_liquid::names::self)->atom());
            const void* putDown = probe::SceneSession::soundData(qorex::atomPointer<OxmObject>(sound));
            ASSERT_NE(putDown, nullptr) << "the scene movie binds Au_Putdown_liquid to a sound";
            auto volumes = [&] {
                std::vector<int> out;
                for (const probe::SceneSession::PlayingSound& s : vesselSession->playingSounds())
                    if (s.data == putDown)
                        out.push_back(s.volume);
                return out;
            };
            ASSERT_TRUE(volumes().empty());
            v.call(v.liquid, "addDropLiquid", {v.n(kW / 2), v.n(kH - 5), v.n(c.dropSize), v.n(c.amount), v.chem("H2O")->atom()});
            EXPECT_EQ(volumes(), c.volume < 0 ? std::vector<int>() : std::vector<int> {c.volume});
            stopAll();
        });
    }
}

// ---- The partner's messages, as the pairing hands them to the vessel ----

struct Partner {
    Vessel& v;
    qorex::ClassClosure* pairing() { return script::blockClass(v.env, ids::classes::ZivUru::names::self); }
    void says(const std::string& message) { ids::ZivUruBodies::static_Proceed(v.env, pairing(), script::newText(v.env, message)); }
    double lastE() { return ids::ZivUruStaticSlots::get_lastE(pairing()); }
    OxmObject* water() { return v.component(0); }
    double tomass() { return ids::LiquidMassSlots::get_tomass(water()); }
    // The length of the growth the last pour started, in seconds.
    double growth() { return v.number(ids::LiquidMassSlots::get_tween1(water()), "duration"); }
    double massId() { return ids::mainStaticSlots::get_MassId(v.main()); }
};

TEST(PairingReceive, ReportsGrowOverTheirSpacing)
{
    withVessel([](Vessel& v) {
        Partner p {v};
        const double density = ids::ChemSlots::get_Density2(v.chem("H2O"));
        v.pour("H2O", 100);
        p.says("pourstop");
        EXPECT_EQ(p.lastE(), 0);
        // The first report after a stop grows over 1 s, the next over the
        // 500 ms between their time stamps.
        p.says("pour^10_^H2O_^25_^1000");
        EXPECT_EQ(p.growth(), 1);
        EXPECT_EQ(p.lastE(), 1000);
        EXPECT_TRUE(ids::LiquidSlots::get_PourIning(v.liquid));
        p.says("pour^5_^H2O_^25_^1500");
        EXPECT_EQ(p.growth(), 0.5);
        EXPECT_EQ(p.lastE(), 1500);
        EXPECT_NEAR(p.tomass(), 100 + 15 * density, 1e-9);
        // A stamp that goes back in time grows over 1 s.
        p.says("pour^5_^H2O_^25_^1200");
        EXPECT_EQ(p.growth(), 1);
        // Empty lists start the stream and keep the stamp, and add nothing.
        const double before = p.tomass();
        p.says("pour^^^^7");
        EXPECT_EQ(p.lastE(), 7);
        EXPECT_EQ(p.tomass(), before);
        p.says("pourstop");
        EXPECT_EQ(p.lastE(), 0);
        EXPECT_FALSE(ids::LiquidSlots::get_PourIning(v.liquid));
    });
}

TEST(PairingReceive, AVesselThatCannotTakeItDropsTheReport)
{
    const struct {
        const char* name;
        std::function<void(Vessel&)> state;
    } cases[] = {
        {"tilted 60 degrees", [](Vessel& v) { v.tilt(60); }},
        {"the lid on", [](Vessel& v) { v.lid(true); }},
        {"85 % full", [](Vessel& v) { v.pour("H2O", 0.85 * kW * kH / kRes - 100); }},
        {"pouring out itself", [](Vessel& v) { ids::LiquidSlots::set_isPouring(v.liquid, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        withVessel([&](Vessel& v) {
            Partner p {v};
            v.pour("H2O", 100);
            p.says("pour^10_^H2O_^25_^1000");
            c.state(v);
            const double before = p.tomass();
            p.says("pour^10_^H2O_^25_^2000");
            EXPECT_EQ(p.lastE(), 1000);
            EXPECT_EQ(p.tomass(), before);
            ids::LiquidSlots::set_isPouring(v.liquid, false);
        });
    }
}

TEST(PairingReceive, HostileReportsAreSkippedOrCapped)
{
    withVessel([](Vessel& v) {
        Partner p {v};
        const double density = ids::ChemSlots::get_Density2(v.chem("H2O"));
        v.pour("H2O", 100);
        p.says("pourstop");
        // Amounts that do not parse, are not above 0 or are not finite, a
        // temperature that does not parse or that no liquid in the lab can
        // have (below absolute zero, above the hottest the catalogue names)
        // and an unknown name add nothing; a stamp that does not parse is
        // not kept.
        for (const char* message : {"pour^NaN_^H2O_^25_^x", "pour^-5_^H2O_^25_^1", "pour^0_^H2O_^25_^1", "pour^Infinity_^H2O_^25_^1",
                 "pour^5_^H2O_^abc_^1", "pour^5_^H2O_^1e308_^1", "pour^5_^H2O_^-274_^1", "pour^5_^H2O_^10001_^1",
                 "pour^5_^Nope_^25_^1", "pour^5_", "pour"}) {
            SCOPED_TRACE(message);
            p.says("pourstop");
            const double before = p.tomass();
            p.says(message);
            EXPECT_EQ(p.tomass(), before);
            EXPECT_TRUE(std::isfinite(p.lastE()));
        }
        // A huge amount fills only what the 80 % rule leaves.
        p.says("pourstop");
        const double room = 0.8 * ids::LiquidBodies::getCapVolume(v.env, v.liquid) - ids::LiquidBodies::getTotalVolume(v.env, v.liquid);
        const double before = p.tomass();
        p.says("pour^1e300_^H2O_^25_^1");
        EXPECT_NEAR(p.tomass() - before, room * density, 1e-9 * room);
        // What the growth ends at fills the vessel to 80 % and no more.
        EXPECT_LE(p.tomass() / density, 0.8 * ids::LiquidBodies::getCapVolume(v.env, v.liquid) * (1 + 1e-12));
        for (const Part& part : v.parts()) {
            EXPECT_TRUE(std::isfinite(part.mass));
            EXPECT_TRUE(std::isfinite(part.temp));
        }
    });
}

TEST(PairingReceive, HandOversAndMuting)
{
    withVessel([](Vessel& v) {
        Partner p {v};
        v.pour("H2O", 100);
        const double pieces = p.massId();
        // Unknown names and unusable amounts make no piece; neither does a
        // good one while the filter is on, or the device is upside down.
        for (const char* message : {"transfer^Nope^5^25", "transfer^Na^-1^25", "transfer^Na^NaN^25", "transfer^Na^5^x", "transfer"}) {
            p.says(message);
            EXPECT_EQ(p.massId(), pieces) << message;
        }
        v.filter(true);
        p.says("transfer^Na^5^25");
        EXPECT_EQ(p.massId(), pieces);
        v.filter(false);
        // Muted: pours and hand-overs are ignored, "paired" and "unpaired" are not.
        ids::ZivUruStaticSlots::set_isMute(p.pairing(), true);
        ids::ZivUruStaticSlots::set_isPaired(p.pairing(), false);
        p.says("paired");
        EXPECT_TRUE(ids::ZivUruStaticSlots::get_isPaired(p.pairing()));
        const double before = p.tomass();
        p.says("pour^10_^H2O_^25_^1000");
        EXPECT_EQ(p.tomass(), before);
        EXPECT_EQ(p.lastE(), 0);
        p.says("unpaired");
        EXPECT_FALSE(ids::ZivUruStaticSlots::get_isPaired(p.pairing()));
        ids::ZivUruStaticSlots::set_isMute(p.pairing(), false);
    });
}

TEST(PairingSend, OnlyAnOpenPairedUnmutedPairingSends)
{
    const struct {
        bool open, paired, mute;
    } cases[] = {{true, true, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        withVessel([&](Vessel& v) {
            Partner p {v};
            ids::ZivUruStaticSlots::set_isOpen(p.pairing(), c.open);
            ids::ZivUruStaticSlots::set_isPaired(p.pairing(), c.paired);
            ids::ZivUruStaticSlots::set_isMute(p.pairing(), c.mute);
            ids::ZivUruBodies::static_PourStart(v.env, p.pairing());
            ids::ZivUruBodies::static_Pour(v.env, p.pairing(), script::newText(v.env, "1_^H2O_^25_^5"));
            // A report without amounts is never sent.
            ids::ZivUruBodies::static_Pour(v.env, p.pairing(), script::newText(v.env, "^H2O_^25_^5"));
            ids::ZivUruBodies::static_PourStop(v.env, p.pairing());
            ids::ZivUruBodies::static_Transfer(v.env, p.pairing(), script::newText(v.env, "Na"), script::newText(v.env, "0.5"), script::newText(v.env, "25"));
            const bool sends = c.open && c.paired && !c.mute;
            const std::vector<std::string> all {"pourstart", "pour^1_^H2O_^25_^5", "pourstop", "transfer^Na^0.5^25"};
            EXPECT_EQ(v.sent(), sends ? all : std::vector<std::string>()) << c.open << c.paired << c.mute;
            ids::ZivUruStaticSlots::set_isOpen(p.pairing(), true);
            ids::ZivUruStaticSlots::set_isPaired(p.pairing(), true);
            ids::ZivUruStaticSlots::set_isMute(p.pairing(), false);
        });
    }
}

} // namespace
} // namespace lab::test
