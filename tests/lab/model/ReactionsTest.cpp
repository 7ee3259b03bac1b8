// Reactions on the lab's scene movie with the lab's catalogue: the
// detectors of the liquid's and the gas's pairs, the ignition, the effects
// on pieces with and without a body, the smoke cap, the explosion sounds
// and the vibration service, and the dissolver. Everything is called by
// its script name (main.light, Reacter.*, Soluter.*) on a vessel made as
// the document makes it; the equation panel is an array whose showReaction
// is its own push, so the reactions it was shown are read back in order.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/GasMass.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/SoundBot.h"
#include "scriptblocks/lab/classes/Viber.h"
#include "scriptblocks/lab/classes/Vibration.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/ids/EffectIds.h"
#include "scriptblocks/lab/ids/ReacterIds.h"
#include "scriptblocks/lab/ids/SolidIds.h"
#include "scriptblocks/lab/ids/SoluterIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"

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
                                         [](std::string_view line) {
                                             // Script lines come prefixed by the console's source.
                                             constexpr std::string_view kPrefix = "vm: ";
                                             if (line.substr(0, kPrefix.size()) == kPrefix)
                                                 line.remove_prefix(kPrefix.size());
                                             traced().emplace_back(line);
                                         });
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
    // What a test leaves would go on in the frames of the next: its pieces
    // (the test's own and what the document made of them) and its reactions.
    void tidy()
    {
        for (OxmObject* m : pieces)
            call(m->atom(), "Destroy");
        for (Atom m : layerPieces())
            call(m, "Destroy");
        call(main()->atom(), "removeAllMass");
        Atom pool = qorex::atomOrNull(ids::DatabaseStaticSlots::get_ReactionPool(cls(ids::classes::Database::names::self)));
        for (const std::string& key : installed)
            script::setIndexed(env, pool, text(key), qorex::kNullObjectAtom);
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
    double massOf(Atom m) { return qorex::script::toNumber(env, call(m, "getMass")); }
    // The living pieces of the piece layer (where the document puts what
    // it makes and breaks off), with their codes.
    std::vector<Atom> layerPieces()
    {
        std::vector<Atom> out;
        Atom layer = qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(main()));
        for (int i = 0; i < number(layer, "numChildren"); ++i) {
            Atom m = call(layer, "getChildAt", {n(i)});
            if (qorex::script::toBoolean(env, script::getNamed(env, m, "Life")) && qorex::isObjectAtom(body(m)))
                out.push_back(m);
        }
        return out;
    }
    std::string codeOfPiece(Atom m) { return script::utf8(qorex::script::toString(env, script::getNamed(env, script::getNamed(env, m, "chem"), "CName"))); }
    // A reaction of the test's own, as a row of the reactions file; it
    // leaves the catalogue when the test ends.
    std::vector<std::string> installed;
    void install(std::vector<std::string> row)
    {
        installed.push_back(row.at(0));
        Atom cells = qorex::script::newArray(env);
        for (const std::string& cell : row)
            script::push(env, cells, text(cell));
        ids::DatabaseBodies::static_InstallReaction(env, cls(ids::classes::Database::names::self),
                                                    qorex::atomPointer<OxmObject>(qorex::script::newArray(env, {cells})));
    }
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
        Lab lab {env, nullptr, nullptr, qorex::script::newArray(env), {}, {}};
        lab.seed(kSeed);
        ids::WindowBodies::static_init(env, lab.cls(ids::classes::Window::names::self), stage);
        ids::AmeterBodies::static_init(env, lab.cls(ids::classes::Ameter::names::self));
        lab.shaking(1);   // at rest: init keeps what an earlier test shook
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
        for (auto set : {&ids::mainStaticSlots::set_MassPlace, &ids::mainStaticSlots::set_TempMassPlace, &ids::mainStaticSlots::set_EffectPlace,
                         &ids::mainStaticSlots::set_EffectPlaceUp}) {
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
        if (pieces == 0) {
            body(lab);
            lab.tidy();
        }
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
                 qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainGas(main)), ids::mainStaticSlots::get_MainInfoBox(main), {}, {}};
        lab.pieces = made;
        body(lab);
        lab.tidy();
    });
}

// ---- The liquid's pairs ----

struct LiquidPairCase {
    const char* name;
    std::vector<const char*> dissolved;   // added in this order after 100 g of water
};

TEST(LiquidPair, TheEquationsMolarMassesShareOutWhatReactsAndItsHeatGoesIn)
{
    // H2SO4 + 2 NaOH -> Na2SO4 + 2 H2O, speed 0.5: at shaking 50 on this
    // phone (device factor 0.5) the dice value is 0.5 × 0.5 × 50 × 0.5 =
    // 6.25, above every draw: 6.25 g of the acid react, and the rest by the
    // equation's molar masses. Both list orders: the key is the sorted pair
    // either way.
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
            auto mm = [&](const char* code) { return ids::ChemSlots::get_Mm(lab.chem(code)); };
            const double moles = 6.25 / mm("H2SO4");
            EXPECT_NEAR(lab.liquidMass("H2SO4", true), 20 - 6.25, 1e-9);
            EXPECT_NEAR(lab.liquidMass("NaOH", true), 20 - moles * 2 * mm("NaOH"), 1e-9);
            // Na2SO4 dissolves (soluble, water present): a new dissolved component.
            EXPECT_NEAR(lab.liquidMass("Na2SO4", true), moles * mm("Na2SO4"), 1e-9);
            // The water made joins the water there, gram for gram.
            EXPECT_NEAR(lab.liquidMass("H2O", false), water + moles * 2 * mm("H2O"), 1e-9);
            // The liquid's mass is what it was.
            const double total = lab.liquidMass("H2O", false) + lab.liquidMass("H2SO4", true) + lab.liquidMass("NaOH", true) + lab.liquidMass("Na2SO4", true);
            EXPECT_NEAR(total, water + 40, 1e-9);
            // The reaction's heat for those moles (7 kJ) went into the
            // liquid: more than the water can take in one step, which
            // warms it by the step's one degree.
            const double heat = lab.number(lab.reaction("H2SO4_NaOH")->atom(), "Rek") * moles;
            ASSERT_GT(heat * 1000 / 4.18 / water, 1);
            EXPECT_GE(lab.temperature() - before, water / total - 1e-9);
            EXPECT_LE(lab.temperature() - before, 1);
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
        // 2 g of hydrogen; the vapour is there before, so the product's
        // amount adds to it.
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
        // 2 H2 + O2 -> 2 H2O: the 2 g of hydrogen (w of 1 stands for 2 g of
        // it) burn to their water by the molar masses, into the gas (its
        // solubility is 0).
        const double moles = 1 / ids::ChemSlots::get_Mm(lab.chem("H2"));
        EXPECT_NEAR(lab.gasMass("H2O"), water + moles * 2 * ids::ChemSlots::get_Mm(lab.chem("H2O")), 1e-9);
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
            lab.install({"Ar_He", "1", "Ar-He", "N2", "1-1-1", "0-100", c.states, "", "0", "0"});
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
        // The first use of Viber makes its Vibration, which makes the
        // context once; then the question and the vibration.
        std::vector<std::string> want = {"Vibration isSupported()", "Vibration vibrate()"};
        if (said.size() == 4)
            want.insert(want.begin(), {"Vibration Constructor", "Vibration Constructor: Create an extension context"});
        EXPECT_EQ(said, want);
        Atom supported = script::getNamed(lab.env, lab.cls(ids::classes::Vibration::names::self)->atom(), "isSupported");
        EXPECT_EQ(supported, qorex::kTrueAtom);
    }), "");
}

// ---- Piece detectors ----

TEST(MassPair, EachPieceGivesItsShareOfTheEquationAndASolidProductIsNotMade)
{
    struct Case {
        const char* name;
        const char* first;    // m1's chemical and mass
        double firstMass;
        const char* second;
        double secondMass;
        const char* key;
        double c0, c1;        // coefficients of the key's first and second chemical
    };
    // Speed 10 at rest with the blender off: w = 10, above every draw: 10 g
    // of the key's first chemical per unit of its coefficient react, the
    // second by its coefficient and molar mass.
    const Case cases[] = {
        {"the same chemical twice: m1 takes c0, m2 takes c1", "Fe", 100, "Fe", 60, "Fe_Fe", 1, 2},
        {"m1's code sorts first", "Cu", 100, "Zn", 60, "Cu_Zn", 1, 2},
        {"m2's code sorts first: m1 takes c1", "Zn", 100, "Cu", 60, "Cu_Zn", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withLab([&](Lab& lab) {
            // Products: hydrogen (a gas, made) and silver (a solid, dropped).
            lab.install({c.key, "10", std::string(c.key).replace(std::string(c.key).find('_'), 1, "-"), "H2-Ag", "1-2-1-1", "0-100", "1-1", "", "0", "0"});
            Atom m1 = lab.piece(0, c.first, c.firstMass, 250, 600);
            Atom m2 = lab.piece(1, c.second, c.secondMass, 400, 600);
            const double b1 = lab.massOf(m1), b2 = lab.massOf(m2);
            lab.addGas("H2", 1);
            const double hydrogen = lab.gasMass("H2");
            const size_t lines = traced().size();
            lab.reacter("DetectMassReaction", {m1, m2});
            ASSERT_EQ(lab.shownCount(), 1u);
            const bool m1First = std::string(c.first) <= std::string(c.second);
            const double w = 10;
            auto mm = [&](const char* code) { return ids::ChemSlots::get_Mm(lab.chem(code)); };
            const char* lead = m1First ? c.first : c.second;
            const char* other = m1First ? c.second : c.first;
            const double moles = w / mm(lead);
            const double leadLost = moles * c.c0 * mm(lead), otherLost = moles * c.c1 * mm(other);
            // Split scales the side, so the share of the mass left is its square.
            const double f1 = std::sqrt(1 - (m1First ? leadLost : otherLost) / b1), f2 = std::sqrt(1 - (m1First ? otherLost : leadLost) / b2);
            std::vector<double> masses;
            for (Atom m : lab.layerPieces()) {
                EXPECT_NE(lab.codeOfPiece(m), "Ag");
                masses.push_back(lab.massOf(m));
            }
            ASSERT_EQ(masses.size(), 2u);
            // Each is what Split leaves of a twin of its piece at the fraction its own coefficient gives.
            Atom twin1 = lab.piece(2, c.first, c.firstMass, 250, 300);
            Atom twin2 = lab.piece(3, c.second, c.secondMass, 400, 300);
            const double left1 = lab.massOf(lab.call(twin1, "Split", {lab.n(1), lab.n(f1), qorex::kTrueAtom}));
            const double left2 = lab.massOf(lab.call(twin2, "Split", {lab.n(1), lab.n(f2), qorex::kTrueAtom}));
            EXPECT_LT(left1, b1);
            EXPECT_NEAR(masses[0], left1, 1e-6);
            EXPECT_NEAR(masses[1], left2, 1e-6);
            EXPECT_NEAR(lab.gasMass("H2"), hydrogen + moles * mm("H2"), 1e-9);
            std::vector<std::string> said(traced().begin() + std::ptrdiff_t(lines), traced().end());
            ASSERT_GE(said.size(), 1u);
            EXPECT_EQ(said[0], std::string("k2 ") + c.key + " 10");
        }, 4), "");
    }
}

TEST(SinglePiece, AtSpeedTenAtRestItFiresEveryFrameAndASolidProductBecomesAPiece)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        lab.install({"Zn", "10", "Zn", "Ag", "1-1", "0-100", "1", "", "0", "0"});
        Atom m = lab.piece(0, "Zn", 40, 300, 600);
        const double before = lab.massOf(m);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            std::vector<Atom> zinc;
            for (Atom p : lab.layerPieces())
                if (lab.codeOfPiece(p) == "Zn")
                    zinc.push_back(p);
            if (frame == 0)
                zinc = {m};
            const uint32_t shown = lab.shownCount();
            lab.reacter("DetectSingleMassReaction", {zinc.front()});
            EXPECT_EQ(lab.shownCount(), shown + 1);
        }
        // Each call made an Ag piece of the silver for w = 1 g of zinc (by
        // the molar masses) where the zinc was, and broke the zinc into three
        // pieces sharing what was left of it.
        int silver = 0, zinc = 0;
        for (Atom p : lab.layerPieces()) {
            silver += lab.codeOfPiece(p) == "Ag";
            zinc += lab.codeOfPiece(p) == "Zn";
        }
        EXPECT_EQ(silver, 3);
        EXPECT_GE(zinc, 3);
        for (Atom p : lab.layerPieces())
            if (lab.codeOfPiece(p) == "Zn") {
                EXPECT_LT(lab.massOf(p), before);
            }
    }, 1), "");
}

TEST(PieceInLiquid, SodiumInWaterMakesDissolvedHydroxideAndHydrogenAndHeatsTheWater)
{
    EXPECT_EQ(withLab([](Lab& lab) {
        lab.pour("H2O", 100);
        // Na_H2O: w = speed / 10 × shaking × 0.5; shaking 30 gives w of at
        // least 0.5 for the catalogue's speed, and a roll below 2w always fires.
        lab.shaking(30);
        const double w = lab.number(lab.reaction("Na_H2O")->atom(), "reactionSpeed") / 10 * 30 * 0.5;
        ASSERT_GE(w, 0.5);
        Atom m = lab.piece(0, "Na", 5, 320, 1140);
        const double piece = lab.massOf(m), water = lab.liquidMass("H2O", false), before = lab.temperature();
        lab.addGas("H2", 1);
        const double hydrogen = lab.gasMass("H2");
        lab.reacter("DetectMassLiquidReaction", {m});
        ASSERT_EQ(lab.shownCount(), 1u);
        EXPECT_TRUE(lab.shownIs(0, "Na_H2O"));
        std::vector<Atom> left = lab.layerPieces();
        ASSERT_EQ(left.size(), 1u);
        // 2 Na + 2 H2O -> 2 NaOH + H2: 2w g of sodium react, the rest by the molar masses.
        auto mm = [&](const char* code) { return ids::ChemSlots::get_Mm(lab.chem(code)); };
        const double moles = w / mm("Na");
        // What Split leaves of a twin keeping the rest of the sodium (Split scales the side).
        Atom twin = lab.piece(1, "Na", 5, 100, 300);
        EXPECT_NEAR(lab.massOf(left[0]), lab.massOf(lab.call(twin, "Split", {lab.n(1), lab.n(std::sqrt(1 - w * 2 / piece)), qorex::kTrueAtom})), 1e-6);
        EXPECT_NEAR(lab.massOf(left[0]), piece - w * 2, 1e-4);
        EXPECT_NEAR(lab.liquidMass("NaOH", true), moles * 2 * mm("NaOH"), 1e-9);
        EXPECT_NEAR(lab.gasMass("H2"), hydrogen + moles * mm("H2"), 1e-9);
        EXPECT_NEAR(lab.liquidMass("H2O", false), water - moles * 2 * mm("H2O"), 1e-9);
        EXPECT_GT(lab.temperature(), before);
    }, 2), "");
}

// A reaction's products enter the liquid at room temperature and then
// follow the liquid's temperature steps each frame: towards room
// temperature, then towards the mixture's average. A product of a few
// hundredths of a gram has a tiny heat capacity, so neither step may carry
// it past the temperature it moves towards: it must stay finite and, for a
// reaction that gives off heat, never fall below the coldest of room
// temperature and what the vessel started with. A reaction that takes up
// heat may cool the liquid, but never below absolute zero.
TEST(ProductTemperatures, EveryComponentStaysFiniteAndWithinWhatTheStepsAllow)
{
    struct Case {
        const char* name;
        double water;                        // grams of water, poured first
        double waterTemp;                    // and heated to this
        std::vector<std::pair<const char*, double>> solutes;   // then dissolved
        const char* piece;                   // a piece dropped in, or null for a liquid pair
        double shaking;
        bool givesOffHeat;
    };
    const Case cases[] = {
        {"sodium into boiling water", 100, 100, {}, "Na", 10, true},
        {"sodium into water at room temperature", 100, 25, {}, "Na", 10, true},
        {"potassium into hot water", 100, 80, {}, "K", 10, true},
        {"lithium into hot water", 100, 90, {}, "Li", 10, true},
        {"calcium into hot water (a product that saturates)", 100, 90, {}, "Ca", 20, true},
        {"magnesium into hot hydrochloric acid", 100, 70, {{"HCl", 5}}, "Mg", 10, true},
        {"neutralising hot hydrochloric acid", 100, 90, {{"HCl", 2}, {"NaOH", 2}}, nullptr, 1, true},
        {"copper sulphate and hydroxide (a precipitate)", 100, 60, {{"CuSO4", 2}, {"NaOH", 2}}, nullptr, 1, true},
        {"acid on bicarbonate (takes up heat)", 100, 25, {{"HCl", 1}, {"NaHCO3", 1}}, nullptr, 1, false},
    };
    constexpr double kAbsoluteZero = -273.15;
    constexpr int kFrames = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withLab([&](Lab& lab) {
            lab.pour("H2O", c.water);
            ids::LiquidMassSlots::set_temp(lab.component(qorex::atomOrNull(ids::LiquidSlots::get_chemList(lab.liquid)), "H2O", false), c.waterTemp);
            for (const auto& [code, amount] : c.solutes)
                lab.solo(code, amount);
            lab.shaking(c.shaking);
            lab.seed(kSeed);   // the same draws for every row, whatever the set-up drew
            const double floor = c.givesOffHeat ? std::min(25.0, c.waterTemp) : kAbsoluteZero;
            Atom m = c.piece ? lab.piece(0, c.piece, 1, 320, 1140) : qorex::kNullObjectAtom;
            size_t products = 0;
            for (int f = 0; f < kFrames; ++f) {
                if (c.piece) {
                    // What the last split left in the vessel's layer reacts on.
                    for (Atom p : lab.layerPieces())
                        if (lab.codeOfPiece(p) == c.piece)
                            m = p;
                    if (qorex::script::toBoolean(lab.env, script::getNamed(lab.env, m, "Life")))
                        lab.reacter("DetectMassLiquidReaction", {m});
                } else {
                    lab.reacter("DetectLiquidLiquidReaction");
                }
                lab.soluter("update");
                ids::LiquidBodies::calcTemp(lab.env, lab.liquid);
                Atom list = qorex::atomOrNull(ids::LiquidSlots::get_chemList(lab.liquid));
                products = std::max<size_t>(products, script::arrayLength(lab.env, list));
                for (uint32_t i = 0; i < script::arrayLength(lab.env, list); ++i) {
                    OxmObject* part = qorex::atomPointer<OxmObject>(script::getIndexed(lab.env, list, i));
                    const double t = ids::LiquidMassSlots::get_temp(part);
                    const std::string code = script::utf8(ids::ChemSlots::get_CName(ids::LiquidMassSlots::get_chem(part)));
                    ASSERT_TRUE(std::isfinite(t)) << code << " at frame " << f;
                    ASSERT_GE(t, floor) << code << " (" << ids::LiquidMassSlots::get_mass(part) << " g) at frame " << f;
                }
            }
            // The reaction made something: more components than were poured.
            EXPECT_GT(products, 1 + c.solutes.size());
        }, c.piece ? 1 : 0), "");
    }
}

TEST(SoluteSolid, ASaltPieceDissolvesWhatFitsAndGoldOnlyInAquaRegia)
{
    struct Case {
        const char* name;
        const char* code;
        double mass;
        bool aquaRegia;
        const char* op;
        bool fades;         // the piece goes
        double dissolved;   // g (or mL) in the dissolved part after; -1: the limit
    };
    const Case cases[] = {
        {"salt that fits fades", "NaCl", 10, false, "SoluteSolid", true, 10},
        {"salt beyond the limit stays", "NaCl", 80, false, "SoluteSolid", false, -1},
        {"gold in water stays", "Au", 5, false, "SoluteAquaRegia", false, 0},
        {"gold in aqua regia dissolves", "Au", 5, true, "SoluteAquaRegia", true, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withLab([&](Lab& lab) {
            lab.pour("H2O", 100);
            if (c.aquaRegia) {
                lab.pour("HCl", 30);
                lab.pour("HNO3", 10);
            }
            Atom m = lab.piece(0, c.code, c.mass, 320, 1140);
            const double body = lab.massOf(m);
            const double limit = lab.liquidMass("H2O", false) * 36 / 100;
            lab.soluter(c.op, {m});
            // SlowRemove ends the piece's life and fades it out.
            EXPECT_EQ(!qorex::script::toBoolean(lab.env, script::getNamed(lab.env, m, "Life")), c.fades);
            // The dissolved part: the piece's body mass when it fits, the
            // water's limit when it does not, gold's volume as a liquid in
            // aqua regia (mass / 17.31).
            const double want = c.dissolved == -1 ? limit : c.dissolved == -2 ? body / 17.31 : c.dissolved > 0 ? body : 0;
            EXPECT_NEAR(lab.liquidMass(c.code, true), want, 1e-9);
        }, 1), "");
    }
}

} // namespace
} // namespace lab::test
