// What the lab has once its classes are first used and its data files
// complete: the document class's registry, and the catalogue installed
// whichever file completes first.

#include "tests/lab/LabWorld.h"

#include "lab/model/loader/CatalogueFeed.h"

#include <gtest/gtest.h>

#include <vector>


namespace lab::test {
namespace {

TEST(Startup, RegistryValues)
{
    probe::LabProber prober({});
    expectOutcomes(prober, {
        {"main.Running", Kind::Returned, "true"},
        {"main.MassId", Kind::Returned, "1"},
        {"main.isWelcome", Kind::Returned, "0"},
        {"main.whatHelp", Kind::Returned, ""},
        {"main.helped.join(\",\")", Kind::Returned, "0,0,0,0"},
        {"main.MassLib", Kind::Returned, "[object Dictionary]"},
        {"main.MainGas", Kind::Returned, "null"},
        {"main.m_sprite", Kind::Returned, "null"},
    });
}

// The reactions file may complete first: its rows wait for the chemicals,
// so that their records hold the chemicals and not nulls.
TEST(Startup, ReactionsWaitForTheChemicals)
{
    const probe::DataTexts texts = probe::readDataFolder(catalogueFolder());
    ASSERT_EQ(texts.error, "");
    const std::string& chemicals = texts.chemicals;
    const std::string& reactions = texts.reactions;
    probe::LabProber prober({});
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    EXPECT_EQ(prober.run([&](qorex::script::Env env) { completeLoad(env, DataFile::Reactions, reactions); }).kind, Kind::Returned);
    expectOutcomes(prober, {
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\")", Kind::Returned, "null"},
        // The reader's own listener ran before the loader's: its data are records.
        {"com.zent.data.utilities.CSVLoader.csvr.data.length", Kind::Returned, "3"},
        {"com.zent.data.utilities.CSVLoader.csvr.data.concat().shift().join(\"|\")", Kind::Returned,
         "H2O_Na|0.05|Na-H2O|NaOH-H2|2-2-2-1|0-100|1-2|SmallBurn|-184|16776960"},
    });
    EXPECT_EQ(prober.run([&](qorex::script::Env env) { completeLoad(env, DataFile::Chemicals, chemicals); }).kind, Kind::Returned);
    expectOutcomes(prober, {
        {"com.zent.data.db.Database.Installed", Kind::Returned, "true"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Reactant.shift().Name", Kind::Returned, "Sodium"},
    });
}

TEST(Startup, ChemicalsFirstInstallsBoth)
{
    probe::LabProbeOptions options;
    options.csvFolder = catalogueFolder();
    probe::LabProber prober(options);
    expectOutcomes(prober, {
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Reactant.shift().Name", Kind::Returned, "Sodium"},
        {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Product.length", Kind::Returned, "2"},
    });
}

// The reactions file's rows wait for a later frame once the chemicals are
// in, whichever file completed first; a reaction the lab's code installs
// meanwhile still wins over the file's row of the same key, as it does
// once the file's rows are in.
TEST(Startup, AReactionInstalledWhileTheFilesRowsWaitWinsOverThem)
{
    const probe::DataTexts texts = probe::readDataFolder(catalogueFolder());
    ASSERT_EQ(texts.error, "");
    for (const bool chemicalsFirst : {true, false}) {
        SCOPED_TRACE(chemicalsFirst ? "chemicals first" : "reactions first");
        probe::LabProber prober({});
        ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
        for (const DataFile file : chemicalsFirst ? std::vector {DataFile::Chemicals, DataFile::Reactions} : std::vector {DataFile::Reactions, DataFile::Chemicals})
            EXPECT_EQ(prober.run([&](qorex::script::Env env) {
                completeLoad(env, file, file == DataFile::Chemicals ? texts.chemicals : texts.reactions);
            }).kind, Kind::Returned);
        expectOutcomes(prober, {
            {"com.zent.data.db.Database.Installed", Kind::Returned, "true"},
            {"com.zent.data.db.Database.ReactionPool.H2O_Na", Kind::Returned, "undefined"},
            {"com.zent.data.db.Database.InstallReaction([[\"H2O_Na\", \"1\", \"Na-H2O\", \"NaOH\", \"1-1-1\", \"0-100\", \"1-2\", \"\", \"7\", \"0\"]])",
             Kind::Returned, "undefined"},
            {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Rek", Kind::Returned, "7"},
            {"com.zent.data.db.Database.GetMassReaction(\"H2O_Na\").Reactant.shift().Name", Kind::Returned, "Sodium"},
            {"com.zent.data.db.Database.GetMassReaction(\"Fe\").con.temp2", Kind::Returned, "10"},
        });
    }
}

} // namespace
} // namespace lab::test
