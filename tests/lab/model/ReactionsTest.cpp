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
#include "scriptblocks/lab/classes/Viber.h"
#include "scriptblocks/lab/classes/Vibration.h"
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

#include <algorithm>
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
    std::vector<OxmObject*> pieces;   // new pieces on the stage, not yet formed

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
    // Piece 'i' formed of 'mass' g of the chemical at (x, y), with a body.
    Atom piece(size_t i, const char* code, double mass, double x, double y)
    {
        Atom m = pieces.at(i)->atom();
        qorex::script::setProperty(env, m, kXName, n(x));
        qorex::script::setProperty(env, m, kYName, n(y));
        call(m, "initForm", {n(mass), chem(code)->atom()});
        return m;
    }
    Atom body(Atom m) { return script::getNamed(env, m, "body"); }
    Atom clip(Atom m) { return script::getNamed(env, m, "movEffect"); }
    double speedOf(Atom m)
    {
        Atom v = call(body(m), "GetLinearVelocity");
        return std::hypot(number(v, "x"), number(v, "y"));
    }

    static constexpr qorex::script::Literal kBlending {"blending"};
    static constexpr qorex::script::Literal kXName {"x"};
    static constexpr qorex::script::Literal kYName {"y"};
};

// 'body' with a new vessel on the scene movie's stage, made as the
// document makes it: the liquid, the gas, the effect layers, a Solid as the
// physics world, the gas explosion clip, the blender off (blending 1), the
// device at rest (shaking 1) and an equation panel that records.
std::string withLab(const std::function<void(Lab&)>& body, int pieces = 0)
{
    probe::SceneSession& s = session();
    std::vector<OxmObject*> made;
    const std::string raised = s.run([&](Env env) {
        OxmObject* stage = s.stage();
        for (double n = qorex::script::toNumber(env, script::getNamed(env, stage->atom(), "numChildren")); n > 1; --n)
            qorex::script::callFunction(env, script::getNamed(env, stage->atom(), "removeChildAt"), stage->atom(), {qorex::script::toAtom(env, n - 1)});
        Lab lab {env, nullptr, nullptr, qorex::script::newArray(env), {}};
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
        for (int i = 0; i < pieces; ++i) {
            Atom m = qorex::script::construct(env, lab.cls(ids::classes::Mass::names::self)->atom());
            lab.call(stage->atom(), "addChild", {m});
            made.push_back(qorex::atomPointer<OxmObject>(m));
        }
        if (pieces == 0)
            body(lab);
    });
    if (pieces == 0 || !raised.empty())
        return raised;
    // The pictures inside new pieces place their shapes when they show their
    // first frame: one frame of the player before the pieces are formed.
    static int frame = 0;
    EXPECT_TRUE(s.tick(++frame));
    return s.run([&](Env env) {
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        Lab lab {env, qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainLiquid(main)),
                 qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainGas(main)), ids::mainStaticSlots::get_MainInfoBox(main), {}};
        lab.pieces = made;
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

// ---- Effects on pieces ----

struct EffectCase {
    const char* name;
    const char* key;       // the catalogue's reaction whose code is played
    int startFrame;        // the effect clip's frame before the call
    double y;              // the piece's y; below the screen lies in the liquid
    int frameAfter;        // the clip's frame after one call
    bool pushes;           // a neighbour's body is thrown
    double burnVolume;     // the burn sound's kept volume, 0 for none
};

TEST(PieceEffects, TheCodeAndTheClipsFrameDecideWhatHappens)
{
    // Labels: "BigExplosion" 2, "SmallBurn" 11, "LargeBurn" 52; the loops
    // run back from 40 to 25 and from 80 to 65.
    const EffectCase cases[] = {
        {"IGNITE2 idle starts the large burn", "Mg_O2", 1, 600, 52, false, 0.5},
        {"IGNITE2 at its loop's end goes back", "Mg_O2", 80, 600, 65, false, 0.5},
        {"IGNITE2 mid-loop plays on", "Mg_O2", 70, 600, 70, false, 0},
        {"IGNITE3 explodes a little and starts", "Fe_O2", 1, 600, 2, true, 0.3},
        {"BURN0 idle starts the small burn", "C_O2", 1, 600, 11, false, 0},
        {"BURN0 at its loop's end goes back", "C_O2", 40, 600, 25, false, 0},
        {"BURN1 out of the liquid only animates", "Na_H2O", 1, 600, 11, false, 0.01},
        {"BURN1 in the liquid explodes", "Na_H2O", 1, 1140, 11, true, 0.01},
        {"BURN1 at its loop's end goes back", "Na_H2O", 40, 600, 25, false, 0.01},
        {"BURN3 at its loop's end goes back", "Cs_H2O", 80, 600, 65, false, 0.3},
        {"EXPLODE3 explodes whatever the frame", "H2_O2", 30, 600, 2, true, 0},
        {"SMOKE does nothing", "CaO_H2O", 1, 600, 1, false, 0},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withLab([&](Lab& lab) {
            OxmObject* r = lab.reaction(c.key);
            if (!r)
                return;
            Atom m = lab.piece(0, "Na", 5, 320, c.y);
            Atom neighbour = lab.piece(1, "Fe", 5, 380, c.y);
            lab.call(lab.clip(m), "gotoAndStop", {lab.n(c.startFrame)});
            lab.reacter("DoEffect", {m, r->atom()});
            EXPECT_EQ(script::getNamed(lab.env, m, "Reacting"), r->atom());
            EXPECT_EQ(lab.number(lab.clip(m), "currentFrame"), c.frameAfter);
            EXPECT_EQ(lab.speedOf(neighbour) > 0, c.pushes) << lab.speedOf(neighbour);
            Atom kept = script::getNamed(lab.env, ids::SoundBotStaticSlots::get_sclib(lab.cls(ids::classes::SoundBot::names::self)), "Au_Burn_small");
            if (c.burnVolume > 0) {
                ASSERT_TRUE(qorex::isObjectAtom(kept));
                EXPECT_NEAR(lab.number(script::getNamed(lab.env, kept, "soundTransform"), "volume"), c.burnVolume, 1e-6);
            } else {
                EXPECT_FALSE(qorex::isObjectAtom(kept));
            }
        }, 2), "");
    }
}

// A piece a reaction used up has no body: its clip still plays and its
// sounds still sound, but nothing is pushed and no error ends the frame.
TEST(PieceEffects, APieceWithoutABodyPlaysItsClipButPushesNothing)
{
    for (const char* key : {"H2_O2", "Fe_O2", "Na_H2O", "K_H2O", "Cs_H2O"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(withLab([&](Lab& lab) {
            Atom m = lab.piece(0, "Na", 5, 320, 1140);
            Atom neighbour = lab.piece(1, "Fe", 5, 380, 1140);
            lab.call(m, "Remove");
            ASSERT_FALSE(qorex::isObjectAtom(lab.body(m)));
            for (int i = 0; i < 3; ++i)
                lab.reacter("DoEffect", {m, lab.reaction(key)->atom()});
            EXPECT_NE(lab.number(lab.clip(m), "currentFrame"), 1);
            EXPECT_EQ(lab.speedOf(neighbour), 0);
        }, 2), "");
    }
}

TEST(PieceEffects, NoPieceIsNothingAndAPieceWithoutAClipIsANullReference)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        lab.reacter("DoEffect", {qorex::kNullObjectAtom, lab.reaction("Na_H2O")->atom()});
        lab.reacter("DoEffect", {qorex::kUndefinedAtom, lab.reaction("Na_H2O")->atom()});
    }), "");
    const std::string raised = withLab([](Lab& lab) {
        lab.reacter("DoEffect", {qorex::script::newObject(lab.env), lab.reaction("Na_H2O")->atom()});
    });
    EXPECT_NE(raised.find("1009"), std::string::npos) << raised;
}

TEST(PieceEffects, ABrokenOffPieceResumesWhereItsParentsAnimationLoops)
{
    struct Case {
        const char* key;
        double frame;
    };
    const Case cases[] = {{"Mg_O2", 80}, {"Fe_O2", 1}, {"Na_H2O", 40}, {"K_H2O", 40}, {"Cs_H2O", 80}, {"H2_O2", 1}, {"C_O2", 1}, {"CaO_H2O", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(withLab([&](Lab& lab) {
            Atom piece = qorex::script::newObject(lab.env, {lab.text("Reacting"), lab.reaction(c.key)->atom()});
            EXPECT_EQ(qorex::script::toNumber(lab.env, lab.reacter("getStartFrame", {piece})), c.frame);
        }), "");
    }
    const std::string raised = withLab([](Lab& lab) { lab.reacter("getStartFrame", {qorex::script::newObject(lab.env)}); });
    EXPECT_NE(raised.find("1009"), std::string::npos) << raised;
}

// ---- Dissolving ----

struct SoluteCase {
    const char* name;
    const char* code;
    double water;         // g of water, 0 for none
    double undissolved;   // the chemical's parts before the pass
    double dissolved;
    double wantUndissolved;   // after
    double wantDissolved;     // after; -1: less than the limit (the volume correction took some)
    int heat;                 // the liquid's temperature: -1 falls, 0 stays, 2 not checked
};

TEST(Soluter, TheDissolvedPartHoldsWhatTheWaterTakesAndTheRestStays)
{
    // NaCl: 36 g per 100 g of water, a heat of solution of -3.9; Na2S2O3 has
    // none. When the surplus moves back, the volume it takes is corrected
    // over the whole liquid, the dissolved part included.
    const SoluteCase cases[] = {
        {"all of it fits", "NaCl", 100, 20, 0, 0, 20, -1},
        {"saturated: the surplus stays undissolved", "NaCl", 100, 50, 0, 14, -1, 2},
        {"both parts: the surplus moves back", "NaCl", 100, 30, 10, 4, -1, 2},
        {"too much dissolved moves to the undissolved part", "NaCl", 100, 1, 40, 5, 36, 2},
        {"no heat of solution", "Na2S2O3", 100, 20, 0, 0, 20, 0},
        {"no water, nothing moves", "NaCl", 0, 20, 5, 20, 5, 0},
    };
    for (const SoluteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withLab([&](Lab& lab) {
            if (c.water > 0)
                lab.pour("H2O", c.water);
            if (c.undissolved > 0)
                lab.pour(c.code, c.undissolved);
            if (c.dissolved > 0)
                lab.solo(c.code, c.dissolved);
            ASSERT_NEAR(lab.liquidMass(c.code, false), c.undissolved, 1e-9);
            ASSERT_NEAR(lab.liquidMass(c.code, true), c.dissolved, 1e-9);
            const double before = lab.temperature();
            // One pass, from the chemical's first component in the list.
            Atom list = qorex::atomOrNull(ids::LiquidSlots::get_chemList(lab.liquid));
            OxmObject* first = lab.component(list, c.code, c.undissolved == 0);
            lab.soluter("SoluteLiquid", {first->atom()});
            EXPECT_NEAR(lab.liquidMass(c.code, false), c.wantUndissolved, 1e-9);
            if (c.wantDissolved >= 0) {
                EXPECT_NEAR(lab.liquidMass(c.code, true), c.wantDissolved, 1e-9);
            } else {
                EXPECT_GT(lab.liquidMass(c.code, true), 0);
                EXPECT_LT(lab.liquidMass(c.code, true), 36.0 + 1e-9);
            }
            const double after = lab.temperature();
            if (c.heat == 0) {
                EXPECT_EQ(after, before);
            }
            if (c.heat == -1) {
                EXPECT_LT(after, before);
            }
        }), "");
    }
}

TEST(Soluter, EachLiveSolubleComponentIsBalancedEveryFrame)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        lab.pour("H2O", 100);
        lab.pour("NaCl", 10);
        lab.pour("NaOH", 10);
        // 0.0013 g per 100 g: its dissolved part is below a component's
        // minimum and goes; the volume correction takes a trace of the rest.
        lab.pour("CaCO3", 10);
        // A component that leaves the list moves the next one into its
        // place, which the frame's walk has passed: two frames.
        lab.soluter("update");
        lab.soluter("update");
        for (const char* code : {"NaCl", "NaOH"}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(lab.liquidMass(code, false), 0);
            EXPECT_NEAR(lab.liquidMass(code, true), 10, 1e-3);
        }
        EXPECT_EQ(lab.liquidMass("CaCO3", true), 0);
        EXPECT_NEAR(lab.liquidMass("CaCO3", false), 10, 1e-2);
        // Another frame changes nothing that fits.
        const double salt = lab.liquidMass("NaCl", true);
        lab.soluter("update");
        EXPECT_NEAR(lab.liquidMass("NaCl", true), salt, 1e-3);
    }), "");
    const std::string raised = withLab([](Lab& lab) {
        ids::mainStaticSlots::set_MainLiquid(lab.main(), qorex::kNullObjectAtom);
        lab.soluter("update");
    });
    EXPECT_NE(raised.find("1009"), std::string::npos) << raised;
}

// ---- Explosion sounds and the vibration service ----

TEST(ExplosionSound, BelowSixTenthsTheDeviceVibratesAndOneSoundPlays)
{
    struct Case {
        double from, to;   // the roll's range
        bool vibrates;
    };
    const Case cases[] = {{0, 0.3, true}, {0.3, 0.6, true}, {0.6, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(withLab([&](Lab& lab) {
            // The first seed whose first draw falls in the range.
            uint32_t seed = 1;
            for (;; ++seed) {
                lab.seed(seed);
                const double roll = static_cast<qorex::MathClass*>(lab.env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->random();
                if (roll >= c.from && roll < c.to)
                    break;
                ASSERT_LT(seed, 1000u);
            }
            lab.seed(seed);
            const size_t lines = traced().size();
            const int channels = session().soundChannels();
            lab.reacter("explosionSound");
            EXPECT_EQ(session().soundChannels(), channels + 1);
            std::vector<std::string> said(traced().begin() + std::ptrdiff_t(lines), traced().end());
            const bool asked = std::find(said.begin(), said.end(), "Vibration isSupported()") != said.end();
            const bool vibrated = std::find(said.begin(), said.end(), "Vibration vibrate()") != said.end();
            EXPECT_EQ(asked, c.vibrates);
            EXPECT_EQ(vibrated, c.vibrates);
        }), "");
    }
}

TEST(Vibration, TheServiceAsksTheExtensionAndVibratesOnlyWhenSupported)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        const size_t lines = traced().size();
        Atom viber = lab.cls(ids::classes::Viber::names::self)->atom();
        lab.call(viber, "Vib", {lab.n(100)});
        std::vector<std::string> said(traced().begin() + std::ptrdiff_t(lines), traced().end());
        // The class's own Vibration made its context once, before this call.
        const std::vector<std::string> want = {"Vibration isSupported()", "Vibration vibrate()"};
        EXPECT_EQ(said, want);
        Atom supported = script::getNamed(lab.env, lab.cls(ids::classes::Vibration::names::self)->atom(), "isSupported");
        EXPECT_EQ(supported, qorex::kTrueAtom);
    }), "");
}

} // namespace
} // namespace lab::test
