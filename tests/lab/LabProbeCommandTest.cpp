// The labprobe command: its output and exit status.

#include "tests/lab/LabWorld.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lab::test {
namespace {

using qx::test::CommandRun;

CommandRun labprobe(const std::string& arguments, qx::test::Milliseconds bound = qx::test::kToolBound)
{
    return qx::test::runCommand("LABPROBE", arguments, bound);
}

std::string content()
{
    const char* dir = std::getenv("LAB_CONTENT");
    return dir ? dir : "lab/content";
}

std::string scene(const char* name) { return fixtures() + "/scenes/" + name; }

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
        {"--csv /nonexistent 'com.zent.core.utilities.Loc.LG'", 2, "labprobe: /nonexistent/cdb.csv: cannot read: No such file or directory\n"},
        {"'com.zent.data.db.Database.GetChem('", 2, ""},
        {"", 2, "labprobe: no arguments; see 'labprobe --help'\n"},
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

// Each symbol class and effect clip is made with new; one run of labprobe
// makes them all, their frame scripts registered, and reads a frame script's
// first stop (an empty clip made without the movie rests on frame 1).
TEST(LabProbeCommand, TheSymbolClassesAndEffectClipsAreMadeWithNew)
{
    const std::vector<std::string> classes = {
        "ZivuruIcon", "ArrowIn", "Background", "Bevel", "BlenderBlade", "BlenderLight", "BurnerLight", "BurnerLine", "CapLight",
        "ContentMask", "CoolerLight", "CoolerLine", "Effect", "FilterLight", "GasReagent", "InfoIcon2", "LiquidBase", "Masker",
        "MenuIcon", "MeterBar", "PourIn", "Ruler", "SectionSelect", "SeparatorImage", "TutorialIcon",
    };
    const std::vector<std::string> effects = {"AirBubble", "Bubble", "FreezeEffect", "SolutionEffect", "Smoke", "Spark", "Vortex", "Leak", "LiquidDrop"};
    for (const std::string& name : classes) {
        SCOPED_TRACE(name);
        const CommandRun run = labprobe("'new " + name + "()'");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "[object " + name + "]\n");
    }
    for (const std::string& name : effects) {
        SCOPED_TRACE(name);
        const CommandRun run = labprobe("'new com.zent.physical.main." + name + "().currentFrame'");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "1\n");
    }
    // A name the movie does not bind is no class of the lab's.
    EXPECT_NE(labprobe("'new Sparkle()'").status, 0);
}

TEST(LabProbeCommand, Scenes)
{
    struct Case {
        std::string arguments;
        int status;
        std::string out;
    };
    const std::string csv = " --csv " + content();
    // 100 g of water: 100 / 0.997 mL from the first frame that runs the
    // liquid's frame routine on.
    const std::string water = "frame=0 volume=0 temp=25 color=0x000000 alpha=NaN angle=0 depth=1\n"
                              "frame=1 volume=100.30090270812437 temp=25 color=0xB0D8FF alpha=0.3 angle=0 depth=";
    const Case cases[] = {
        {"--scene " + scene("water.scene") + csv + " --frames 2", 0, water},
        {"--scene " + scene("bad.scene") + csv, 2, "labprobe: " + scene("bad.scene") + ": line 3: bad frame\n"},
        {"--scene " + scene("unknown.scene") + csv + " --frames 5", 1, "labprobe: " + scene("unknown.scene") + ": line 2: no chemical XYZZY\n"},
        {"--scene /nonexistent.scene" + csv, 1, "labprobe: /nonexistent.scene: cannot read: No such file or directory\n"},
        {"--scene " + scene("water.scene") + " --csv /nonexistent", 1, "labprobe: /nonexistent/cdb.csv: cannot read: No such file or directory\n"},
        {"--scene " + scene("water.scene") + csv + " --movie /nonexistent.qvx", 1, "labprobe: /nonexistent.qvx: cannot read: No such file or directory\n"},
        {"--scene " + scene("water.scene"), 2, "labprobe: --scene needs --csv DIR; see 'labprobe --help'\n"},
        {"--scene " + scene("water.scene") + csv + " 'com.zent.core.utilities.Loc.LG'", 2, "labprobe: --scene takes no EXPRESSION; see 'labprobe --help'\n"},
        {"--frames 3 'com.zent.core.utilities.Loc.LG'", 2, "labprobe: --frames, --png, --workers and --movie need --scene; see 'labprobe --help'\n"},
        {"--scene " + scene("water.scene") + csv + " --frames -1", 2, "labprobe: --frames: '-1' is not a whole number from 0 to 1000000; see 'labprobe --help'\n"},
        {"--scene " + scene("water.scene") + csv + " --workers 16", 2, "labprobe: --workers: '16' is not a whole number from 0 to 15; see 'labprobe --help'\n"},
        {"--shelf" + csv + " --gc greedy", 2, "labprobe: --gc is for an EXPRESSION or --scene; see 'labprobe --help'\n"},
        {"--contact-sheet sheets", 2, "labprobe: --contact-sheet needs --csv DIR; see 'labprobe --help'\n"},
        {"--contact-sheet sheets --shelf" + csv, 2,
            "labprobe: --contact-sheet takes neither --instruments, --shelf, --scene nor EXPRESSION; see 'labprobe --help'\n"},
        // A folder under a file cannot be made: nothing is drawn.
        {"--contact-sheet " + scene("water.scene") + "/sheets" + csv, 1, "labprobe: cannot make " + scene("water.scene") + "/sheets: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = labprobe(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // Readings start the output; a failure's line is anywhere in it.
        if (c.status == 0)
            EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        else
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
    // The collector's stress mode changes nothing a scene prints. It works
    // on every allocation, so the lab's start alone takes some 25 s on an
    // idle machine: its bound is nearer the lab tests' own limit.
    const CommandRun greedy = labprobe("--scene " + scene("water.scene") + csv + " --frames 2 --gc greedy", std::chrono::seconds(240));
    EXPECT_EQ(greedy.status, 0);
    EXPECT_EQ(greedy.out.substr(0, water.size()), water);
    // The unknown chemical's step stops the run before its frame.
    const CommandRun stopped = labprobe("--scene " + scene("unknown.scene") + csv + " --frames 5");
    EXPECT_NE(stopped.out.find("frame=1 "), std::string::npos);
    EXPECT_EQ(stopped.out.find("frame=2 "), std::string::npos);
}

// The lines "frame=N sent=MESSAGE" of a run, in order.
std::vector<std::pair<int, std::string>> sentLines(const std::string& out)
{
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" sent=");
        if (line.rfind("frame=", 0) == 0 && at != std::string::npos)
            lines.emplace_back(std::stoi(line.substr(6, at - 6)), line.substr(at + 6));
    }
    return lines;
}

TEST(LabProbeCommand, APourOverTheRimGoesToThePairingService)
{
    const std::string csv = " --csv " + content();
    const CommandRun run = labprobe("--scene " + scene("pour.scene") + csv + " --frames 150");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto sent = sentLines(run.out);
    ASSERT_GE(sent.size(), 4u) << run.out;
    EXPECT_EQ(sent.front().second, "pourstart");
    EXPECT_EQ(sent.back().second, "pourstop");
    const size_t last = sent.size() - 2;
    for (size_t i = 1; i <= last; ++i) {
        SCOPED_TRACE(sent[i].second);
        // Four fields: masses, chemicals and temperatures each ending in "_", and the time.
        const std::string& m = sent[i].second;
        ASSERT_EQ(m.rfind("pour^", 0), 0u);
        EXPECT_EQ(std::count(m.begin(), m.end(), '^'), 4);
        EXPECT_NE(m.find("_^H2O_^"), std::string::npos);
        // The time is the manual clock's: the frame's time at 30 frames a second.
        const size_t time = m.rfind('^') + 1;
        EXPECT_EQ(m[time - 2], '_');
        EXPECT_NEAR(std::strtod(m.c_str() + time, nullptr), sent[i].first * 1000.0 / 30, 1);
        if (i < last) {
            EXPECT_EQ(sent[i].first, sent[0].first + 11 * int(i));
        }
    }
    // The last report comes in the frame the outflow stops.
    EXPECT_EQ(sent[last].first, sent.back().first);
    // Headless, a run prints the same every time, the reports' times too.
    EXPECT_EQ(labprobe("--scene " + scene("pour.scene") + csv + " --frames 150").out, run.out);
    // With the lid closed nothing pours, even upside down.
    const CommandRun closed = labprobe("--scene " + scene("pour-lid.scene") + csv + " --frames 60");
    ASSERT_EQ(closed.status, 0) << closed.out;
    EXPECT_TRUE(sentLines(closed.out).empty()) << closed.out;
    // The volume of the first frame that holds the water, still there at the end.
    auto volumeAt = [&](int frame) {
        const std::string key = "frame=" + std::to_string(frame) + " volume=";
        const size_t at = closed.out.find(key);
        return at == std::string::npos ? std::string("none") : closed.out.substr(at + key.size(), closed.out.find(' ', at + key.size()) - at - key.size());
    };
    EXPECT_NE(volumeAt(1), "0");
    EXPECT_EQ(volumeAt(59), volumeAt(1));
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
        FILE* pipe = qx::test::openToolOutput((std::string("env -u LANG -u LANGUAGE ") + setting[0] + " " + program + " com.zent.core.utilities.Loc.LG").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[64] = {};
        size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        EXPECT_EQ(qx::test::closeToolOutput(pipe), 0);
        EXPECT_EQ(std::string(buffer, n), std::string(setting[1]) + "\n");
    }
}

} // namespace
} // namespace lab::test
