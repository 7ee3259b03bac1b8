// The lab's own catalogue, as the bundle carries it, installed through the
// lab block: every reaction finds its chemicals, the shelf has its pages,
// and a reviewer's table of classroom reactions matches what is loaded.

#include "tests/lab/LabWorld.h"

#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/pHer.h"

#include "lab/model/csv/CsvRecords.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace lab::test {
namespace {

std::string contentFolder()
{
    const char* dir = std::getenv("LAB_CONTENT");
    return dir ? dir : "lab/content";
}

std::vector<csv::Record> readRecords(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return csv::parseRecords(text.str());
}

size_t pieces(const std::string& list) { return std::count(list.begin(), list.end(), '-') + 1; }

class CatalogueContent : public ::testing::Test {
protected:
    static probe::LabProbeOptions options()
    {
        probe::LabProbeOptions o;
        o.csvFolder = contentFolder();
        return o;
    }
    std::string value(const std::string& expression)
    {
        qorex::tvxrun::Outcome outcome = prober.evaluate(expression);
        EXPECT_EQ(outcome.kind, Kind::Returned) << expression << ": " << outcome.text;
        return outcome.text;
    }
    std::string reaction(const std::string& key, const std::string& rest)
    {
        return value("com.zent.data.db.Database.GetMassReaction(\"" + key + "\")." + rest);
    }

    ScopedLanguage language {"en_US.UTF-8", nullptr};
    probe::LabProber prober {options()};
};

TEST_F(CatalogueContent, EveryReactionFindsEveryChemicalItNames)
{
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    std::vector<csv::Record> rows = readRecords(contentFolder() + "/rdb.csv");
    ASSERT_GE(rows.size(), 150u);
    for (const csv::Record& row : rows) {
        ASSERT_GE(row.size(), 5u);
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(reaction(row[0], "Reactant.length"), std::to_string(pieces(row[2])));
        EXPECT_EQ(reaction(row[0], "Product.length"), std::to_string(pieces(row[3])));
        EXPECT_EQ(reaction(row[0], "Reactant.indexOf(null)"), "-1");
        EXPECT_EQ(reaction(row[0], "Product.indexOf(null)"), "-1");
    }
}

TEST_F(CatalogueContent, TheShelfHasTwoPagesOfLiquidsAndEachSection)
{
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    EXPECT_GE(std::stoi(value("com.zent.data.db.Database.Get(\"Liquid\").length")), 22);
    EXPECT_GT(std::stoi(value("com.zent.data.db.Database.Get(\"Solid\").length")), 21);
    EXPECT_GT(std::stoi(value("com.zent.data.db.Database.Get(\"Gas\").length")), 0);
    // The codes the lab's code names find their chemicals, by code and by shown name.
    for (const char* code : {"H2O", "O2", "N2", "HNO3", "HCl", "Au", "Pt", "Litmus", "Hg", "I2", "Blue", "Mint", "Yellow", "Purple", "Green"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(value(std::string("com.zent.data.db.Database.GetChem(\"") + code + "\").CName"), code);
    }
    EXPECT_EQ(value("com.zent.data.db.Database.GetChem(\"WATER\").CName"), "H2O");
}

// Checked once by a reviewer against the equations and conditions of
// SOURCES.md's tables: key, reactants and products in order, coefficients,
// temperature range and required states.
TEST_F(CatalogueContent, ClassroomReactionsAsReviewed)
{
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    std::vector<csv::Record> table = readRecords(fixtures() + "/classroom-reactions.csv");
    ASSERT_EQ(table.size(), 20u);
    for (const csv::Record& row : table) {
        ASSERT_EQ(row.size(), 7u);
        SCOPED_TRACE(row[0] + " (" + row[6] + ")");
        std::string reactants, products;
        for (size_t i = 0; i < pieces(row[1]); ++i)
            reactants += (i ? "-" : "") + reaction(row[0], "Reactant.slice(" + std::to_string(i) + ").shift().CName");
        for (size_t i = 0; i < pieces(row[2]); ++i)
            products += (i ? "-" : "") + reaction(row[0], "Product.slice(" + std::to_string(i) + ").shift().CName");
        EXPECT_EQ(reactants, row[1]);
        EXPECT_EQ(products, row[2]);
        EXPECT_EQ(reaction(row[0], "Modulus.join(\"-\")"), row[3]);
        EXPECT_EQ(reaction(row[0], "con.temp1") + "-" + reaction(row[0], "con.temp2"), row[4]);
        EXPECT_EQ(reaction(row[0], "con.State.join(\"-\")"), row[5]);
    }
}

// A liquid of the catalogue's chemicals, each dissolved with the moles given
// (the catalogue's own molar masses), measured as the lab's code.
double measureLiquid(probe::LabProber& prober, std::initializer_list<std::pair<const char*, double>> solutes,
                     const std::function<double(qorex::script::Env, qorex::Atom list)>& measure)
{
    namespace ids = qorex::scriptblocks::lab;
    double result = 0;
    qorex::tvxrun::Outcome outcome = prober.run([&](qorex::script::Env env) {
        qorex::ClassClosure* database = script::blockClass(env, ids::classes::Database::names::self);
        qorex::Atom liquid = script::construct(env, script::blockClass(env, ids::classes::Liquid::names::self)->atom());
        ids::mainStaticSlots::set_MainLiquid(script::blockClass(env, ids::classes::main::names::self), liquid);
        qorex::Atom list = qorex::atomOrNull(ids::LiquidSlots::get_chemList(qorex::atomPointer<qorex::OxmObject>(liquid)));
        for (auto [code, moles] : solutes) {
            qorex::OxmObject* chem = ids::DatabaseBodies::static_GetChem(env, database, script::newText(env, code));
            ASSERT_NE(chem, nullptr) << code;
            script::push(env, list, script::construct(env, script::blockClass(env, ids::classes::LiquidMass::names::self)->atom(),
                                                      {chem->atom(), script::toAtom(env, moles * ids::ChemSlots::get_Mm(chem)),
                                                       script::toAtom(env, 25.0), qorex::kTrueAtom}));
        }
        result = measure(env, list);
    });
    EXPECT_EQ(outcome.kind, Kind::Returned) << outcome.text;
    return result;
}

// The pH of a liquid holding a tenth of a mole of one dissolved reagent,
// with the catalogue's own molar masses and acid and base constants.
TEST_F(CatalogueContent, PhOfATenthOfAMoleWithTheCataloguesConstants)
{
    namespace ids = qorex::scriptblocks::lab;
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    const struct {
        const char* code;
        double ph;
    } cases[] = {
        {"HCl", 2.302585},                                    // strong acid, one H per unit: ln 10
        {"H2SO4", -std::log(0.2)},                            // two per unit
        {"NaOH", 14 + std::log(0.1)},                         // strong base
        {"CH3COOH", -std::log(std::sqrt(0.1 * 1.8e-5))},      // weak acid
        {"NH4OH", 14 + std::log(std::sqrt(0.1 * 1.8e-5))},    // weak base
        {"NaCl", 7},                                          // neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const double ph = measureLiquid(prober, {{c.code, 0.1}}, [](qorex::script::Env env, qorex::Atom) {
            return ids::pHerBodies::static_getPh(env, script::blockClass(env, ids::classes::pHer::names::self));
        });
        EXPECT_NEAR(ph, c.ph, 1e-6);
    }
}

// Litmus dissolved with a tenth of a mole of the catalogue's acid or base,
// or alone (neutral): the indicator's three colours.
TEST_F(CatalogueContent, LitmusColoursTheLiquidByItsPh)
{
    namespace ids = qorex::scriptblocks::lab;
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    auto colour = [&](std::initializer_list<std::pair<const char*, double>> solutes) {
        return measureLiquid(prober, solutes, [](qorex::script::Env env, qorex::Atom list) {
            return ids::AverageColorBodies::static_CalcColor(env, script::blockClass(env, ids::classes::AverageColor::names::self),
                                                             qorex::atomPointer<qorex::OxmObject>(list));
        });
    };
    EXPECT_EQ(colour({{"Litmus", 0.01}, {"HCl", 0.1}}), 16711680);
    EXPECT_EQ(colour({{"Litmus", 0.01}, {"NaOH", 0.1}}), 255);
    EXPECT_EQ(colour({{"Litmus", 0.01}}), 10040268);
}

} // namespace
} // namespace lab::test
