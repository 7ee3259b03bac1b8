// The labprobe command: its output and exit status.

#include "tests/lab/LabWorld.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace lab::test {
namespace {

using qx::test::CommandRun;

CommandRun labprobe(const std::string& arguments) { return qx::test::runCommand("LABPROBE", arguments); }

TEST(LabProbeCommand, OutputAndStatus)
{
    struct Case {
        std::string arguments;
        int status;
        std::string out;
    };
    const std::string csv = "--csv " + catalogueFolder() + " ";
    const Case cases[] = {
        {csv + "'com.zent.data.db.Database.GetChem(\"WATER\").DName'", 0, "H2O\n"},
        {csv + "'com.zent.data.db.Database.InstallReaction([[\"k\", \"1\"]])'", 1, "TypeError #1010\n"},
        {"--csv /nonexistent 'com.zent.core.utilities.Loc.LG'", 2, "labprobe: cannot read /nonexistent/cdb.csv\n"},
        {"'com.zent.data.db.Database.GetChem('", 2, ""},
        {"", 64, "usage: labprobe [--csv DIR] [--debugger] [--gc=greedy] EXPRESSION\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = labprobe(c.arguments);
        EXPECT_EQ(run.status, c.status);
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
    }
}

TEST(LabProbeCommand, LanguageOfTheEnvironment)
{
    const char* const settings[][2] = {
        {"LANG=zh_TW.UTF-8", "tw"}, {"LANGUAGE=zh-Hant", "tw"}, {"LANG=ko_KR", "ko"}, {"LANG=fr_FR", "en"}, {"LANGUAGE=zh-Hans-CN", "en"},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting[0]);
        const char* program = std::getenv("LABPROBE");
        ASSERT_NE(program, nullptr);
        FILE* pipe = popen((std::string("env -u LANG -u LANGUAGE ") + setting[0] + " " + program + " com.zent.core.utilities.Loc.LG").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[64] = {};
        size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(std::string(buffer, n), std::string(setting[1]) + "\n");
    }
}

} // namespace
} // namespace lab::test
