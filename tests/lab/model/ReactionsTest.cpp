// Reactions on the lab's scene movie with the lab's catalogue: the
// detectors of the liquid's and the gas's pairs, the ignition, the effects
// on pieces with and without a body, the smoke cap, the explosion sounds
// and the vibration service, and the dissolver. Everything is called by
// its script name (main.light, Reacter.*, Soluter.*) on a vessel made as
// the document makes it; the equation panel is an array whose showReaction
// is its own push, so the reactions it was shown are read back in order.

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/GasMass.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/player/PlayerBlockIds.h"

#include "lab/model/support/LabScript.h"
#include "tools/labprobe/SceneRun.h"
#include "vm/builtins/primitives/MathClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

constexpr uint32_t kSeed = 20261230;
constinit qorex::script::Literal kSmokeNumber {"smokeNumber"};

// The trace lines of the session's scripts, oldest first.
std::vector<std::string>& traced()
{
    static std::vector<std::string> lines;
    return lines;
}

probe::SceneSession& session()
{
    static probe::SceneSession* shared = nullptr;
    if (!shared) {
        const char* movie = std::getenv("LAB_SCENE_MOVIE");
        const char* content = std::getenv("LAB_CONTENT");
        EXPECT_TRUE(movie && content) << "LAB_SCENE_MOVIE and LAB_CONTENT name the scene movie and the catalogue";
        shared = new probe::SceneSession(movie ? movie : "", content ? content : "", 0,
                                         [](std::string_view line) { traced().emplace_back(line); });
        EXPECT_EQ(shared->error(), "");
        EXPECT_TRUE(shared->tick(0));
    }
    return *shared;
}

struct Lab {
    Env env;
    OxmObject* liquid;
    OxmObject* gas;
    Atom shown;   // the reactions the equation panel was given

    qorex::ClassClosure* cls(uint32_t name) { return script::blockClass(env, name); }
    qorex::ClassClosure* main() { return cls(ids::classes::main::names::self); }
    Atom n(double v) { return qorex::script::toAtom(env, v); }
    Atom text(const std::string& t) { return script::textAtom(env, t); }
    OxmObject* chem(const char* code)
    {
        OxmObject* c = ids::DatabaseBodies::static_GetChem(env, cls(ids::classes::Database::names::self), script::newText(env, code));
        EXPECT_NE(c, nullptr) << code;
        return c;
    }
    OxmObject* reaction(const std::string& key)
    {
        OxmObject* r = ids::DatabaseBodies::static_GetMassReaction(env, cls(ids::classes::Database::names::self), script::newText(env, key));
        EXPECT_NE(r, nullptr) << key;
        return r;
    }
    Atom call(Atom object, const char* name, qorex::script::Args args = {})
    {
        return qorex::script::callFunction(env, script::getNamed(env, object, name), object, args);
    }
    Atom reacter(const char* name, qorex::script::Args args = {}) { return call(cls(ids::classes::Reacter::names::self)->atom(), name, args); }
    Atom soluter(const char* name, qorex::script::Args args = {}) { return call(cls(ids::classes::Soluter::names::self)->atom(), name, args); }
    double number(Atom object, const char* name) { return qorex::script::toNumber(env, script::getNamed(env, object, name)); }
    void pour(const char* code, double amount) { call(liquid->atom(), "addVolume", {n(amount), chem(code)->atom(), n(25)}); }
    void solo(const char* code, double amount) { call(liquid->atom(), "addSoloVolume", {n(amount), chem(code)->atom(), n(25)}); }
    void addGas(const char* code, double mass) { call(gas->atom(), "addGas", {chem(code)->atom(), n(mass)}); }
    void shaking(double value) { ids::AmeterStaticSlots::set_shaking(cls(ids::classes::Ameter::names::self), value); }
    void blending(double value) { qorex::script::setProperty(env, ids::mainStaticSlots::get_MainBlender(main()), kBlending, n(value)); }
    void seed(uint32_t value) { static_cast<qorex::MathClass*>(env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = value; }
    uint32_t shownCount() { return script::arrayLength(env, shown); }
    // The panel's i-th reaction is the catalogue's reaction of 'key'.
    bool shownIs(uint32_t i, const std::string& key) { return script::getIndexed(env, shown, i) == reaction(key)->atom(); }

    // The liquid's component of the chemical (dissolved or not), or null.
    OxmObject* component(Atom list, const char* code, bool dissolved)
    {
        for (uint32_t i = 0; i < script::arrayLength(env, list); ++i) {
            OxmObject* c = qorex::atomPointer<OxmObject>(script::getIndexed(env, list, i));
            if (script::utf8(ids::ChemSlots::get_CName(qorex::atomPointer<OxmObject>(script::getNamed(env, c->atom(), "chem")))) == code
                && qorex::script::toBoolean(env, script::getNamed(env, c->atom(), "soluted")) == dissolved)
                return c;
        }
        return nullptr;
    }
    double liquidMass(const char* code, bool dissolved)
    {
        OxmObject* c = component(qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid)), code, dissolved);
        return c ? ids::LiquidMassSlots::get_mass(c) : 0;
    }
    OxmObject* gasPart(const char* code)
    {
        Atom list = qorex::atomOrNull(ids::GasSlots::get_chemList(gas));
        for (uint32_t i = 0; i < script::arrayLength(env, list); ++i) {
            OxmObject* c = qorex::atomPointer<OxmObject>(script::getIndexed(env, list, i));
            if (script::utf8(ids::ChemSlots::get_CName(ids::GasMassSlots::get_chem(c))) == code)
                return c;
        }
        return nullptr;
    }
    double gasMass(const char* code)
    {
        OxmObject* c = gasPart(code);
        return c ? ids::GasMassSlots::get_mass(c) : 0;
    }
    double temperature() { return qorex::script::toNumber(env, call(liquid->atom(), "getAvgTemp")); }

    static constexpr qorex::script::Literal kBlending {"blending"};
};

// 'body' with a new vessel on the scene movie's stage, made as the
// document makes it: the liquid, the gas, the effect layers, a Solid as the
// physics world, the gas explosion clip, the blender off (blending 1), the
// device at rest (shaking 1) and an equation panel that records.
std::string withLab(const std::function<void(Lab&)>& body)
{
    probe::SceneSession& s = session();
    return s.run([&](Env env) {
        OxmObject* stage = s.stage();
        for (double n = qorex::script::toNumber(env, script::getNamed(env, stage->atom(), "numChildren")); n > 1; --n)
            qorex::script::callFunction(env, script::getNamed(env, stage->atom(), "removeChildAt"), stage->atom(), {qorex::script::toAtom(env, n - 1)});
        Lab lab {env, nullptr, nullptr, qorex::script::newArray(env)};
        lab.seed(kSeed);
        ids::WindowBodies::static_init(env, lab.cls(ids::classes::Window::names::self), stage);
        ids::AmeterBodies::static_init(env, lab.cls(ids::classes::Ameter::names::self));
        qorex::ClassClosure* main = lab.main();
        ids::mainStaticSlots::set_Running(main, true);
        Atom dictionary = env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Dictionary)->atom();
        ids::mainStaticSlots::set_MassLib(main, qorex::atomPointer<OxmObject>(qorex::script::construct(env, dictionary, {qorex::kFalseAtom})));
        ids::SoundBotStaticSlots::set_sclib(lab.cls(ids::classes::SoundBot::names::self), qorex::script::newObject(env));
        ids::mainStaticSlots::set_MainCap(main, qorex::script::newObject(env, {lab.text("isLock"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainFilter(main, qorex::script::newObject(env, {lab.text("isLock"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainBlender(main, qorex::script::newObject(env, {lab.text("isOpen"), qorex::kFalseAtom, lab.text("blending"), lab.n(1)}));
        // The panel is the array itself: its showReaction is its own push.
        script::setNamed(env, lab.shown, script::newText(env, "showReaction"), script::getNamed(env, lab.shown, "push"));
        ids::mainStaticSlots::set_MainInfoBox(main, lab.shown);
        Atom gas = qorex::script::construct(env, lab.cls(ids::classes::Gas::names::self)->atom());
        Atom liquid = qorex::script::construct(env, lab.cls(ids::classes::Liquid::names::self)->atom());
        ids::mainStaticSlots::set_MainGas(main, gas);
        ids::mainStaticSlots::set_MainLiquid(main, liquid);
        lab.liquid = qorex::atomPointer<OxmObject>(liquid);
        lab.gas = qorex::atomPointer<OxmObject>(gas);
        lab.call(stage->atom(), "addChild", {gas});
        lab.call(stage->atom(), "addChild", {liquid});
        lab.call(gas, "init");
        lab.call(liquid, "init");
        for (auto set : {&ids::mainStaticSlots::set_EffectPlace, &ids::mainStaticSlots::set_EffectPlaceUp}) {
            Atom effects = script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
            set(main, qorex::atomPointer<OxmObject>(effects));
            lab.call(stage->atom(), "addChild", {effects});
        }
        ids::mainStaticSlots::set_MainSolid(main, qorex::script::construct(env, lab.cls(ids::classes::Solid::names::self)->atom()));
        Atom clip = qorex::script::construct(env, lab.cls(ids::classes::Effect::names::self)->atom());
        lab.call(stage->atom(), "addChild", {clip});
        ids::mainStaticSlots::set_gasEffect(main, clip);
        body(lab);
    });
}

// ---- The liquid's pairs ----

struct LiquidPairCase {
    const char* name;
    std::vector<const char*> dissolved;   // added in this order after 100 g of water
};

TEST(LiquidPair, EveryProductGetsTwiceTheDiceAndEachReactantItsOwnCoefficient)
{
    // H2SO4 + 2 NaOH -> Na2SO4 + 2 H2O, speed 0.2: at shaking 50 on this
    // phone (device factor 0.5) the dice value is 0.2 × 0.5 × 50 × 0.5 = 2.5,
    // above every draw. Both list orders: the key is the sorted pair either way.
    const LiquidPairCase cases[] = {{"acid first", {"H2SO4", "NaOH"}}, {"base first", {"NaOH", "H2SO4"}}};
    for (const LiquidPairCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withLab([&](Lab& lab) {
            lab.pour("H2O", 100);
            for (const char* code : c.dissolved)
                lab.solo(code, 20);
            lab.shaking(50);
            const double water = lab.liquidMass("H2O", false);
            const double before = lab.temperature();
            lab.reacter("DetectLiquidLiquidReaction");
            ASSERT_EQ(lab.shownCount(), 1u);
            EXPECT_TRUE(lab.shownIs(0, "H2SO4_NaOH"));
            const double w = 2.5;
            EXPECT_NEAR(lab.liquidMass("H2SO4", true), 20 - w * 1, 1e-9);
            EXPECT_NEAR(lab.liquidMass("NaOH", true), 20 - w * 2, 1e-9);
            // Na2SO4 dissolves (soluble, water present): a new dissolved component of 2w.
            EXPECT_NEAR(lab.liquidMass("Na2SO4", true), 2 * w, 1e-9);
            // Water gets a fifth of 2w as volume.
            const double density = qorex::script::toNumber(lab.env, lab.call(lab.chem("H2O")->atom(), "getDensity", {lab.n(25)}));
            EXPECT_NEAR(lab.liquidMass("H2O", false), water + 0.2 * 2 * w * density, 1e-6);
            // The reaction's heat went into the liquid.
            EXPECT_GT(lab.temperature(), before);
        }), "");
    }
}

TEST(LiquidPair, AChemicalHeldTwiceStopsTheWalkAtItsFirstComponent)
{
    struct Case {
        const char* name;
        bool undissolvedFirst;   // NaOH undissolved before HCl and NaOH dissolved
        uint32_t shown;
    };
    // [H2O, NaOH, HCl dissolved, NaOH dissolved]: HCl meets the undissolved
    // NaOH (the states do not match) and never the dissolved one.
    const Case cases[] = {{"list [X, Y, X dissolved]", true, 0}, {"list [Y, X dissolved]", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withLab([&](Lab& lab) {
            lab.pour("H2O", 100);
            if (c.undissolvedFirst)
                lab.pour("NaOH", 5);
            lab.solo("HCl", 20);
            lab.solo("NaOH", 20);
            lab.shaking(50);
            lab.reacter("DetectLiquidLiquidReaction");
            EXPECT_EQ(lab.shownCount(), c.shown);
            EXPECT_EQ(lab.liquidMass("HCl", true) < 20, c.shown == 1);
        }), "");
    }
}

TEST(LiquidPair, ARollAboveTheDiceChangesNothingButTheFrameStillShowsTheReaction)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        lab.pour("H2O", 100);
        lab.solo("HCl", 20);
        lab.solo("NaOH", 20);
        lab.blending(0);   // w = 0: no draw is below it
        lab.reacter("update");
        EXPECT_EQ(lab.shownCount(), 1u);
        EXPECT_EQ(lab.liquidMass("HCl", true), 20);
        EXPECT_EQ(lab.liquidMass("NaOH", true), 20);
        EXPECT_EQ(lab.liquidMass("NaCl", true), 0);
    }), "");
}

// Every reaction of the catalogue between two components of the liquid
// whose condition holds at 25 °C is found and passes its condition test in
// both list orders, with the detector's own order flag. The list is printed.
TEST(LiquidPair, EveryLiquidReactionOfTheCatalogueMeetsItsConditionInBothOrders)
{
    std::vector<std::string> keys;
    // The catalogue's file is the list of reactions; read its keys and states.
    const char* content = std::getenv("LAB_CONTENT");
    ASSERT_TRUE(content);
    std::ifstream in(std::string(content) + "/rdb.csv");
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);
    struct Row {
        std::string key, a, b, states, temps;
    };
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');)
            f.push_back(cell);
        if (f.size() < 7)
            continue;
        const std::string reactants = f[2];
        const size_t dash = reactants.find('-');
        if (dash == std::string::npos)
            continue;
        const std::string states = f[6];
        if (states != "4-4" && states != "2-4" && states != "4-2" && states != "2-2")
            continue;
        rows.push_back({f[0], reactants.substr(0, dash), reactants.substr(dash + 1), states, f[5]});
    }
    ASSERT_GT(rows.size(), 50u);
    int tested = 0;
    for (const Row& row : rows) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(row.key + (reversed ? " (second reactant first)" : ""));
            EXPECT_EQ(withLab([&](Lab& lab) {
                const double low = qorex::script::toNumber(lab.env, script::getNamed(lab.env, script::getNamed(lab.env, lab.reaction(row.key)->atom(), "con"), "temp1"));
                const double high = qorex::script::toNumber(lab.env, script::getNamed(lab.env, script::getNamed(lab.env, lab.reaction(row.key)->atom(), "con"), "temp2"));
                if (!(low <= 25 && high >= 25))
                    return;
                auto add = [&](const std::string& code, char state) {
                    if (state == '4')
                        lab.solo(code.c_str(), 10);
                    else
                        lab.pour(code.c_str(), 10);
                };
                lab.blending(0);
                if (reversed) {
                    add(row.b, row.states[2]);
                    add(row.a, row.states[0]);
                } else {
                    add(row.a, row.states[0]);
                    add(row.b, row.states[2]);
                }
                lab.reacter("DetectLiquidLiquidReaction");
                EXPECT_EQ(lab.shownCount(), 1u);
                if (lab.shownCount() != 1) { auto l = qorex::atomOrNull(ids::LiquidSlots::get_chemList(lab.liquid)); for (uint32_t i = 0; i < script::arrayLength(lab.env, l); ++i) { auto c = script::getIndexed(lab.env, l, i); std::printf("%s sol=%d T=%g m=%g\n", script::utf8(qorex::script::toString(lab.env, script::getNamed(lab.env, script::getNamed(lab.env, c, "chem"), "CName"))).c_str(), (int)qorex::script::toBoolean(lab.env, script::getNamed(lab.env, c, "soluted")), lab.number(c, "temp"), lab.number(c, "mass")); } }
                if (lab.shownCount() == 1) {
                    EXPECT_TRUE(lab.shownIs(0, row.key));
                }
                if (!reversed) {
                    keys.push_back(row.key);
                    ++tested;
                }
            }), "");
        }
    }
    std::string list;
    for (const std::string& k : keys)
        list += " " + k;
    std::printf("liquid-pair reactions met at 25 degrees (%d):%s\n", tested, list.c_str());
    EXPECT_GT(tested, 40);
}

// ---- The gas's pairs and the ignition ----

TEST(GasPair, TheIgnitionBurnsHydrogenInOxygenAndTheGasLayerExplodesOnce)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        lab.pour("H2O", 100);
        // A new gas starts at its records' default, whatever is given; the
        // vapour is there before, so the product's amount adds to it.
        lab.addGas("H2", 2);
        lab.addGas("H2O", 1);
        // H2_O2 has speed 1: shaking 2 makes the dice 1 × 0.5 × 2 × 1 = 1.
        lab.shaking(2);
        Atom clip = ids::mainStaticSlots::get_gasEffect(lab.main());
        ASSERT_EQ(lab.number(clip, "currentFrame"), 1);
        const double smokes = lab.number(lab.liquid->atom(), "smokeNumber");
        const double oxygen = lab.gasMass("O2"), water = lab.gasMass("H2O");
        const int channels = session().soundChannels();
        lab.call(lab.main()->atom(), "light");
        ASSERT_EQ(lab.shownCount(), 1u);
        EXPECT_TRUE(lab.shownIs(0, "H2_O2"));
        // Hydrogen is used up; oxygen ignores being set to zero.
        EXPECT_EQ(lab.gasMass("H2"), 0);
        EXPECT_EQ(lab.gasMass("O2"), oxygen);
        // 2 H2 + O2 -> 2 H2O: w × 2 of water, into the gas (its solubility is 0).
        EXPECT_NEAR(lab.gasMass("H2O"), water + 2, 1e-9);
        EXPECT_EQ(lab.number(lab.liquid->atom(), "smokeNumber"), smokes + 1);
        // The layer's explosion: the clip plays from "BigExplosion", with its
        // sound and the splash of the drops it throws up.
        EXPECT_EQ(lab.number(clip, "currentFrame"), 2);
        const int exploded = session().soundChannels();
        EXPECT_GE(exploded, channels + 2);

        // While the clip plays, a second ignition reacts but does not explode again.
        lab.addGas("H2", 2);
        lab.call(lab.main()->atom(), "light");
        EXPECT_EQ(lab.shownCount(), 2u);
        EXPECT_EQ(lab.gasMass("H2"), 0);
        EXPECT_EQ(session().soundChannels(), exploded);
    }), "");
}

TEST(GasPair, OnlyAConditionListingTwoGasesFires)
{
    struct Case {
        const char* states;
        uint32_t shown;
    };
    // Two gases that no catalogue reaction joins, given a reaction of our own.
    const Case cases[] = {{"3-3", 1}, {"3-2", 0}, {"2-3", 0}, {"3", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        EXPECT_EQ(withLab([&](Lab& lab) {
            Atom row = qorex::script::newArray(lab.env, {lab.text("Ar_He"), lab.text("1"), lab.text("Ar-He"), lab.text("N2"), lab.text("1-1-1"),
                                                          lab.text("0-100"), lab.text(c.states), lab.text(""), lab.text("0"), lab.text("0")});
            ids::DatabaseBodies::static_InstallReaction(lab.env, lab.cls(ids::classes::Database::names::self),
                                                        qorex::atomPointer<OxmObject>(qorex::script::newArray(lab.env, {row})));
            lab.addGas("He", 5);
            lab.addGas("Ar", 5);
            lab.shaking(2);
            lab.reacter("DetectGasGasReaction");
            EXPECT_EQ(lab.shownCount(), c.shown);
            EXPECT_EQ(lab.gasMass("He") == 0, c.shown == 1);
        }), "");
    }
}

// ---- Effects ----

TEST(Effects, MoreThanEightySmokesAreRefused)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        Atom place = qorex::atomOrNull(ids::mainStaticSlots::get_EffectPlace(lab.main()));
        OxmObject* r = lab.reaction("H2_O2");
        qorex::script::setProperty(lab.env, lab.liquid->atom(), kSmokeNumber, lab.n(78));
        for (int i = 0; i < 4; ++i)
            lab.reacter("makeSmoke", {lab.n(100), lab.n(200), r->atom()});
        EXPECT_EQ(lab.number(lab.liquid->atom(), "smokeNumber"), 80);
        EXPECT_EQ(lab.number(place, "numChildren"), 2);
    }), "");
}

TEST(Effects, TheGasLayerDoesNothingForOtherCodesOrWhileItsClipPlays)
{
    struct Case {
        const char* key;
        int startFrame;
        bool plays;
    };
    const Case cases[] = {{"H2_O2", 1, true}, {"H2_O2", 5, false}, {"HCl_NaOH", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at frame " + std::to_string(c.startFrame));
        EXPECT_EQ(withLab([&](Lab& lab) {
            Atom clip = ids::mainStaticSlots::get_gasEffect(lab.main());
            lab.call(clip, "gotoAndStop", {lab.n(c.startFrame)});
            const int channels = session().soundChannels();
            lab.reacter("DoGasEffect", {lab.reaction(c.key)->atom()});
            EXPECT_EQ(lab.number(clip, "currentFrame"), c.plays ? 2 : c.startFrame);
            if (c.plays)
                EXPECT_GE(session().soundChannels(), channels + 2);
            else
                EXPECT_EQ(session().soundChannels(), channels);
        }), "");
    }
}

} // namespace
} // namespace lab::test
