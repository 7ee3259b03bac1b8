// The catalogue through the lab block: records built from the data files'
// rows, the lookups by key, and installing rows handed over directly.

#include "tests/lab/LabWorld.h"

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"

#include "lab/model/db/ChemScan.h"
#include "lab/model/db/CatalogueWalk.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <gtest/gtest.h>

namespace lab::test {
namespace {

probe::LabProbeOptions withCatalogue()
{
    probe::LabProbeOptions options;
    options.csvFolder = catalogueFolder();
    return options;
}

TEST(Catalogue, RecordsFromTheDataFiles)
{
    ScopedLanguage language("en_US.UTF-8", nullptr);
    probe::LabProber prober(withCatalogue());
    expectOutcomes(prober, {
        {"com.zent.data.db.Database.Installed", Kind::Returned, "true"},
        // Melting point 0, boiling point 100; a melting point that is no number gives 3 everywhere.
        {"com.zent.data.db.Database.GetChem(\"H2O\").getState(-1)", Kind::Returned, "1"},
        {"com.zent.data.db.Database.GetChem(\"H2O\").getState(0)", Kind::Returned, "2"},
        {"com.zent.data.db.Database.GetChem(\"H2O\").getState(100)", Kind::Returned, "2"},
        {"com.zent.data.db.Database.GetChem(\"H2O\").getState(101)", Kind::Returned, "3"},
        {"com.zent.data.db.Database.GetChem(\"Odd\").MP", Kind::Returned, "NaN"},
        {"com.zent.data.db.Database.GetChem(\"Odd\").getState(50)", Kind::Returned, "3"},
        {"com.zent.data.db.Database.GetChem(\"H2O\").getDensity(50)", Kind::Returned, "1"},
        {"com.zent.data.db.Database.GetChem(\"H2O\").getColor(50)", Kind::Returned, "255"},
        {"com.zent.data.db.Database.GetChem(\"H2O\").getAlpha(101)", Kind::Returned, "0.1"},
        // Colours: a decimal text, and an empty column giving black, not the white default.
        {"com.zent.data.db.Database.GetChem(\"Na\").Color1", Kind::Returned, "16711680"},
        {"com.zent.data.db.Database.GetChem(\"Na\").Color2", Kind::Returned, "0"},
        {"com.zent.data.db.Database.GetChem(\"Na\").PKH", Kind::Returned, "0"},
        {"com.zent.data.db.Database.GetChem(\"CH3COOH\").PKH", Kind::Returned, "0.000018"},
        {"com.zent.data.db.Database.GetChem(\"CH3COOH\").JName", Kind::Returned, "null"},
        // The key H2O twice: listed twice, the second row's chemical kept and offered twice.
        {"com.zent.data.db.Database.ChemList.join(\"/\")", Kind::Returned, "H2O/Na/H2O/CH3COOH/Fe/Odd/O2"},
        {"com.zent.data.db.Database.GetChem(\"H2O\").Name", Kind::Returned, "Water"},
        {"com.zent.data.db.Database.Get(\"Liquid\").length", Kind::Returned, "3"},
        {"com.zent.data.db.Database.Get(\"Liquid\").shift().Name", Kind::Returned, "Water"},
        // Not offered on the shelf, yet found.
        {"com.zent.data.db.Database.Get(\"Solid\").length", Kind::Returned, "2"},
        {"com.zent.data.db.Database.GetChem(\"Odd\").Name", Kind::Returned, "Oddity"},
        // Shown names in any case, codes exactly.
        {"com.zent.data.db.Database.GetChem(\"WATER\").CName", Kind::Returned, "H2O"},
        {"com.zent.data.db.Database.GetChem(\"iron\").CName", Kind::Returned, "Fe"},
        {"com.zent.data.db.Database.GetChem(\"h2o\")", Kind::Returned, "null"},
        {"com.zent.data.db.Database.GetChem(\"Zz\")", Kind::Returned, "null"},
        // Reactions: keys as written, codes resolved, an unknown one null.
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Reactant.pop().Name", Kind::Returned, "Water"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Product.join(\"/\")", Kind::Returned, "/"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Modulus.join(\" \")", Kind::Returned, "2 2 2 1"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").con.State.join(\" \")", Kind::Returned, "1 2"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Rek", Kind::Returned, "-184"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").EffectColor", Kind::Returned, "16776960"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").key", Kind::Returned, "null"},
        {"com.zent.data.db.Database.GetMassReaction(\"Fe_Zz\").Reactant.indexOf(null)", Kind::Returned, "1"},
        {"com.zent.data.db.Database.GetMassReaction(\"Fe_Zz\").Effect", Kind::Returned, ""},
        // Conditions: one temperature alone, and a negative lower bound that splits in three.
        {"com.zent.data.db.Database.GetMassReaction(\"Fe_Zz\").con.temp1", Kind::Returned, "20"},
        {"com.zent.data.db.Database.GetMassReaction(\"Fe_Zz\").con.temp2", Kind::Returned, "NaN"},
        {"com.zent.data.db.Database.GetMassReaction(\"Fe\").con.temp1", Kind::Returned, "0"},
        {"com.zent.data.db.Database.GetMassReaction(\"Fe\").con.temp2", Kind::Returned, "10"},
        {"com.zent.data.db.Database.GetMassReaction(\"Fe\").con.ignite", Kind::Returned, "false"},
        {"com.zent.data.db.Database.GetMassReaction(\"Na_H2O\")", Kind::Returned, "null"},
        // Keys of two pieces: ascending by code unit, either way round.
        {"com.zent.data.db.Database.GetMassKey({chem: {CName: \"Na\"}}, {chem: {CName: \"H2O\"}})", Kind::Returned, "H2O_Na"},
        {"com.zent.data.db.Database.GetMassKey({chem: {CName: \"H2O\"}}, {chem: {CName: \"Na\"}})", Kind::Returned, "H2O_Na"},
        {"com.zent.data.db.Database.GetMassKey({chem: {CName: \"Fe\"}}, {chem: {CName: \"Fe\"}})", Kind::Returned, "Fe_Fe"},
        {"com.zent.data.db.Database.GetMassKey({chem: {CName: \"a\"}}, {chem: {CName: \"B\"}})", Kind::Returned, "B_a"},
    });
}

TEST(Catalogue, RowsHandedToTheDatabase)
{
    probe::LabProber prober({});
    expectOutcomes(prober, {
        // Nothing before the chemicals are installed.
        {"com.zent.data.db.Database.GetChem(\"H2O\")", Kind::Returned, "null"},
        {"com.zent.data.db.Database.Get(\"Liquid\").length", Kind::Returned, "0"},
        {"com.zent.data.db.Database.Installed", Kind::Returned, "false"},
        // No rows still runs the steps after installation.
        {"com.zent.data.db.Database.Install([])", Kind::Returned, "undefined"},
        {"com.zent.data.db.Database.Installed", Kind::Returned, "true"},
        // A row of empty fields installs under the empty key; a null key is ignored.
        {"com.zent.data.db.Database.Install([[\"\", \"\", \"\"], [null, \"Solid\"]])", Kind::Returned, "undefined"},
        {"com.zent.data.db.Database.ChemList.length", Kind::Returned, "1"},
        {"com.zent.data.db.Database.Get(\"\").shift().State", Kind::Returned, "0"},
        {"com.zent.data.db.Database.Get(\"\").shift().Name", Kind::Returned, "null"},
        {"com.zent.data.db.Database.Get(\"\").shift().Color1", Kind::Returned, "0"},
        // The short row's missing acid and base columns give 0, its missing numbers NaN.
        {"com.zent.data.db.Database.Get(\"\").shift().PMOH", Kind::Returned, "0"},
        {"com.zent.data.db.Database.Get(\"\").shift().MP", Kind::Returned, "NaN"},
        // A row that is not an Array stops that installation.
        {"com.zent.data.db.Database.Install([\"H2O\"])", Kind::Raised, "TypeError #1034"},
        // A reactions row without the split columns stops there; the rows before it stay.
        {"com.zent.data.db.Database.InstallReaction([[\"a\", \"1\", \"X-Y\", \"Z\", \"1-1-1\", \"0-100\", \"1-1\", \"\", \"0\", \"0\"], [\"b\", \"1\"], [\"c\", \"1\", \"X\", \"Z\", \"1-1\", \"0-100\", \"1\"]])",
         Kind::Raised, "TypeError #1010"},
        {"com.zent.data.db.Database.GetMassReaction(\"a\").Reactant.join(\"+\")", Kind::Returned, "+"},
        {"com.zent.data.db.Database.GetMassReaction(\"b\")", Kind::Returned, "null"},
        {"com.zent.data.db.Database.GetMassReaction(\"c\")", Kind::Returned, "null"},
    });
}

// The index finds what the scan over the catalogue finds, for every
// chemical's code, its shown name in other cases, and names of none.
TEST(Catalogue, IndexAgreesWithTheScan)
{
    probe::LabProber prober(withCatalogue());
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    int compared = 0;
    qorex::tvxrun::Outcome outcome = prober.run([&](qorex::script::Env env) {
        namespace ids = qorex::scriptblocks::lab;
        qorex::ClassClosure* database = script::blockClass(env, ids::classes::Database::names::self);
        std::vector<std::string> names = {"h2o", "WATER", "water", "Zz", "", "null", "0"};
        forEachChem(env, database, [&](uint32_t, qorex::Atom chem) {
            qorex::OxmObject* c = qorex::atomPointer<qorex::OxmObject>(chem);
            names.push_back(script::utf8(ids::ChemSlots::get_CName(c)));
            names.push_back(script::utf8(ids::ChemSlots::get_RName(c)));
            return true;
        });
        for (const std::string& name : names) {
            qorex::Atom indexed = qorex::atomOrNull(
                ids::DatabaseBodies::static_GetChem(env, database, script::newText(env, name)));
            qorex::Atom scanned = scanChem(env, script::newText(env, name));
            EXPECT_EQ(indexed, qorex::isObjectAtom(scanned) ? scanned : qorex::kNullObjectAtom) << name;
            ++compared;
        }
    });
    EXPECT_EQ(outcome.kind, Kind::Returned) << outcome.text;
    EXPECT_EQ(compared, 21);
}

} // namespace
} // namespace lab::test
