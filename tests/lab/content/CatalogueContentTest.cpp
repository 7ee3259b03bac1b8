// The lab's own catalogue, as the bundle carries it, installed through the
// lab block: every reaction finds its chemicals, the shelf has its pages,
// and a reviewer's table of classroom reactions matches what is loaded.

#include "tests/lab/LabWorld.h"

#include "lab/model/csv/CsvRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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

} // namespace
} // namespace lab::test
