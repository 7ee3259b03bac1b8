// The vessel's panels on the lab's scene movie, whose artwork is bound to
// the panel classes, with the lab's catalogue installed: the equation box
// (the equations of catalogue reactions against texts written out by hand,
// what its text field makes of them, and its closing and forgetting on the
// manual clock), the meter's rows, the selector glued to a piece, and the
// drop carried from the shelf falling into the liquid. Frames are the
// player's own; after each, the panels' per-frame steps run as the
// document's frame handler runs them.

#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/InfoBox.h"
#include "scriptblocks/lab/classes/Library.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/LiquidReagent.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Meter.h"
#include "scriptblocks/lab/classes/MeterBox.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/classes/Selector.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "lab/model/support/LabScript.h"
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

constexpr double kW = 640;
constexpr double kH = 1136;
constexpr double kFrameMs = 1000.0 / 30;

// Calls and reads by the script's own names.
struct Lab {
    Env env;
    Atom n(double v) const { return qorex::script::toAtom(env, v); }
    Atom text(const char* s) const { return script::textAtom(env, s); }
    Atom get(Atom object, const char* name) const { return script::getNamed(env, object, name); }
    Atom get(OxmObject* object, const char* name) const { return get(object->atom(), name); }
    void set(Atom object, const char* name, Atom value) const { script::setNamed(env, object, script::newText(env, name), value); }
    void set(OxmObject* object, const char* name, Atom value) const { set(object->atom(), name, value); }
    double num(Atom object, const char* name) const { return qorex::script::toNumber(env, get(object, name)); }
    double num(OxmObject* object, const char* name) const { return num(object->atom(), name); }
    bool flag(OxmObject* object, const char* name) const { return qorex::script::toBoolean(env, get(object->atom(), name)); }
    std::string str(Atom object, const char* name) const { return script::utf8(qorex::script::toString(env, get(object, name))); }
    std::string str(OxmObject* object, const char* name) const { return str(object->atom(), name); }
    Atom call(Atom object, const char* name, qorex::script::Args args = {}) const
    {
        return qorex::script::callFunction(env, get(object, name), object, args);
    }
    Atom call(OxmObject* object, const char* name, qorex::script::Args args = {}) const { return call(object->atom(), name, args); }
    OxmObject* make(uint32_t className, qorex::script::Args args = {}) const
    {
        return qorex::atomPointer<OxmObject>(qorex::script::construct(env, script::blockClass(env, className)->atom(), args));
    }
    qorex::ClassClosure* main() const { return script::blockClass(env, ids::classes::main::names::self); }
    OxmObject* stage() const { return sceneSession().stage(); }
    OxmObject* chem(const char* code) const
    {
        return ids::DatabaseBodies::static_GetChem(env, script::blockClass(env, ids::classes::Database::names::self), script::newText(env, code));
    }
    OxmObject* reaction(const char* key) const
    {
        return ids::DatabaseBodies::static_GetMassReaction(env, script::blockClass(env, ids::classes::Database::names::self), script::newText(env, key));
    }
    OxmObject* liquid() const { return qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainLiquid(main())); }
    OxmObject* gas() const { return qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainGas(main())); }
    OxmObject* meter() const { return qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainMeter(main())); }
    OxmObject* box() const { return qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_MainInfoBox(main())); }
    OxmObject* selector() const { return qorex::atomPointer<OxmObject>(ids::mainStaticSlots::get_ReagentSelector(main())); }
    void tilt(double x, double y) const
    {
        qorex::ClassClosure* ameter = script::blockClass(env, ids::classes::Ameter::names::self);
        ids::AmeterStaticSlots::set_xfact(ameter, x);
        ids::AmeterStaticSlots::set_yfact(ameter, y);
        ids::AmeterStaticSlots::set_angle(ameter, std::atan2(x, y));
    }
};

void lab(const std::function<void(Lab&)>& body)
{
    const std::string raised = sceneSession().run([&](Env env) {
        Lab l {env};
        body(l);
    });
    ASSERT_EQ(raised, "");
}

int g_frame = 1;
double g_nextFrameMs = -1;
bool g_withShelf = false;   // the vessel's steps and the shelf's update run each frame

// The player's frames and timers up to 'ms'; after each frame the meter's
// and the equation box's per-frame steps.
void advanceTo(double ms)
{
    if (g_nextFrameMs < 0)
        g_nextFrameMs = sceneSession().nowMs() + kFrameMs;
    while (g_nextFrameMs <= ms) {
        ASSERT_EQ(sceneSession().runTimers(g_nextFrameMs), "");
        ASSERT_TRUE(sceneSession().tick(g_frame++));
        lab([](Lab& l) {
            // The document's share: the vessel's steps while the lab runs,
            // then the shelf and the panels every frame.
            if (g_withShelf && ids::mainStaticSlots::get_Running(l.main())) {
                l.call(ids::mainStaticSlots::get_MainSolid(l.main()), "Update");
                l.call(l.gas(), "update");
            }
            if (g_withShelf)
                l.call(ids::mainStaticSlots::get_ReagentLibrary(l.main()), "update");
            l.call(l.meter(), "update");
            l.call(l.box(), "update");
        });
        g_nextFrameMs += kFrameMs;
    }
    ASSERT_EQ(sceneSession().runTimers(ms), "");
}

// One frame of the player alone, the panels' steps left out.
void frameWithoutPanels()
{
    ASSERT_EQ(sceneSession().runTimers(g_nextFrameMs), "");
    ASSERT_TRUE(sceneSession().tick(g_frame++));
    g_nextFrameMs += kFrameMs;
}

void frames(int count)
{
    for (int i = 0; i < count; ++i)
        advanceTo(std::max(g_nextFrameMs, sceneSession().nowMs() + kFrameMs));
}

double now() { return sceneSession().nowMs(); }

// A fresh vessel as the document lays it out: the gas and the liquid, the
// piece layers, the meter at the right edge, the equation box and the
// selector; the registry empty, the device upright, a fixed random seed.
void freshVessel()
{
    g_withShelf = false;
    lab([](Lab& l) {
        OxmObject* stage = l.stage();
        // The last vessel's selector lets go of the stage before it leaves.
        if (Atom old = ids::mainStaticSlots::get_ReagentSelector(l.main()); qorex::isObjectAtom(old) && qorex::isObjectAtom(l.get(old, "stage")))
            l.call(old, "Select", {qorex::kFalseAtom});
        for (double n = l.num(stage, "numChildren"); n > 1; --n)
            l.call(stage, "removeChildAt", {l.n(n - 1)});
        ids::WindowBodies::static_init(l.env, script::blockClass(l.env, ids::classes::Window::names::self), stage);
        static_cast<qorex::MathClass*>(l.env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Math))->randomState().seed = 20261230;
        qorex::ClassClosure* main = l.main();
        ids::mainStaticSlots::set_Running(main, true);
        l.tilt(0, 1);
        ids::mainStaticSlots::set_MainCap(main, qorex::script::newObject(l.env, {l.text("isLock"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainFilter(main, qorex::script::newObject(l.env, {l.text("isLock"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainBlender(main, qorex::script::newObject(l.env, {l.text("isOpen"), qorex::kFalseAtom}));
        ids::mainStaticSlots::set_MainSolid(main, qorex::script::construct(l.env, script::blockClass(l.env, ids::classes::Solid::names::self)->atom()));
        Atom gas = l.make(ids::classes::Gas::names::self)->atom();
        ids::mainStaticSlots::set_MainGas(main, gas);
        l.call(stage, "addChild", {gas});
        l.call(gas, "init");
        Atom liquid = l.make(ids::classes::Liquid::names::self)->atom();
        ids::mainStaticSlots::set_MainLiquid(main, liquid);
        l.call(stage, "addChild", {liquid});
        l.call(liquid, "init");
        auto layer = [&](void (*set)(OxmObject*, OxmObject*)) {
            Atom sprite = script::playerInstance(l.env, qorex::scriptblocks::player::classes::Sprite::id);
            set(main, qorex::atomPointer<OxmObject>(sprite));
            l.call(stage, "addChild", {sprite});
        };
        layer(&ids::mainStaticSlots::set_MassPlace);
        layer(&ids::mainStaticSlots::set_EffectPlace);
        ids::mainStaticSlots::set_ReagentLibrary(main, qorex::kNullObjectAtom);
        layer(&ids::mainStaticSlots::set_EffectPlaceUp);
        Atom dictionary = l.env.toplevel()->getBuiltinClass(qorex::BuiltinClassId::Dictionary)->atom();
        ids::mainStaticSlots::set_MassLib(main, qorex::atomPointer<OxmObject>(qorex::script::construct(l.env, dictionary, {qorex::kFalseAtom})));
        ids::mainStaticSlots::set_MassId(main, 1);

        OxmObject* meter = l.make(ids::classes::MeterBox::names::self);
        ids::mainStaticSlots::set_MainMeter(main, meter->atom());
        l.call(stage, "addChild", {meter->atom()});
        l.call(meter, "setDiv", {l.n(kH), l.n(kW * 0.2), l.n(0), l.n(0), l.n(0), l.n(0)});
        l.call(meter, "draw");
        l.call(meter, "init", {l.text("RIGHT")});
        OxmObject* box = l.make(ids::classes::InfoBox::names::self);
        ids::mainStaticSlots::set_MainInfoBox(main, box->atom());
        l.call(stage, "addChild", {box->atom()});
        l.set(box, "x", l.n(kW * 0.5));
        l.set(box, "y", l.n(kH * 0.4));
        l.call(box, "init");
        OxmObject* selector = l.make(ids::classes::Selector::names::self);
        ids::mainStaticSlots::set_ReagentSelector(main, selector->atom());
        l.call(stage, "addChild", {selector->atom()});
        l.call(selector, "init");
    });
}

// ---- The equation box ----------------------------------------------------

// The font size the box writes into every tag: 2.3 % of 1136 px, as the
// runtime prints that product.
const std::string kSize = "26.127999999999997";
std::string white(const std::string& s) { return "<FONT COLOR='#FFFFFF' SIZE='" + kSize + "'>" + s + "</FONT>"; }
std::string blue(const std::string& s) { return "<FONT COLOR='#33CCFF' SIZE='" + kSize + "'>" + s + "</FONT>"; }
std::string grey(const std::string& s) { return "<FONT COLOR='#AAAAAA' SIZE='" + kSize + "'>" + s + "</FONT>"; }
const std::string kPlus = white(" + ");
const std::string kArrow = white("  ->  ");

struct EquationCase {
    const char* key;
    std::string html;
};

// Reactions of the catalogue and their lines, written out term by term:
// solids white, liquids blue, gases grey at 25 °C; a coefficient of 1 is
// not written, a reactant of coefficient 0 is left out with its " + ".
const std::vector<EquationCase>& equationCases()
{
    static const std::vector<EquationCase> cases = {
        {"Na_H2O", white("2Na") + kPlus + blue("2H₂O") + kArrow + white("2NaOH") + kPlus + grey("H₂")},
        {"Ca_H2O", white("Ca") + kPlus + blue("2H₂O") + kArrow + white("Ca(OH)₂") + kPlus + grey("H₂")},
        {"Al_HCl", white("2Al") + kPlus + grey("6HCl") + kArrow + white("2AlCl₃") + kPlus + grey("3H₂")},
        {"Cu_HNO3", white("Cu") + kPlus + blue("4HNO₃") + kArrow + white("Cu(NO₃)₂") + kPlus + grey("2NO₂") + kPlus + blue("2H₂O")},
        {"MnO2_H2O2", blue("2H₂O₂") + kArrow + blue("2H₂O") + kPlus + grey("O₂")},
        {"C12H22O11_H2SO4", white("C₁₂H₂₂O₁₁") + kArrow + white("12C") + kPlus + blue("11H₂O")},
        {"H2O2_KI", blue("2H₂O₂") + kArrow + blue("2H₂O") + kPlus + grey("O₂")},
        {"Al_CuSO4", white("2Al") + kPlus + white("3CuSO₄") + kArrow + white("Al₂(SO₄)₃") + kPlus + white("3Cu")},
        {"CH4_O2", grey("CH₄") + kPlus + grey("2O₂") + kArrow + grey("CO₂") + kPlus + blue("2H₂O")},
        {"P_O2", white("4P") + kPlus + grey("5O₂") + kArrow + white("P₄O₁₀")},
    };
    return cases;
}

TEST(InfoBox, EquationsOfTheCatalogueAreColouredByStateWithSubscripts)
{
    for (const EquationCase& c : equationCases()) {
        freshVessel();
        lab([&](Lab& l) {
            OxmObject* r = l.reaction(c.key);
            ASSERT_NE(r, nullptr) << c.key;
            l.call(l.box(), "showReaction", {r->atom()});
            Atom shown = l.get(l.box(), "showbox");
            ASSERT_EQ(script::arrayLength(l.env, shown), 1u) << c.key;
            EXPECT_EQ(script::utf8(qorex::script::toString(l.env, script::getIndexed(l.env, shown, 0u))), c.html) << c.key;
            EXPECT_TRUE(l.flag(l.box(), "visible")) << c.key;
        });
    }
}

// The field's own reading of the line: the plain text with its
// subscripts, and the colour and size of each run of it.
TEST(InfoBox, TheTextFieldShowsTheLineInItsColours)
{
    freshVessel();
    lab([](Lab& l) {
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        Atom field = l.get(l.box(), "txtInfo");
        std::string text = l.str(field, "text");
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        EXPECT_EQ(text, "2Na + 2H₂O  ->  2NaOH + H₂");
        struct Run {
            int begin, end;   // UTF-16 indices
            uint32_t colour;
        };
        // 2Na + | 2H₂O | ␣␣->␣␣2NaOH + | H₂
        const Run runs[] = {{0, 6, 0xFFFFFF}, {6, 10, 0x33CCFF}, {10, 24, 0xFFFFFF}, {24, 26, 0xAAAAAA}};
        for (const Run& r : runs) {
            for (int i = r.begin; i < r.end; ++i) {
                Atom format = l.call(field, "getTextFormat", {l.n(i), l.n(i + 1)});
                EXPECT_EQ(qorex::script::toUint32(l.env, l.get(format, "color")), r.colour) << "character " << i;
                EXPECT_EQ(l.num(format, "size"), 26) << "character " << i;
            }
        }
    });
}

int lineCount(Lab& l)
{
    Atom field = l.get(l.box(), "txtInfo");
    return int(l.num(field, "numLines"));
}

TEST(InfoBox, ALineShowsOnceUntilTheBoxClosesAndForgets)
{
    freshVessel();
    // Water in the vessel, so that the box does not close as empty.
    lab([](Lab& l) { ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25); });
    const double start = now();
    lab([](Lab& l) {
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        EXPECT_EQ(script::arrayLength(l.env, l.get(l.box(), "showbox")), 1u);
    });
    frames(20);
    std::string first;
    lab([&](Lab& l) {
        first = l.str(l.get(l.box(), "txtInfo"), "htmlText");
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        EXPECT_EQ(l.str(l.get(l.box(), "txtInfo"), "htmlText"), first);
        EXPECT_EQ(l.num(l.box(), "alpha"), 1);
    });
    // Still open just before 15 s; closed (faded and hidden) 0.4 s after.
    advanceTo(start + 14900);
    lab([](Lab& l) { EXPECT_TRUE(l.flag(l.box(), "visible")); });
    advanceTo(start + 15000 + 500);
    lab([](Lab& l) {
        EXPECT_FALSE(l.flag(l.box(), "visible"));
        EXPECT_EQ(l.str(l.get(l.box(), "txtInfo"), "text"), "");
        // Closed but not yet forgotten: the same reaction shows nothing.
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        EXPECT_FALSE(l.flag(l.box(), "visible"));
    });
    advanceTo(start + 15000 + 4900);
    lab([](Lab& l) {
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        EXPECT_FALSE(l.flag(l.box(), "visible"));
    });
    // Five seconds after the close the box has forgotten it.
    advanceTo(start + 15000 + 5100);
    lab([&](Lab& l) {
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        EXPECT_TRUE(l.flag(l.box(), "visible"));
        EXPECT_EQ(l.str(l.get(l.box(), "txtInfo"), "htmlText"), first);
    });
}

TEST(InfoBox, TwoReactionsGrowTheBoxAndRaiseIt)
{
    freshVessel();
    lab([](Lab& l) { ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25); });
    double oneLine = 0, boxOne = 0;
    lab([&](Lab& l) {
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
        oneLine = l.num(l.get(l.box(), "txtInfo"), "height");
        boxOne = l.num(l.get(l.box(), "movBox"), "height");
    });
    frames(15);
    lab([&](Lab& l) {
        l.call(l.box(), "showReaction", {l.reaction("K_H2O")->atom()});
        EXPECT_EQ(lineCount(l), 3) << l.str(l.get(l.box(), "txtInfo"), "text");   // two lines and the empty one after the last break
        const double twoLines = l.num(l.get(l.box(), "txtInfo"), "height");
        EXPECT_GT(twoLines, oneLine);
        EXPECT_NEAR(l.num(l.get(l.box(), "movBox"), "height") - boxOne, twoLines - oneLine, 0.1);
        EXPECT_NEAR(l.num(l.get(l.box(), "movBox"), "height"), twoLines + kH * 0.08, 0.1);
    });
    frames(40);
    lab([&](Lab& l) {
        const double twoLines = l.num(l.get(l.box(), "txtInfo"), "height");
        const double target = kH * 0.4 + (twoLines - ids::InfoBoxSlots::get_initHeight(l.box())) * -0.5;
        EXPECT_NEAR(l.num(l.box(), "y"), target, 1.05);
        EXPECT_LT(l.num(l.box(), "y"), kH * 0.4);
        // The meter hidden at W(120): the box stands centred.
        EXPECT_NEAR(l.num(l.box(), "x"), 5 * (l.num(l.meter(), "x") - kW) - kW * 0.5, 0.05);
    });
}

TEST(InfoBox, EmptyingTheVesselClosesTheBoxWithItsFade)
{
    freshVessel();
    lab([](Lab& l) {
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 50, l.chem("H2O"), 25);
        l.call(l.box(), "showReaction", {l.reaction("Na_H2O")->atom()});
    });
    frames(30);
    lab([](Lab& l) {
        EXPECT_TRUE(l.flag(l.box(), "visible"));
        EXPECT_EQ(l.num(l.box(), "alpha"), 1);
        ids::LiquidBodies::removeAllChem(l.env, l.liquid());
    });
    frames(6);
    lab([](Lab& l) {
        EXPECT_TRUE(l.flag(l.box(), "visible"));
        const double alpha = l.num(l.box(), "alpha");
        EXPECT_TRUE(alpha > 0 && alpha < 1) << alpha;
    });
    frames(10);
    lab([](Lab& l) {
        EXPECT_FALSE(l.flag(l.box(), "visible"));
        EXPECT_EQ(l.str(l.get(l.box(), "txtInfo"), "text"), "");
    });
}

// ---- Pieces ----------------------------------------------------------------

// New pieces of 'codes' in the piece layer and in the registry (keys "M2"
// on), formed after one frame so that their pictures have their shapes, of
// body masses 'masses' (a piece's body takes 0.49 of the mass it is
// formed from), at (x, y) each.
struct PieceSpec {
    const char* code;
    double mass;
    double x, y;
    double temp = 25;
};

std::vector<OxmObject*> addPieces(const std::vector<PieceSpec>& specs)
{
    std::vector<OxmObject*> made;
    lab([&](Lab& l) {
        qorex::ClassClosure* main = l.main();
        for (size_t i = 0; i < specs.size(); ++i) {
            OxmObject* m = l.make(ids::classes::Mass::names::self);
            l.call(qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(main)), "addChild", {m->atom()});
            const uint32_t id = ids::mainStaticSlots::get_MassId(main) + 1;
            ids::mainStaticSlots::set_MassId(main, id);
            script::setIndexed(l.env, qorex::atomOrNull(ids::mainStaticSlots::get_MassLib(main)), l.text(("M" + std::to_string(id)).c_str()), m->atom());
            made.push_back(m);
        }
    });
    frames(1);
    lab([&](Lab& l) {
        for (size_t i = 0; i < specs.size(); ++i) {
            l.set(made[i], "x", l.n(specs[i].x));
            l.set(made[i], "y", l.n(specs[i].y));
            l.call(made[i], "initForm", {l.n(specs[i].mass / 0.49), l.chem(specs[i].code)->atom()});
            l.call(made[i], "setTemp", {l.n(specs[i].temp)});
        }
    });
    return made;
}

// ---- The meter ---------------------------------------------------------------

std::pair<std::string, std::string> meterTexts(Lab& l)
{
    return {l.str(l.get(l.meter(), "txtInfo2"), "text"), l.str(l.get(l.meter(), "txtInfo"), "text")};
}

// Lines of a field's text, which keeps a line break as "\r".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

TEST(Meter, RowsListGasesThenTheLiquidThenOneRowPerSolid)
{
    freshVessel();
    addPieces({{"Fe", 2.5, 200, 300, 30}, {"Cu", 1.05, 300, 300, -2.35}, {"Fe", 1.26, 400, 300, 80}, {"Zn", 1.05, 500, 300, 0.04}});
    lab([](Lab& l) {
        ids::GasBodies::addGas(l.env, l.gas(), l.chem("Cl2"), 10);
        // 99.7 g of water, 100 mL; 0.035 mol of salt dissolved in it: 0.349 mol/L.
        auto component = [&](const char* code, double mass, bool dissolved) {
            return qorex::script::construct(l.env, script::blockClass(l.env, ids::classes::LiquidMass::names::self)->atom(),
                                            {l.chem(code)->atom(), l.n(mass), l.n(25), qorex::script::toAtom(l.env, dissolved)});
        };
        l.set(l.liquid(), "chemList", qorex::script::newArray(l.env, {component("H2O", 99.7, false), component("NaCl", 2.0454, true)}));
        ids::MeterBodies::static_getData(l.env, script::blockClass(l.env, ids::classes::Meter::names::self));
        auto [names, readings] = meterTexts(l);
        EXPECT_EQ(lines(names), (std::vector<std::string> {"O₂ (g)", "N₂ (g)", "Cl₂ (g)", "H₂O (l)", "NaCl (aq)", "Fe (s)", "Cu (s)", "Zn (s)"})) << names;
        EXPECT_EQ(lines(readings), (std::vector<std::string> {"-", "-", "-", "25°C       100mL", "0.3mol/L", "30°C       3.7g", "-2.4°C       1g",
                                                              "≈0°C       1g"}))
            << readings;
        // The pool: one entry per substance, the first piece's temperature.
        Atom pool = qorex::atomOrNull(ids::MeterStaticSlots::get_pool(script::blockClass(l.env, ids::classes::Meter::names::self)));
        ASSERT_EQ(script::arrayLength(l.env, pool), 3u);
        EXPECT_EQ(l.num(script::getIndexed(l.env, pool, 0u), "Temp"), 30);
    });
}

TEST(Meter, AnEmptyVesselListsTheAirAndADeadPieceNothing)
{
    freshVessel();
    std::vector<OxmObject*> pieces = addPieces({{"Fe", 2.5, 200, 300}});
    lab([&](Lab& l) {
        l.call(pieces[0], "Destroy");
        ids::MeterBodies::static_getData(l.env, script::blockClass(l.env, ids::classes::Meter::names::self));
        auto [names, readings] = meterTexts(l);
        EXPECT_EQ(lines(names), (std::vector<std::string> {"O₂ (g)", "N₂ (g)"}));
        EXPECT_EQ(lines(readings), (std::vector<std::string> {"-", "-"}));
    });
}

TEST(Meter, TheTextsFollowTheVesselOnlyWhileThePanelShows)
{
    freshVessel();
    lab([](Lab& l) {
        // Out: at the right edge plus its width, transparent, no handle.
        EXPECT_EQ(l.num(l.meter(), "x"), kW + kW * 0.2);
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25);
    });
    frames(2);
    lab([](Lab& l) {
        EXPECT_EQ(l.num(l.meter(), "alpha"), 0);
        EXPECT_EQ(meterTexts(l).first, "");
        EXPECT_FALSE(l.flag(l.meter(), "isShowing"));
        // Pulled fully in: the rows are built each frame and the names are a handle.
        l.set(l.meter(), "x", l.n(kW));
    });
    frames(3);
    frameWithoutPanels();
    lab([](Lab& l) {
        EXPECT_EQ(l.num(l.meter(), "alpha"), 1);
        EXPECT_EQ(lines(meterTexts(l).first), (std::vector<std::string> {"O₂ (g)", "N₂ (g)", "H₂O (l)"}));
        EXPECT_TRUE(l.flag(l.meter(), "isShowing"));
        // The readings end 10 % of the width left of the panel's origin (a
        // right-sized field keeps its right edge when its text changes) and
        // at 66 % of the height by the height the frame left.
        Atom readings = l.get(l.meter(), "txtInfo");
        const double height = l.num(readings, "height");
        l.call(l.meter(), "update");
        EXPECT_NEAR(l.num(readings, "x") + l.num(readings, "width"), -kW * 0.1, 0.05);
        EXPECT_NEAR(l.num(readings, "y") + height, kH * 0.66, 0.05);
        EXPECT_EQ(l.num(l.get(l.meter(), "txtInfo2"), "x"), -kW * 0.9);
        // With the meter in, the equation box stands off the screen at -W(50).
        l.call(l.box(), "showInfo", {l.text("x")});
        l.call(l.box(), "update");
        EXPECT_NEAR(l.num(l.box(), "x"), -kW * 0.5, 0.05);
        l.set(l.meter(), "x", l.n(kW * 1.2));
    });
    frames(1);
    lab([](Lab& l) {
        EXPECT_FALSE(l.flag(l.meter(), "isShowing"));
        ids::GasBodies::addGas(l.env, l.gas(), l.chem("Cl2"), 10);
    });
    frames(1);
    // Out again: the texts keep their last rows.
    lab([](Lab& l) { EXPECT_EQ(lines(meterTexts(l).first), (std::vector<std::string> {"O₂ (g)", "N₂ (g)", "H₂O (l)"})); });
}

// A text field reads its position as the corner of its text bounds; set,
// the same corner goes where it is put, whatever the field's own bounds
// (the box's field is centred on its origin) and after autoSize has moved
// them.
TEST(TextFieldPosition, ReadsBackWhereItWasPut)
{
    freshVessel();
    lab([](Lab& l) {
        struct Case {
            Atom field;
            const char* text;
        };
        const Case cases[] = {
            {l.get(l.box(), "txtInfo"), "a line"},
            {l.get(l.meter(), "txtInfo"), "25°C       100mL\n0.3mol/L"},
            {l.get(l.meter(), "txtInfo2"), ""},
        };
        for (const Case& c : cases) {
            l.set(c.field, "text", l.text(c.text));
            for (double v : {-120.5, 0.0, 333.5}) {
                l.set(c.field, "x", l.n(v));
                l.set(c.field, "y", l.n(v / 2));
                EXPECT_EQ(l.num(c.field, "x"), v) << c.text;
                EXPECT_EQ(l.num(c.field, "y"), v / 2) << c.text;
            }
        }
    });
}

// ---- The selector --------------------------------------------------------------

void pointer(int code, double x, double y)
{
    coreplayer::InputLine line;
    line.timeMs = int64_t(std::ceil(now()));
    line.word = "mouse";
    line.args = {std::to_string(code), std::to_string(int(std::lround(x))), std::to_string(int(std::lround(y)))};
    ASSERT_EQ(sceneSession().replay(line), "");
}

std::string label(Lab& l)
{
    OxmObject* name = qorex::atomPointer<OxmObject>(l.get(l.get(l.selector(), "txt"), "txtName"));
    return l.str(name, "text");
}

// A tap at the middle of the selector's box: press and release in one place.
void tapBox()
{
    double x = 0, y = 0;
    lab([&](Lab& l) {
        Atom box = l.get(l.selector(), "movBox");
        x = l.num(l.selector(), "x");
        y = l.num(l.selector(), "y") + l.num(box, "y");
    });
    pointer(1, x, y);
    pointer(3, x, y);
    frames(1);
    pointer(4, x, y);
    frames(1);
}

TEST(Selector, TapsOnTheLabelCycleNameMassAndTemperature)
{
    freshVessel();
    std::vector<OxmObject*> pieces = addPieces({{"Fe", 2.5, 320, 600, 12.5}});
    lab([&](Lab& l) {
        ids::mainStaticSlots::set_Running(l.main(), false);   // the piece stays where it is put
        l.call(l.selector(), "Select", {qorex::kTrueAtom, pieces[0]->atom()});
        EXPECT_TRUE(ids::MassSlots::get_isHook(pieces[0]));
    });
    frames(8);
    lab([&](Lab& l) {
        EXPECT_EQ(label(l), "Fe");
        EXPECT_EQ(l.num(l.selector(), "alpha"), 1);
        EXPECT_NEAR(l.num(l.selector(), "x"), l.num(pieces[0], "x"), 0.05);
        EXPECT_NEAR(l.num(l.selector(), "y"), l.num(pieces[0], "y"), 0.05);
    });
    // 2.5 g rounds up to 3, 12.5 degrees to 13.
    const char* expected[] = {"3 g", "13 \u02DAC", "Fe"};
    for (const char* text : expected) {
        tapBox();
        lab([&](Lab& l) { EXPECT_EQ(label(l), text); });
    }
    // A press on the box that moves before the release is no tap.
    double x = 0, y = 0;
    lab([&](Lab& l) {
        x = l.num(l.selector(), "x");
        y = l.num(l.selector(), "y") + l.num(l.get(l.selector(), "movBox"), "y");
    });
    pointer(1, x, y);
    pointer(3, x, y);
    pointer(1, x + 3, y);
    pointer(4, x + 3, y);
    frames(1);
    lab([&](Lab& l) { EXPECT_EQ(label(l), "Fe"); });
    // A press elsewhere dismisses it: the piece is let go and the label fades where it stands.
    pointer(1, 100, 1000);
    pointer(3, 100, 1000);
    pointer(4, 100, 1000);
    frames(10);
    lab([&](Lab& l) {
        EXPECT_EQ(ids::SelectorSlots::get_obj(l.selector()), nullptr);
        EXPECT_FALSE(ids::MassSlots::get_isHook(pieces[0]));
        EXPECT_EQ(l.num(l.selector(), "alpha"), 0);
        // The reading chosen last stays for the next selection.
        EXPECT_EQ(ids::SelectorSlots::get_showing(l.selector()), 0);
        ids::mainStaticSlots::set_Running(l.main(), true);
    });
}

TEST(Selector, TheBoxStaysOnTheScreenAndTurnsNearTheTop)
{
    struct Case {
        double x, y;
        bool rightEdge;
        bool top;
    };
    const Case cases[] = {{635, 600, true, false}, {320, 40, false, true}, {320, 700, false, false}};
    for (const Case& c : cases) {
        freshVessel();
        std::vector<OxmObject*> pieces = addPieces({{"Fe", 2.5, c.x, c.y}});
        lab([&](Lab& l) {
            ids::mainStaticSlots::set_Running(l.main(), false);
            l.call(l.selector(), "Select", {qorex::kTrueAtom, pieces[0]->atom()});
        });
        frames(2);
        lab([&](Lab& l) {
            Atom box = l.get(l.selector(), "movBox");
            const double w = l.num(box, "width");
            EXPECT_NEAR(l.num(box, "height"), w, 0.05);
            EXPECT_GE(w, kH * 0.12 - 0.05);
            EXPECT_NEAR(l.num(l.selector(), "x"), c.rightEdge ? kW - w / 2 : c.x, 0.05) << c.x;
            if (c.top) {
                EXPECT_NEAR(l.num(l.selector(), "y"), w / 2 - l.num(box, "y"), 0.05) << c.y;
            }
            EXPECT_EQ(l.num(box, "currentFrame"), l.num(l.selector(), "y") <= kH * 0.2 ? 2 : 1) << c.y;
            EXPECT_EQ(l.num(box, "currentFrame"), c.top ? 2 : 1) << c.y;
            ids::mainStaticSlots::set_Running(l.main(), true);
        });
    }
}

TEST(Selector, APieceThatDiesLetsTheLabelGoOnTheNextFrame)
{
    freshVessel();
    std::vector<OxmObject*> pieces = addPieces({{"Fe", 2.5, 320, 600}});
    lab([&](Lab& l) {
        l.call(l.selector(), "Select", {qorex::kTrueAtom, pieces[0]->atom()});
        ids::SelectorSlots::set_showing(l.selector(), 1);   // the mass, which a dead piece has no body to give
    });
    frames(3);
    lab([&](Lab& l) {
        EXPECT_EQ(label(l), "3 g");
        l.call(pieces[0], "Destroy");
    });
    frames(1);
    lab([&](Lab& l) {
        EXPECT_EQ(ids::SelectorSlots::get_obj(l.selector()), nullptr);
    });
    // A new selection waits for the fade-out; a forced one does not.
    std::vector<OxmObject*> more = addPieces({{"Cu", 2, 300, 500}, {"Zn", 2, 350, 500}});
    lab([&](Lab& l) {
        l.call(l.selector(), "Select", {qorex::kTrueAtom, more[0]->atom()});
        EXPECT_EQ(ids::SelectorSlots::get_obj(l.selector()), nullptr);
        l.call(l.selector(), "setObj", {more[1]->atom()});
        EXPECT_EQ(ids::SelectorSlots::get_obj(l.selector()), more[1]);
    });
}

// ---- The carried drop ----------------------------------------------------------

OxmObject* drop(Lab& l, const char* code, double x, double y)
{
    OxmObject* d = l.make(ids::classes::LiquidReagent::names::self, {l.chem(code)->atom()});
    l.call(l.stage(), "addChild", {d->atom()});
    l.set(d, "x", l.n(x));
    l.set(d, "y", l.n(y));
    return d;
}

bool onStage(Lab& l, OxmObject* d) { return qorex::isObjectAtom(l.get(d, "parent")); }

// 0.7 × half a percent of 1136 px, of which 0.8 reaches the vessel.
constexpr double kLanded = 0.7 * 1136 * 0.005 * 0.8;

// The summed masses of the components of 'code' in a layer's chemList (0 when there is none).
double componentMass(Lab& l, Atom layer, const char* code)
{
    double total = 0;
    Atom list = l.get(layer, "chemList");
    for (uint32_t i = 0; i < script::arrayLength(l.env, list); ++i) {
        Atom c = script::getIndexed(l.env, list, i);
        if (l.str(l.get(c, "chem"), "CName") == code)
            total += qorex::script::toNumber(l.env, l.call(c, "getMass"));
    }
    return total;
}

double massOf(Lab& l, const char* code) { return componentMass(l, l.liquid()->atom(), code); }

// What the liquid makes of 0.8 × the drop's amount of 'code' poured into
// 100 mL of water: the mass a landed drop must leave.
double landedMass(const char* code)
{
    freshVessel();
    double mass = 0;
    lab([&](Lab& l) {
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25);
        ids::LiquidBodies::addVolume(l.env, l.liquid(), kLanded, l.chem(code), 25);
        mass = massOf(l, code);
    });
    return mass;
}

TEST(LiquidReagent, ReleasedOverTheLiquidItIsAddedAtOnce)
{
    const double landed = landedMass("C2H5OH");
    ASSERT_GT(landed, 0);
    freshVessel();
    lab([](Lab& l) {
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25);
        EXPECT_NEAR(ids::LiquidReagentSlots::get_amount(drop(l, "C2H5OH", 0, 0)), 3.976, 1e-12);
    });
    frames(2);
    lab([&](Lab& l) {
        OxmObject* d = drop(l, "C2H5OH", 320, kH - 20);
        ASSERT_TRUE(ids::LiquidBodies::hitTestDrop(l.env, l.liquid(), 320, kH - 20));
        l.call(d, "endDrag");
        EXPECT_EQ(massOf(l, "C2H5OH"), landed);
        EXPECT_FALSE(onStage(l, d));
    });
}

TEST(LiquidReagent, AFallingDropIsAddedOnceWhereItMeetsTheLiquid)
{
    const double landed = landedMass("C2H5OH");
    ASSERT_GT(landed, 0);
    freshVessel();
    OxmObject* d = nullptr;
    lab([&](Lab& l) {
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25);
        d = drop(l, "C2H5OH", 320, 300);
    });
    frames(2);
    lab([&](Lab& l) {
        ASSERT_FALSE(ids::LiquidBodies::hitTestDrop(l.env, l.liquid(), 320, 300));
        l.call(d, "endDrag");
    });
    frames(60);
    lab([&](Lab& l) {
        EXPECT_EQ(massOf(l, "C2H5OH"), landed);
        EXPECT_FALSE(onStage(l, d));
    });
    frames(30);
    lab([&](Lab& l) { EXPECT_EQ(massOf(l, "C2H5OH"), landed); });
}

TEST(LiquidReagent, ADropLeavingAtTheTopAddsNothing)
{
    freshVessel();
    OxmObject* d = nullptr;
    lab([&](Lab& l) {
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25);
        // Upside down: gravity pulls towards the top of the screen.
        l.tilt(0, -1);
        d = drop(l, "C2H5OH", 320, 100);
        l.call(d, "endDrag");
    });
    frames(20);
    lab([&](Lab& l) {
        EXPECT_FALSE(onStage(l, d));
        EXPECT_EQ(massOf(l, "C2H5OH"), 0);
        l.tilt(0, 1);
    });
}

TEST(LiquidReagent, MercurySinksBelowTheSurfaceAndFades)
{
    const double landed = landedMass("Hg");
    ASSERT_GT(landed, 0);
    freshVessel();
    OxmObject* d = nullptr;
    lab([&](Lab& l) {
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25);
        d = drop(l, "Hg", 320, 300);
    });
    frames(2);
    lab([&](Lab& l) { l.call(d, "endDrag"); });
    double landedY = 0;
    for (int i = 0; i < 60 && landedY == 0; ++i) {
        frames(1);
        lab([&](Lab& l) {
            if (massOf(l, "Hg") > 0)
                landedY = l.num(d, "y");
        });
    }
    ASSERT_GT(landedY, 0);
    frames(30);
    lab([&](Lab& l) {
        EXPECT_EQ(massOf(l, "Hg"), landed);
        EXPECT_TRUE(onStage(l, d));
        EXPECT_GT(l.num(d, "y"), landedY);
        EXPECT_TRUE(ids::LiquidBodies::hitTestDrop(l.env, l.liquid(), l.num(d, "x"), l.num(d, "y")));
        const double alpha = l.num(d, "alpha");
        EXPECT_TRUE(alpha > 0 && alpha < 1) << alpha;
    });
    frames(70);
    lab([&](Lab& l) {
        EXPECT_FALSE(onStage(l, d));
        EXPECT_EQ(massOf(l, "Hg"), landed);
    });
}

// A device lying flat reads (0, 0): the drop keeps falling the way the
// readings last pointed, straight down before any.
TEST(LiquidReagent, AFlatDeviceKeepsTheLastDirectionOfFall)
{
    const double g = 6.9688888888888885;
    struct Case {
        const char* name;
        double firstX, firstY;   // the readings of the first frame; (0, 0) after it
        double dx, dy;           // the move after three frames
    };
    const Case cases[] = {
        {"flat from the start", 0, 0, 0, 6 * g},
        {"tilted left, then flat", 1, 0, -6 * g, 0},
    };
    for (const Case& c : cases) {
        freshVessel();
        OxmObject* d = nullptr;
        lab([&](Lab& l) {
            l.tilt(c.firstX, c.firstY);
            d = drop(l, "C2H5OH", 320, 300);
            l.call(d, "endDrag");
        });
        frames(1);
        lab([&](Lab& l) { l.tilt(0, 0); });
        frames(2);
        lab([&](Lab& l) {
            EXPECT_NEAR(l.num(d, "x"), 320 + c.dx, 0.15) << c.name;
            EXPECT_NEAR(l.num(d, "y"), 300 + c.dy, 0.15) << c.name;
            l.tilt(0, 1);
        });
    }
}

TEST(LiquidReagent, DraggedIntoTheLiquidAndOutItHalvesAndDoublesItsAlpha)
{
    freshVessel();
    OxmObject* d = nullptr;
    lab([&](Lab& l) {
        ids::LiquidBodies::addVolume(l.env, l.liquid(), 100, l.chem("H2O"), 25);
        d = drop(l, "C2H5OH", 320, 300);
        l.call(d, "copyForm", {qorex::kNullObjectAtom});
    });
    frames(1);
    lab([&](Lab& l) {
        EXPECT_EQ(l.num(d, "alpha"), 1);
        l.set(d, "y", l.n(kH - 20));
    });
    frames(1);
    lab([&](Lab& l) {
        EXPECT_NEAR(l.num(d, "alpha"), 0.5, 0.01);
        EXPECT_TRUE(l.flag(d, "isUnderWater"));
        // The splash on the way in adds nothing.
        EXPECT_EQ(massOf(l, "C2H5OH"), 0);
        l.set(d, "y", l.n(300));
    });
    frames(1);
    lab([&](Lab& l) {
        EXPECT_NEAR(l.num(d, "alpha"), 1, 0.01);
        EXPECT_FALSE(l.flag(d, "isUnderWater"));
    });
}

// ---- Taking reagents from the shelf ---------------------------------------------

struct Shelf {
    OxmObject* library = nullptr;
    double x = 0, y = 0;   // the pressed item on the screen
};

// The vessel with the shelf above its piece layer and the layers of taken
// reagents above the shelf, opened on the page of the item of 'code'; the
// opening fade over.
Shelf openShelfAt(const char* code)
{
    freshVessel();
    Shelf shelf;
    lab([&](Lab& l) {
        qorex::ClassClosure* main = l.main();
        shelf.library = l.make(ids::classes::Library::names::self);
        ids::mainStaticSlots::set_ReagentLibrary(main, shelf.library->atom());
        l.call(l.stage(), "addChild", {shelf.library->atom()});
        for (auto set : {&ids::mainStaticSlots::set_ReagentPlace, &ids::mainStaticSlots::set_TempMassPlace}) {
            Atom sprite = script::playerInstance(l.env, qorex::scriptblocks::player::classes::Sprite::id);
            set(main, qorex::atomPointer<OxmObject>(sprite));
            l.call(l.stage(), "addChild", {sprite});
        }
        l.call(shelf.library, "init");
        Atom items = l.get(shelf.library, "reagents");
        for (uint32_t i = 0; i < script::arrayLength(l.env, items); ++i) {
            Atom item = script::getIndexed(l.env, items, i);
            if (l.str(l.get(item, "chem"), "CName") != code)
                continue;
            const double x = l.num(item, "x");
            const double page = std::floor(x / kW);
            ids::ScrollerContainerBodies::setPage(l.env, ids::LibrarySlots::get_reagentPlace(shelf.library),
                                                  uint32_t(ids::LibrarySlots::get_pageNumber(shelf.library)), uint32_t(page));
            shelf.x = x - page * kW;
            shelf.y = l.num(item, "y");
        }
        ASSERT_GT(shelf.y, 0) << code;
        l.call(shelf.library, "Open", {qorex::kTrueAtom});
    });
    g_withShelf = true;
    frames(15);
    lab([&](Lab& l) { EXPECT_EQ(l.num(l.get(shelf.library, "contentMask"), "alpha"), 1); });
    return shelf;
}

std::vector<std::string> registryKeys(Lab& l)
{
    std::vector<std::string> keys;
    Atom registry = qorex::atomOrNull(ids::mainStaticSlots::get_MassLib(l.main()));
    for (uint32_t n = 0; n <= ids::mainStaticSlots::get_MassId(l.main()); ++n) {
        const std::string key = "M" + std::to_string(n);
        if (qorex::isObjectAtom(script::getIndexed(l.env, registry, l.text(key.c_str()))))
            keys.push_back(key);
    }
    return keys;
}

double gasMass(Lab& l, const char* code) { return componentMass(l, l.gas()->atom(), code); }

TEST(PickUp, ATapOnASolidTakesOnePieceIntoTheVessel)
{
    Shelf shelf = openShelfAt("Fe");
    pointer(1, shelf.x, shelf.y);
    pointer(3, shelf.x, shelf.y);
    frames(2);
    pointer(4, shelf.x, shelf.y);
    lab([&](Lab& l) {
        EXPECT_FALSE(l.flag(shelf.library, "isOpen"));
        EXPECT_EQ(registryKeys(l), (std::vector<std::string> {"M2"}));
        // Held above the shelf until it has closed, let go at once.
        EXPECT_EQ(l.num(qorex::atomOrNull(ids::mainStaticSlots::get_TempMassPlace(l.main())), "numChildren"), 1);
        OxmObject* piece = qorex::atomPointer<OxmObject>(script::getIndexed(l.env, qorex::atomOrNull(ids::mainStaticSlots::get_MassLib(l.main())), l.text("M2")));
        EXPECT_EQ(l.str(l.get(piece, "chem"), "CName"), "Fe");
        EXPECT_FALSE(ids::MassSlots::get_isDragging(piece));
        EXPECT_EQ(ids::LibrarySlots::get_aliquidReagent(shelf.library), qorex::kNullObjectAtom);
        EXPECT_EQ(ids::LibrarySlots::get_asolidReagent(shelf.library), qorex::kNullObjectAtom);
        EXPECT_EQ(ids::LibraryStaticSlots::get_pressedReagent(script::blockClass(l.env, ids::classes::Library::names::self)), nullptr);
    });
    frames(20);
    lab([&](Lab& l) {
        EXPECT_FALSE(l.flag(shelf.library, "visible"));
        EXPECT_EQ(l.num(qorex::atomOrNull(ids::mainStaticSlots::get_TempMassPlace(l.main())), "numChildren"), 0);
        EXPECT_EQ(l.num(qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(l.main())), "numChildren"), 1);
        EXPECT_EQ(registryKeys(l), (std::vector<std::string> {"M2"}));
    });
}

// The frames, counted from the long press's first frame, at which new
// portions showed in the layer of carried reagents.
struct Laying {
    const char* code;
    int every;
};

TEST(PickUp, ALongPressLaysPortionsUnderTheFinger)
{
    const Laying cases[] = {{"H2O", 10}, {"H2", 25}, {"Fe", 25}};
    for (const Laying& c : cases) {
        Shelf shelf = openShelfAt(c.code);
        pointer(1, shelf.x, shelf.y);
        pointer(3, shelf.x, shelf.y);
        // Held still: the long press comes at 300 ms, between frames 9 and 10.
        std::vector<int> laid;
        std::vector<std::string> seen;
        std::vector<double> gas;
        for (int f = 0; f < 70; ++f) {
            frames(1);
            lab([&](Lab& l) {
                int fresh = 0;
                if (std::string(c.code) == "Fe") {
                    fresh = int(registryKeys(l).size()) - int(laid.size());
                } else {
                    Atom place = qorex::atomOrNull(ids::mainStaticSlots::get_ReagentPlace(l.main()));
                    // A display object's instance name is its own for life
                    // (an address may serve a later portion once one is collected).
                    for (double i = 0; i < l.num(place, "numChildren"); ++i) {
                        const std::string child = l.str(l.call(place, "getChildAt", {l.n(i)}), "name");
                        if (std::find(seen.begin(), seen.end(), child) == seen.end()) {
                            seen.push_back(child);
                            ++fresh;
                        }
                    }
                }
                for (int k = 0; k < fresh; ++k)
                    laid.push_back(f);
                gas.push_back(gasMass(l, "H2"));
            });
        }
        pointer(4, shelf.x, shelf.y);
        frames(1);
        ASSERT_GE(laid.size(), 2u) << c.code;
        for (size_t i = 1; i < laid.size(); ++i)
            EXPECT_EQ(laid[i] - laid[i - 1], c.every) << c.code << " portion " << i;
        EXPECT_EQ(laid.size(), size_t(1 + (69 - laid[0]) / c.every)) << c.code;
        size_t keys = 0;
        double held = 0;
        lab([&](Lab& l) {
            EXPECT_FALSE(l.flag(shelf.library, "isOpen")) << c.code;
            held = gasMass(l, "H2");
            if (std::string(c.code) == "H2") {
                EXPECT_EQ(held, 10.0 * double(laid.size()));
            }
            keys = registryKeys(l).size();
        });
        // The release ends the laying: nothing more is made.
        frames(30);
        lab([&](Lab& l) {
            EXPECT_EQ(registryKeys(l).size(), keys) << c.code;
            EXPECT_EQ(gasMass(l, "H2"), held) << c.code;
        });
    }
}

TEST(PickUp, APressThatScrollsTheStripTakesNothing)
{
    Shelf shelf = openShelfAt("H2O");
    pointer(1, shelf.x, shelf.y);
    pointer(3, shelf.x, shelf.y);
    frames(1);
    pointer(1, shelf.x - 10, shelf.y);
    frames(1);
    pointer(1, shelf.x - 25, shelf.y);
    frames(15);
    pointer(4, shelf.x - 25, shelf.y);
    frames(30);
    lab([&](Lab& l) {
        EXPECT_TRUE(l.flag(shelf.library, "isOpen"));
        EXPECT_EQ(l.num(qorex::atomOrNull(ids::mainStaticSlots::get_ReagentPlace(l.main())), "numChildren"), 0);
        EXPECT_TRUE(registryKeys(l).empty());
        EXPECT_EQ(massOf(l, "H2O"), 0);
        EXPECT_FALSE(l.flag(shelf.library, "moved"));
    });
}

} // namespace
} // namespace lab::test
