// The CSV reader's rules, its agreement with python3's csv module on
// unquoted text, and the same records from CR, LF and CR LF line ends.

#include "lab/model/csv/CsvRecords.h"
#include "tests/lab/LabWorld.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lab::test {
namespace {

using csv::Record;

// One text and the records expected from it. The expected records leave out the header, and the
// name goes into the trace of a failure.
struct RuleCase {
    const char* name;
    const char* text;
    std::vector<Record> records;
};

// The texts use CR as the line end throughout; the other line ends have their own test below.
TEST(CsvRecords, Rules)
{
    // In the unclosed quote case the quote opens before the a, so the CR is dropped and the comma
    // no longer splits: the rest of the text becomes one field that keeps its opening quote.
    const RuleCase cases[] = {
        {"header only", "a,b\r", {}},
        {"header is skipped", "h\ra,b\r", {{"a", "b"}}},
        {"fields are trimmed of blanks", "h\r \ta , b\t\r", {{"a", "b"}}},
        {"blank records are dropped", "h\r\r   \r\t\ra\r", {{"a"}}},
        {"a record of commas is kept", "h\r,,\r", {{"", "", ""}}},
        {"a blank first record is not the header", " \rh\ra\r", {{"a"}}},
        {"quotes stay in the text", "h\r\"a,b\",c\r", {{"\"a,b\"", "c"}}},
        {"a break inside quotes joins the lines", "h\r\"a\rb\",c\r", {{"\"ab\"", "c"}}},
        {"an unclosed quote runs to the end", "h\r\"a\rb,c", {{"\"ab,c"}}},
        {"no final line break", "h\ra", {{"a"}}},
        {"missing and extra fields are kept as written", "h,i,j\ra\rb,c,d,e\r", {{"a"}, {"b", "c", "d", "e"}}},
        {"inner blanks stay", "h\ra b,c\td\r", {{"a b", "c\td"}}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv::parseRecords(c.text), c.records);
    }
}

// Takes the CR reading as the reference and compares the LF and CR LF readings with it.
TEST(CsvRecords, LineEndsGiveTheSameRecords)
{
    // Of these eight lines the first is the header, two are blank, and the two with the quote join
    // into one. That leaves H2O, Na, the joined record and the record of commas, four in all.
    const std::string lines[] = {"Key,Type,State", "H2O, Liquid ,2", "", "  ", "Na,Solid,1", "\"a", "b\",x,", ",,"};
    // The end is added after the last line too, so the three texts differ in nothing but the line
    // end.
    auto joined = [&](const char* end) {
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        return text;
    };
    const std::vector<Record> cr = csv::parseRecords(joined("\r"));
    // Has to stop the test on failure, since the next check reads index 2.
    ASSERT_EQ(cr.size(), 4u);
    // The break between the two quoted lines leaves no trace in the field, and the comma after x
    // opens a third, empty field.
    EXPECT_EQ(cr[2], (Record {"\"ab\"", "x", ""}));
    EXPECT_EQ(csv::parseRecords(joined("\n")), cr);
    // Inside the quotes both characters of the CR LF have to vanish for this to match.
    EXPECT_EQ(csv::parseRecords(joined("\r\n")), cr);
}

// python3's csv.reader over 'text', each field trimmed as ours are, blank
// rows and the header left out; one row per line, fields joined by US (0x1f).
std::string pythonRecords(const std::string& text)
{
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same files.
    const std::string base = ::testing::TempDir() + "lab-csv-" + std::to_string(getpid());
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before python3 opens it. Binary mode keeps CR and LF as they are, and newline='' does the
    // same on the reading side.
    std::ofstream(base + ".csv", std::ios::binary) << text;
    std::ofstream(base + ".py") << "import csv, sys\n"
                                   "rows = [[f.strip(' \\t\\r\\n') for f in r] for r in csv.reader(open(sys.argv[1], newline=''))]\n"
                                   "rows = [r for r in rows if r and not (len(r) == 1 and r[0] == '')]\n"
                                   "for r in rows[1:]:\n"
                                   "    sys.stdout.write('\\x1f'.join(r) + '\\n')\n";
    std::string out;
    FILE* pipe = qx::test::openToolOutput(("python3 " + base + ".py " + base + ".csv").c_str(), "r");
    if (!pipe)
        return "python3 did not start";
    char buffer[512];
    // fread gives 0 at the end of the output, which ends the loop; a short block is appended with
    // its real length.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // The exit status is known only once the pipe is closed. On failure the text returned matches
    // no record list, so the comparison fails with a readable message.
    if (qx::test::closeToolOutput(pipe) != 0)
        return "python3 failed";
    std::remove((base + ".csv").c_str());
    std::remove((base + ".py").c_str());
    return out;
}

// Writes our records in the shape of the script's output, 0x1f between fields and a line feed
// after each record, so the two can be compared as plain strings.
std::string ourRecords(const std::string& text)
{
    std::string out;
    for (const Record& record : csv::parseRecords(text)) {
        for (size_t i = 0; i < record.size(); ++i)
            out += (i ? "\x1f" : "") + record[i];
        out += '\n';
    }
    return out;
}

// Limited to unquoted text because our reader leaves quotes in the field while csv.reader takes
// them away. Besides the catalogue's two tables it covers blank lines, inner tabs, lone CR ends
// and a missing last line end.
TEST(CsvRecords, AgreeWithPythonOnUnquotedText)
{
    if (qx::test::shell("python3 -c 'import csv' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const probe::DataTexts catalogue = probe::readDataFolder(catalogueFolder());
    ASSERT_EQ(catalogue.error, "");
    const std::string texts[] = {
        catalogue.chemicals,
        catalogue.reactions,
        "a,b\n1, 2 ,3\n\n \t\n,,\nx\n",
        "a\r\nb ,c\r\n\r\n d\te ,f\r\n",
        "h\rone\rtwo,\r",
        "h\nlast,row,without,end",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        // An empty text could agree on both sides without one record having been compared.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(ourRecords(text), pythonRecords(text));
    }
}

} // namespace
} // namespace lab::test
