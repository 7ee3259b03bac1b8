// The vessel's panels on the lab's scene movie, whose artwork is bound to
// the panel classes, with the lab's catalogue installed: the equation box
// (the equations of catalogue reactions against texts written out by hand,
// what its text field makes of them, and its closing and forgetting on the
// manual clock), the meter's rows, the selector glued to a piece, and the
// drop carried from the shelf falling into the liquid. Frames are the
// player's own; after each, the panels' per-frame steps run as the
// document's frame handler runs them.

#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/lab/classes/Ameter.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/InfoBox.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidReagent.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/MeterBox.h"
#include "scriptblocks/lab/classes/Selector.h"
#include "scriptblocks/lab/classes/Solid.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/player/PlayerBlockIds.h"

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
            l.call(l.meter(), "update");
            l.call(l.box(), "update");
        });
        g_nextFrameMs += kFrameMs;
    }
    ASSERT_EQ(sceneSession().runTimers(ms), "");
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
    lab([](Lab& l) {
        OxmObject* stage = l.stage();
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
std::string grey(const std::string& s) { return "<FONT COLOR='#666666' SIZE='" + kSize + "'>" + s + "</FONT>"; }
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
        const Run runs[] = {{0, 6, 0xFFFFFF}, {6, 10, 0x33CCFF}, {10, 24, 0xFFFFFF}, {24, 26, 0x666666}};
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

} // namespace
} // namespace lab::test
