// The vessel's liquid and gas components, the state classes and the pH, on
// the lab's harness: chemicals made with Chem's constructor or installed as
// rows, the registry's liquid and gas the lab's own layers.

#include "tests/lab/LabHarness.h"

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/GasMass.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/State.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/pHer.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

// Serves both as an input, for melting and boiling points without a value, and as an expected pH.
// NaN compares unequal to itself, so a NaN expectation needs std::isnan in place of EXPECT_EQ or
// EXPECT_NEAR.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Handles to one running lab, valid only inside the withLab call that fills them. The members are
// set by position there, so their order matters.
struct Lab {
    Env env;
    OxmObject* liquid;
    OxmObject* gas;

    // Chem(Type, State, Avaliable, Name, CName, DName, densities, Mm, Solubility, MP, BP, KH, colours …, acid and base texts).
    OxmObject* chem(const char* code, double mp, double bp, double kh, double density2 = 1, double mm = 18,
                    const char* pmoh = "", const char* pkoh = "", const char* pmh = "", const char* pkh = "")
    {
        auto n = [&](double v) { return script::toAtom(env, v); };
        auto t = [&](const char* s) { return script::textAtom(env, s); };
        // The arguments go by position, so a swapped pair still compiles and only shifts the
        // results. State is fixed at 2 and Type at "Liquid" whatever mp and bp say; the 1 and 3
        // that the state test expects therefore come from the temperatures. The four texts at the
        // end run PMOH, PKOH, PMH, PKH, the same order as the columns of the pH table.
        Atom made = script::construct(env, script::blockClass(env, ids::classes::Chem::names::self)->atom(),
                                      {t("Liquid"), n(2), n(1), t(code), t(code), t(code), n(1), n(density2), n(0.001), n(mm), n(10), n(mp), n(bp), n(kh),
                                       n(16777215), n(1), n(16777215), n(1), n(16777215), n(1), n(16777215), n(1), n(0.5), n(0.15),
                                       t(""), t(""), t(""), t(""), n(0), t(pmoh), t(pkoh), t(pmh), t(pkh)});
        return qorex::atomPointer<OxmObject>(made);
    }
    // A new component in the liquid's list.
    OxmObject* component(OxmObject* chem, double mass, double temp, bool solute = false)
    {
        Atom made = script::construct(env, script::blockClass(env, ids::classes::LiquidMass::names::self)->atom(),
                                      {chem->atom(), script::toAtom(env, mass), script::toAtom(env, temp), script::toAtom(env, solute)});
        // Constructing a component does not list it: the tests count exactly one entry after this
        // push. Without it a component would be missing from the list whose length liquidCount
        // reads.
        script::push(env, qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid)), made);
        return qorex::atomPointer<OxmObject>(made);
    }
    uint32_t liquidCount() { return script::arrayLength(env, qorex::atomOrNull(ids::LiquidSlots::get_chemList(liquid))); }
    // getPh is handed no liquid, so the test's solutes reach it only through the layer that
    // withLab stored in main. A solute has to be in that layer's list to count.
    double ph() { return ids::pHerBodies::static_getPh(env, script::blockClass(env, ids::classes::pHer::names::self)); }
};

// Each call builds a harness of its own with new, empty layers. The table-driven tests call it
// once per case, so components left by one case cannot change the counts or the pH of the next.
void withLab(const std::function<void(Lab&, const LabHarness::Clock&)>& body)
{
    LabHarness().run([&](Env env, const LabHarness::Clock& clock) {
        qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
        Atom liquid = script::construct(env, script::blockClass(env, ids::classes::Liquid::names::self)->atom());
        Atom gas = script::construct(env, script::blockClass(env, ids::classes::Gas::names::self)->atom());
        // Both layers go into the registry before the body runs, because code that gets no layer
        // as an argument finds them there.
        ids::mainStaticSlots::set_MainLiquid(main, liquid);
        ids::mainStaticSlots::set_MainGas(main, gas);
        Lab lab {env, qorex::atomPointer<OxmObject>(liquid), qorex::atomPointer<OxmObject>(gas)};
        body(lab, clock);
    });
}

TEST(LiquidComponent, HeatRisesByAtMostOneDegreeAndFallsFreely)
{
    withLab([](Lab& lab, const LabHarness::Clock&) {
        OxmObject* c = lab.component(lab.chem("X", -100, 1000, 4.18), 10, 25);
        // Uncut, the rise would be 1000 / 4.18 / 10, about 23.9 degrees; the limit of one degree
        // gives 26.
        ids::LiquidMassBodies::addThermal(lab.env, c, 1000);
        EXPECT_EQ(ids::LiquidMassBodies::getTemp(lab.env, c), 26);
        // The same amount taken away is not cut: 26 − 23.9 is about 2.1. The melting point of −100
        // is far enough below that it does not stop the fall.
        ids::LiquidMassBodies::addThermal(lab.env, c, -1000);
        EXPECT_DOUBLE_EQ(ids::LiquidMassBodies::getTemp(lab.env, c), 26 - 1000 / 4.18 / 10);
        // Cooled past its melting point, a plain liquid stops there; a solute does not.
        OxmObject* water = lab.chem("H2O", 0, 100, 4.18);
        // Both components start at 5 and would fall to about −18.9, past the melting point of 0,
        // so the solute flag alone makes the difference.
        OxmObject* plain = lab.component(water, 10, 5);
        OxmObject* solute = lab.component(water, 10, 5, true);
        ids::LiquidMassBodies::addThermal(lab.env, plain, -1000);
        ids::LiquidMassBodies::addThermal(lab.env, solute, -1000);
        EXPECT_EQ(ids::LiquidMassBodies::getTemp(lab.env, plain), 0);
        EXPECT_DOUBLE_EQ(ids::LiquidMassBodies::getTemp(lab.env, solute), 5 - 1000 / 4.18 / 10);
        // A fall stops at absolute zero: 0.05 g of solute given -1000 would
        // fall by thousands of degrees.
        OxmObject* speck = lab.component(water, 0.05, 25, true);
        ids::LiquidMassBodies::addThermal(lab.env, speck, -1000);
        EXPECT_EQ(ids::LiquidMassBodies::getTemp(lab.env, speck), -273.15);
        // Starting at the floor, a further loss that would be worth almost 5 degrees must leave
        // the value exactly as it is.
        ids::LiquidMassBodies::addThermal(lab.env, speck, -1);
        EXPECT_EQ(ids::LiquidMassBodies::getTemp(lab.env, speck), -273.15);
        // Mixing in 10 g at 80 into 30 g at 20.
        OxmObject* mix = lab.component(water, 30, 20);
        // The mean is weighted by mass: (30 × 20 + 10 × 80) / 40 = 35. Only the temperature
        // changes; the 10 g mixed in are not added to the component's mass, as the check for 30
        // shows.
        ids::LiquidMassBodies::mergeTemp(lab.env, mix, 10, 80);
        EXPECT_EQ(ids::LiquidMassBodies::getTemp(lab.env, mix), 35);
        EXPECT_EQ(ids::LiquidMassBodies::getMass(lab.env, mix), 30);
    });
}

TEST(LiquidComponent, WaterAboveItsBoilingPointBoilsAwayAndLeavesTheList)
{
    withLab([](Lab& lab, const LabHarness::Clock&) {
        OxmObject* water = lab.component(lab.chem("H2O", 0, 100, 4.18), 0.02, 99.5);
        ids::LiquidMassBodies::addThermal(lab.env, water, 1);   // a tiny mass: the rise is cut to 1, to 100.5
        // The excess over the boiling point is not kept: 100.5 goes back to 100, and the check
        // takes 0.002 g instead.
        EXPECT_EQ(ids::LiquidMassBodies::getTemp(lab.env, water), 100);
        EXPECT_DOUBLE_EQ(ids::LiquidMassBodies::getMass(lab.env, water), 0.018);
        // Starts at 1 because the call above already boiled off the first portion. The bound of
        // 100 ends the loop even if the component stays alive, so the test fails on the count and
        // does not hang.
        int checks = 1;
        while (ids::LiquidMassSlots::get_Life(water) && checks < 100) {
            ids::LiquidMassBodies::addThermal(lab.env, water, 1);
            ++checks;
        }
        // The fifth loss leaves about 0.01 g, right at the limit, and the sixth about 0.008. The
        // count is therefore sensitive to the size of each loss and to how the subtractions round.
        EXPECT_EQ(checks, 6);   // 0.02 − 6 × 0.002 is below 0.01
        // The remainder of about 0.008 g is dropped as well: a component that ends this way reads
        // as exactly 0.
        EXPECT_EQ(ids::LiquidMassBodies::getMass(lab.env, water), 0);
        EXPECT_EQ(lab.liquidCount(), 0u);
    });
}

TEST(LiquidComponent, MassesBelowAHundredthOfAGramRemoveTheComponent)
{
    // The limit itself survives: 0.01 stays, while 0.0099999 goes. A comparison that included the
    // limit would fail the second case.
    const struct {
        double mass;
        bool alive;
    } cases[] = {{0.005, false}, {0.01, true}, {0.0099999, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mass);
        withLab([&](Lab& lab, const LabHarness::Clock&) {
            OxmObject* component = lab.component(lab.chem("X", 0, 100, 1), 1, 25);
            // The removal happens within setMass, with no frame or clock step in between, so the
            // flag and the list can be read straight away.
            ids::LiquidMassBodies::setMass(lab.env, component, c.mass);
            EXPECT_EQ(ids::LiquidMassSlots::get_Life(component), c.alive);
            EXPECT_EQ(lab.liquidCount(), c.alive ? 1u : 0u);
        });
    }
}

TEST(LiquidComponent, VolumeMolesAndTheAnimatedAddition)
{
    withLab([](Lab& lab, const LabHarness::Clock& runTo) {
        // A liquid density of 2 and a molar mass of 40 keep volume, mass and moles apart: 10 g
        // give a plain volume of 10 / 2 = 5 and 10 / 40 = 0.25 mol.
        OxmObject* chem = lab.chem("X", 0, 100, 1, 2, 40);
        OxmObject* solute = lab.component(chem, 10, 25, true);
        OxmObject* plain = lab.component(chem, 10, 25);
        // The same chemical and mass give 1 when dissolved and 5 when plain, so the solute's
        // volume does not come from the liquid density.
        EXPECT_EQ(ids::LiquidMassBodies::getVolume(lab.env, solute), 1);
        EXPECT_EQ(ids::LiquidMassBodies::getVolume(lab.env, plain), 5);
        EXPECT_EQ(ids::LiquidMassBodies::getMol(lab.env, plain), 0.25);
        // addVolume: the density of the state at the component's temperature (liquid: 2).
        ids::LiquidMassBodies::addVolume(lab.env, plain, 1);
        EXPECT_EQ(ids::LiquidMassBodies::getMass(lab.env, plain), 12);
        // The direct addition moves tomass along with the mass. The animated addition below builds
        // on tomass, so a stale value there would give it a wrong target.
        EXPECT_EQ(ids::LiquidMassSlots::get_tomass(plain), 12);
        // addToVolume aims the mass at tomass through a tween of "mass"; the check runs on the
        // mass before it, so a target below a hundredth of a gram removes nothing yet.
        ids::LiquidMassBodies::addToVolume(lab.env, plain, -5.9975, 1);
        EXPECT_NEAR(ids::LiquidMassSlots::get_tomass(plain), 0.005, 1e-12);
        EXPECT_EQ(ids::LiquidMassBodies::getMass(lab.env, plain), 12);
        EXPECT_TRUE(ids::LiquidMassSlots::get_Life(plain));
        OxmObject* tween = ids::LiquidMassSlots::get_tween1(plain);
        // The tween is dereferenced below, so a null one has to end the body here; an EXPECT would
        // carry on into it.
        ASSERT_NE(tween, nullptr);
        EXPECT_EQ(script::toNumber(lab.env, script::getNamed(lab.env, tween->atom(), "finish")), ids::LiquidMassSlots::get_tomass(plain));
        EXPECT_EQ(script::toNumber(lab.env, script::getNamed(lab.env, tween->atom(), "begin")), 12);
        // A second addition stops the first tween and starts from where the mass is.
        ids::LiquidMassBodies::addToVolume(lab.env, plain, 1, 1);
        EXPECT_FALSE(script::toBoolean(lab.env, script::getNamed(lab.env, tween->atom(), "isPlaying")));
        EXPECT_NE(ids::LiquidMassSlots::get_tween1(plain), tween);
        runTo(100);
    });
}

TEST(GasComponent, TheAtmosphereKeepsItsAmountsAndOtherGasesChange)
{
    withLab([](Lab& lab, const LabHarness::Clock&) {
        // GasMass is constructed from a code, not from a chemical object as LiquidMass is, so the
        // gases must first be in the database. The first column is the key; the last three are
        // melting point, boiling point and heat capacity. The three gases share all values but
        // their codes, so only the code can make them behave differently.
        auto row = [&](const char* code) {
            auto t = [&](const char* s) { return script::textAtom(lab.env, s); };
            return script::newArray(lab.env, {t(code), t("Gas"), t("3"), t("1"), t(code), t(code), t(code), t("1"), t("1"), t("0.001"),
                                              t("32"), t("0"), t("-218"), t("-183"), t("0.918")});
        };
        // Installed while the registry holds no gas layer: installing initialises the one it holds.
        qorex::ClassClosure* main = script::blockClass(lab.env, ids::classes::main::names::self);
        ids::mainStaticSlots::set_MainGas(main, qorex::kNullObjectAtom);
        qorex::ClassClosure* database = script::blockClass(lab.env, ids::classes::Database::names::self);
        ids::DatabaseBodies::static_Install(lab.env, database,
                                            qorex::atomPointer<OxmObject>(script::newArray(lab.env, {row("O2"), row("N2"), row("CO2")})));
        // Put back before a gas is made: the last check reads the length of this layer's list, so
        // the spent CO2 has to be removed from this one.
        ids::mainStaticSlots::set_MainGas(main, lab.gas->atom());
        qorex::ClassClosure* gasMass = script::blockClass(lab.env, ids::classes::GasMass::names::self);
        for (const char* code : {"O2", "N2"}) {
            SCOPED_TRACE(code);
            // The mass argument is left out, and the component still starts with 10 at 25 degrees.
            OxmObject* g = qorex::atomPointer<OxmObject>(script::construct(lab.env, gasMass->atom(), {script::textAtom(lab.env, code)}));
            EXPECT_EQ(ids::GasMassBodies::getMass(lab.env, g), 10);
            EXPECT_EQ(ids::GasMassBodies::getTemp(lab.env, g), 25);
            // Neither setting the amount to 0 nor taking 5 away has an effect on O2 and N2, though
            // either would finish off another gas.
            ids::GasMassBodies::setMass(lab.env, g, 0);
            ids::GasMassBodies::addMass(lab.env, g, -5);
            EXPECT_EQ(ids::GasMassBodies::getMass(lab.env, g), 10);
            EXPECT_TRUE(ids::GasMassSlots::get_Life(g));
        }
        Atom made = script::construct(lab.env, gasMass->atom(), {script::textAtom(lab.env, "CO2"), script::toAtom(lab.env, 2.0)});
        script::push(lab.env, qorex::atomOrNull(ids::GasSlots::get_chemList(lab.gas)), made);
        OxmObject* co2 = qorex::atomPointer<OxmObject>(made);
        // The heat is multiplied by 1000 here, unlike for a liquid, so even 0.0009 warms 2 g by
        // about 0.49 degrees.
        ids::GasMassBodies::addThermal(lab.env, co2, 0.0009);   // 0.0009 × 1000 / 0.918 / 2, below the cut
        EXPECT_DOUBLE_EQ(ids::GasMassBodies::getTemp(lab.env, co2), 25 + 0.9 / 0.918 / 2);
        ids::GasMassBodies::addThermal(lab.env, co2, 1);        // cut to 1
        EXPECT_DOUBLE_EQ(ids::GasMassBodies::getTemp(lab.env, co2), 26 + 0.9 / 0.918 / 2);
        // Leaves 2 − 1.995 = 0.005, below a hundredth, so the gas ends and leaves its list just as
        // a liquid component does.
        ids::GasMassBodies::addMass(lab.env, co2, -1.995);
        EXPECT_FALSE(ids::GasMassSlots::get_Life(co2));
        EXPECT_EQ(script::arrayLength(lab.env, qorex::atomOrNull(ids::GasSlots::get_chemList(lab.gas))), 0u);
    });
}

TEST(PhOfTheLiquid, EachDissolvedAcidAndBaseAddsItsTerm)
{
    // constants and moles run in parallel and moles is indexed without a check, so each row needs
    // as many of one as of the other. The logarithms are natural: 0.1 mol of strong acid gives ln
    // 10, about 2.3, not 1. A weak acid counts by the root of constant times amount: √(0.0001 × 1)
    // = 0.01, hence −ln 0.01, about 4.6. With acid and base both present the base decides, giving
    // 14 and not a neutral 7.
    const struct {
        const char* what;
        std::vector<std::array<const char*, 4>> constants;   // PMOH, PKOH, PMH, PKH per solute
        std::vector<double> moles;
        double ph;
    } cases[] = {
        {"water only", {{"", "", "", ""}}, {5}, 7},
        {"empty", {}, {}, 7},
        {"strong acid 1 mol", {{"", "", "1", ""}}, {1}, 0},
        {"strong acid 0.1 mol", {{"", "", "1", ""}}, {0.1}, std::log(10.0)},
        {"strong base of 2 per unit, 0.5 mol", {{"2", "", "", ""}}, {0.5}, 14},
        {"weak acid 1e-4, 1 mol", {{"", "", "", "0.0001"}}, {1}, -std::log(0.01)},
        {"acid and base together", {{"", "", "1", ""}, {"1", "", "", ""}}, {1, 1}, 14},
        {"the weak base term wins over a strong acid's", {{"", "1e-4", "1", ""}}, {1}, std::log(0.01) + 14},
        {"an unreadable constant", {{"", "", "", "x"}}, {1}, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withLab([&](Lab& lab, const LabHarness::Clock&) {
            for (size_t i = 0; i < c.constants.size(); ++i) {
                const auto& k = c.constants[i];
                // The molar mass is 10, so multiplying the moles by 10 gives the mass that getMol
                // turns back into the wanted amount.
                lab.component(lab.chem("S", 0, 100, 1, 1, 10, k[0], k[1], k[2], k[3]), c.moles[i] * 10, 25, true);
            }
            // A plain (not dissolved) acid and a spent solute add nothing.
            lab.component(lab.chem("P", 0, 100, 1, 1, 10, "", "", "1", ""), 10, 25);
            // Before it is cleared this is 1 mol of dissolved strong acid, enough by itself to
            // pull the neutral cases from 7 to 0.
            OxmObject* spent = lab.component(lab.chem("Q", 0, 100, 1, 1, 10, "", "", "1", ""), 10, 25, true);
            ids::LiquidMassBodies::doClear(lab.env, spent);
            if (std::isnan(c.ph))
                EXPECT_TRUE(std::isnan(lab.ph()));
            else
                EXPECT_NEAR(lab.ph(), c.ph, 1e-12);
        });
    }
}

TEST(StateClasses, RoomTemperatureStateAndTheMetals)
{
    withLab([](Lab& lab, const LabHarness::Clock&) {
        qorex::ClassClosure* state = script::blockClass(lab.env, ids::classes::State::names::self);
        // Both bounds belong to the liquid: a melting or a boiling point of exactly 25 still gives
        // 2. A NaN on either side gives 3, since no comparison with NaN holds.
        const struct {
            double mp, bp, expected;
        } states[] = {{0, 100, 2}, {25, 100, 2}, {-10, 25, 2}, {-10, 24, 3}, {25.5, 100, 1}, {kNaN, 100, 3}, {0, kNaN, 3}};
        for (const auto& s : states) {
            SCOPED_TRACE(std::to_string(s.mp) + " " + std::to_string(s.bp));
            OxmObject* chem = lab.chem("X", s.mp, s.bp, 1);
            EXPECT_EQ(ids::StateBodies::static_GetState(lab.env, state, chem), s.expected);
            // Ties the two ways to a state together: the static one must equal the chemical's own
            // getState at 25, so a change to the bounds in one has to be made in the other.
            EXPECT_EQ(ids::StateBodies::static_GetState(lab.env, state, chem), ids::ChemBodies::getState(lab.env, chem, 25));
        }
        // Codes match whole and by case: "na" and "NaCl" are not the metal Na, and iodine counts
        // as "I2" but not as "I". A code in neither group gives false twice.
        const struct {
            const char* code;
            bool metal, nonMetal;
        } codes[] = {{"Na", true, false}, {"na", false, false}, {"NaCl", false, false}, {"Mn", true, false},
                     {"I2", false, true}, {"I", false, false}, {"Si", false, true}, {"As", false, true}};
        for (const auto& c : codes) {
            SCOPED_TRACE(c.code);
            // chem passes the code as Name, CName and DName alike, so these cases do not tell
            // which of the three the lookup reads.
            OxmObject* chem = lab.chem(c.code, 0, 100, 1);
            EXPECT_EQ(ids::StateBodies::static_IsMetal(lab.env, state, chem), c.metal);
            EXPECT_EQ(ids::StateBodies::static_IsNonMetal(lab.env, state, chem), c.nonMetal);
        }
    });
}

} // namespace
} // namespace lab::test
