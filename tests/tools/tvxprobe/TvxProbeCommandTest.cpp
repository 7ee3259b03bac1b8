// The tvxprobe command: what it prints on which stream, and its exit status.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the command with 'arguments' (shell words) and reads both streams.
CommandRun probe(const char* tvxprobe, const std::string& arguments)
{
    // One file per process: ctest runs the tests of this file side by side.
    std::string errFile = ::testing::TempDir() + "tvxprobe-" + std::to_string(getpid()) + ".err";
    std::string command = std::string(tvxprobe) + " " + arguments + " 2>" + errFile;
    CommandRun run {-1, {}, {}};
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    int status = qx::test::closeToolOutput(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* err = std::fopen(errFile.c_str(), "r")) {
        while (size_t n = std::fread(buffer, 1, sizeof buffer, err))
            run.err.append(buffer, n);
        std::fclose(err);
    }
    std::remove(errFile.c_str());
    return run;
}

// One run of the command: its arguments and what it answers; a null 'out'
// or 'err' leaves that stream unchecked. A usage error's 'err' is its
// reason, which "; see 'tvxprobe --help'" ends.
struct ProbeCase {
    const char* arguments;
    int status;
    const char* out;
    const char* err = nullptr;
    bool usageError = false;
};

void expectRuns(std::initializer_list<ProbeCase> cases)
{
    const char* tvxprobe = std::getenv("TVXPROBE");
    ASSERT_NE(tvxprobe, nullptr);
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = probe(tvxprobe, c.arguments);
        EXPECT_EQ(run.status, c.status);
        if (c.out) {
            EXPECT_EQ(run.out, c.out);
        }
        if (c.err) {
            EXPECT_EQ(run.err, c.usageError ? std::string(c.err) + "; see 'tvxprobe --help'\n" : std::string(c.err));
        }
    }
}

TEST(TvxProbeCommand, HelpPrintsTheUsageOnStandardOutput)
{
    expectRuns({ { "--help", 0, nullptr, "" }, { "-h", 0, nullptr, "" } });
    const char* tvxprobe = std::getenv("TVXPROBE");
    ASSERT_NE(tvxprobe, nullptr);
    const std::string usage = probe(tvxprobe, "--help").out;
    EXPECT_TRUE(usage.starts_with("usage: tvxprobe ")) << usage;
    EXPECT_NE(usage.find("--content-version N"), std::string::npos) << usage;
    EXPECT_NE(usage.find("--timeout SECONDS"), std::string::npos) << usage;
}

TEST(TvxProbeCommand, PrintsResultsErrorsAndParseFaultsWithTheirStatus)
{
    expectRuns({
        {"'new Date(0).getTime()'", 0, "0\n", ""},
        {"'String.fromCharCode(104, 105)'", 0, "hi\n", ""},
        {"'new Array(3.5)'", 1, "RangeError #1005\n", ""},
        {"--debugger 'new Array(3.5)'", 1, "RangeError #1005: Array index is not a positive integer (3.5).\n", ""},
        {"'new Array(3.5)' --debugger", 1, "RangeError #1005: Array index is not a positive integer (3.5).\n", ""},
        {"'Math.max(1,'", 2, "", "tvxprobe: column 12: expected a value\n"},
        {"", 2, "", "tvxprobe: no arguments", true},
        {"--verbose 'Math.PI'", 2, "", "tvxprobe: give one expression (quote it)", true},
        {"--verbose=interp 'Math.PI' 'Math.E'", 2, "", "tvxprobe: give one expression (quote it)", true},
        {"--timeout 0 'Math.PI'", 2, "", "tvxprobe: --timeout: '0' is not a number from 0.001 to 86400", true},
        {"--bogus 'Math.PI'", 2, "", "tvxprobe: unknown option '--bogus'", true},
    });
}

TEST(TvxProbeCommand, PlayerProbesRunOnAPlayerCoreWithBothBlocks)
{
    expectRuns({
        {"--player --constant 0 22 188 237 554", 0, "\"\"\n\"enterFrame\"\n\"zolvo\"\n\"<\"\n\"ISOBMFF\"\n", ""},
        {"--player --constant 555", 2, "", "tvxprobe: no constant string 555\n"},
        {"--constant 1", 2, "", "tvxprobe: --constant needs --player", true},
        {"--player --content-version 100 'Math.PI'", 2, "", "tvxprobe: --content-version: '100' is not a whole number from 1 to 99", true},
        {"--player 'zolvo.xml.XMLNodeType.CDATA_NODE'", 0, "4\n", ""},
        {"--player 'new zolvo.errors.StackOverflowError(\"deep\", 1023).toString()'", 0, "Error: deep\n", ""},
        {"--player 'new zolvo.xml.XMLParser().startParse(null, true)'", 1, "TypeError #2007\n", ""},
        {"--player --debugger 'new zolvo.xml.XMLParser().startParse(null, true)'", 1,
         "TypeError #2007: Parameter source must be non-null.\n", ""},
        {"--player --debugger 'Error.getErrorMessage(2000)'", 0, "Error #2000: No active security context.\n", ""},
        {"--player 'Error.getErrorMessage(2000)'", 0, "Error #2000\n", ""},
        // The player's table is searched first: its 2108 is a missing scene.
        {"--player --debugger 'new zolvo.display.MovieClip().gotoAndStop(1,\"B\")'", 1,
         "ArgumentError #2108: Scene B was not found.\n", ""},
        // trace writes its line to the console (standard error).
        {"--player 'trace(1, \"a\", null)'", 0, "undefined\n", "1 a null\n"},
        {"--player 'trace()'", 0, "undefined\n", "\n"},
        {"--player --debugger 'Error.getErrorMessage(9999)'", 0, "Error #9999\n", ""},
        // The builtin library is there too.
        {"--player 'Math.max(1, 2)'", 0, "2\n", ""},
        {"'zolvo.xml.XMLNodeType'", 1, "ReferenceError #1065\n", ""},
    });
}

// The SQL classes' errors with the debugger: the engine's result ids carry
// their templates; the checks of the connection and the statement (3101-3114,
// 3139-3141) have none and read as the id alone, as an id without a row does.
TEST(TvxProbeCommand, SqlErrorsReadTheirTemplateOrTheIdAlone)
{
    expectRuns({
        {"--player --debugger 'new zolvo.data.SQLConnection().begin()'", 1, "IllegalOperationError #3104\n", ""},
        {"--player 'new zolvo.data.SQLConnection().begin()'", 1, "IllegalOperationError #3104\n", ""},
        {"--player --debugger 'new zolvo.data.SQLStatement().execute()'", 1, "IllegalOperationError #3108\n", ""},
        {"--player --debugger 'new zolvo.data.SQLConnection().open(null, \"create\", false, 1020)'", 1,
         "ArgumentError #3139\n", ""},
        {"--player --debugger 'Error.getErrorMessage(3101)'", 0, "Error #3101\n", ""},
        {"--player --debugger 'Error.getErrorMessage(3141)'", 0, "Error #3141\n", ""},
        {"--player --debugger 'Error.getErrorMessage(3115)'", 0, "Error #3115: SQL Error.\n", ""},
        {"--player --debugger 'Error.getErrorMessage(3125)'", 0, "Error #3125: Unable to open the database file.\n", ""},
        {"--player --debugger 'Error.getErrorMessage(3138)'", 0, "Error #3138: File opened is not a database file.\n", ""},
        {"--player 'Error.getErrorMessage(3115)'", 0, "Error #3115\n", ""},
    });
}

// The zolvo.filters classes: constructor defaults and assignments through the
// setters with their clamps, clone, and the constant classes.
TEST(TvxProbeCommand, FilterClassesOfThePlayerLibrary)
{
    const char* tvxprobe = std::getenv("TVXPROBE");
    ASSERT_NE(tvxprobe, nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"new zolvo.filters.GlowFilter().color", "16711680"},
        {"new zolvo.filters.GlowFilter().alpha", "1"},
        {"new zolvo.filters.GlowFilter().blurX", "6"},
        {"new zolvo.filters.GlowFilter().blurY", "6"},
        {"new zolvo.filters.GlowFilter().strength", "2"},
        {"new zolvo.filters.GlowFilter().quality", "1"},
        {"new zolvo.filters.GlowFilter().inner", "false"},
        {"new zolvo.filters.GlowFilter().knockout", "false"},
        {"new zolvo.filters.DropShadowFilter().distance", "4"},
        {"new zolvo.filters.DropShadowFilter().angle", "45"},
        {"new zolvo.filters.DropShadowFilter().hideObject", "false"},
        {"new zolvo.filters.BevelFilter().highlightColor", "16777215"},
        {"new zolvo.filters.BevelFilter().shadowAlpha", "1"},
        {"new zolvo.filters.BevelFilter().type", "inner"},
        {"new zolvo.filters.BlurFilter().blurY", "4"},
        {"new zolvo.filters.GradientGlowFilter().colors.length", "0"},
        {"new zolvo.filters.GradientBevelFilter().type", "inner"},
        {"new zolvo.filters.ConvolutionFilter().matrix.length", "0"},
        {"new zolvo.filters.ConvolutionFilter().preserveAlpha", "true"},
        {"new zolvo.filters.ColorMatrixFilter().matrix.join()", "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0"},
        {"new zolvo.filters.ColorMatrixFilter(null).matrix.join()", "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0"},
        // The setters' clamps and conversions, reached through the constructors.
        {"new zolvo.filters.BlurFilter(300, -3, 99).blurX", "255"},
        {"new zolvo.filters.BlurFilter(300, -3, 99).blurY", "0"},
        {"new zolvo.filters.BlurFilter(300, -3, 99).quality", "15"},
        {"new zolvo.filters.GlowFilter(0x123456, 0.5, 6, 6, 300).strength", "255"},
        {"new zolvo.filters.GlowFilter(0x123456, 0.5).alpha", "0.4980392156862745"},
        {"new zolvo.filters.GlowFilter(0xff123456).color", "1193046"},
        {"new zolvo.filters.DropShadowFilter(4, 405).angle", "45"},
        {"new zolvo.filters.DropShadowFilter(4, -90).angle", "-90"},
        {"new zolvo.filters.BevelFilter(4, 45, 0, 1, 0, 1, 4, 4, 1, 1, \"Outer\").type", "full"},
        {"new zolvo.filters.ConvolutionFilter(20, 2).matrixX", "15"},
        {"new zolvo.filters.ConvolutionFilter(2, 2, [1, 2, 3]).matrix.join()", "1,2,3,0"},
        {"new zolvo.filters.ConvolutionFilter(3, 3, [1, 2, 3, 4, 5, 6, 7, 8, 0.1, 10]).matrix.join()",
            "1,2,3,4,5,6,7,8,0.10000000149011612"},
        {"new zolvo.filters.GradientGlowFilter(4, 45, [1, 2, 3], [0.5], [10, 20]).colors.join()", "1,2"},
        {"new zolvo.filters.GradientGlowFilter(4, 45, [1, 2, 3], [0.5]).alphas.join()", "0.4980392156862745,1,1"},
        {"new zolvo.filters.BevelFilter(1, 2, 255, 0.5, 0, 1, 4, 4, 1, 1, null)", "ArgumentError #2007"},
        // clone: a new instance built from the getters.
        {"new zolvo.filters.DropShadowFilter(5, 30, 0x112233, 0.25, 7, 8, 3, 2, true, true, true).clone().hideObject",
         "true"},
        {"new zolvo.filters.DropShadowFilter(5, 30, 0x112233, 0.25, 7, 8, 3, 2, true).clone().strength", "3"},
        {"new zolvo.filters.DropShadowFilter(5, 30, 0x112233).clone().color", "1122867"},
        {"new zolvo.filters.BevelFilter(4, 45, 255, 1, 0, 1, 4, 4, 1, 1, \"outer\").clone().type", "outer"},
        {"new zolvo.filters.GradientBevelFilter(4, 45, [255, 65280], [1, 1], [0, 255]).clone().ratios.join()", "0,255"},
        {"new zolvo.filters.ConvolutionFilter(3, 1, [1, 2, 3], 5).clone().matrix.join()", "1,2,3"},
        {"new zolvo.filters.ConvolutionFilter(3, 1, [1, 2, 3], 5).clone().divisor", "5"},
        {"new zolvo.filters.ColorMatrixFilter([2]).clone().matrix.join()", "2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        {"new zolvo.filters.BlurFilter(9).clone().toString()", "[object BlurFilter]"},
        {"new zolvo.filters.BitmapFilter().clone()", "null"},
        {"zolvo.filters.BitmapFilterQuality.HIGH", "3"},
        {"zolvo.filters.BitmapFilterType.FULL", "full"},
        {"zolvo.filters.DisplacementMapFilterMode.COLOR", "color"},
        {"new zolvo.filters.DisplacementMapFilter().mapBitmap", "null"},
        {"new zolvo.filters.DisplacementMapFilter().mapPoint", "(x=0, y=0)"},
        {"new zolvo.filters.DisplacementMapFilter().mode", "wrap"},
        {"new zolvo.filters.DisplacementMapFilter().alpha", "0"},
        {"new zolvo.filters.DisplacementMapFilter(null, null, 1, 2, 70000).scaleX", "65535"},
        {"new zolvo.filters.DisplacementMapFilter(null, null, 1, 2, 3, 4, \"INVERT\")", "ArgumentError #2008"},
        {"new zolvo.filters.DisplacementMapFilter(new zolvo.display.BitmapData(3, 2), new zolvo.geom.Point(1.5, 2))"
         ".clone().mapBitmap.width", "3"},
        {"new zolvo.filters.DisplacementMapFilter(null, new zolvo.geom.Point(1.5, 2), 4, 8, 1, 2, \"ignore\")"
         ".clone().mapPoint", "(x=1, y=2)"},
        {"new zolvo.filters.DisplacementMapFilter(null, null, 4, 8, 1, 2, \"ignore\").clone().mode", "ignore"},
        {"new zolvo.filters.ShaderFilter().shader", "null"},
        {"new zolvo.filters.ShaderFilter().bottomExtension", "0"},
        {"new zolvo.filters.ShaderFilter().clone()", "null"},
        {"new zolvo.filters.ShaderFilter(1)", "TypeError #1034"},
    };
    for (const auto& [expression, printed] : cases) {
        SCOPED_TRACE(expression);
        CommandRun run = probe(tvxprobe, std::string("--player '") + expression + "'");
        EXPECT_EQ(run.out, std::string(printed) + "\n");
        EXPECT_EQ(run.status, std::string(printed).find(" #") == std::string::npos ? 0 : 1);
        EXPECT_EQ(run.err, "");
    }
}

} // namespace

// The timeline display classes on a core without a timeline: the version
// constants, the classes only timelines make, and what a clip and a button
// made by script code answer.
TEST(TvxProbeCommand, TimelineDisplayClassesOfThePlayerLibrary)
{
    expectRuns({
        {"--player 'zolvo.display.QVXVersion.ZOLVO10'", 0, "10\n"},
        {"--player 'zolvo.display.QVXVersion.ZOLVO12'", 0, "12\n"},
        {"--player 'zolvo.display.TavolaVersion.TAVOLA3'", 0, "3\n"},
        {"--player --debugger 'new zolvo.display.MorphShape()'", 1, "ArgumentError #2012: zolvo.display::MorphShape$ class cannot be instantiated.\n"},
        {"--player --debugger 'new zolvo.text.StaticText()'", 1, "ArgumentError #2012: zolvo.text::StaticText$ class cannot be instantiated.\n"},
        {"--player --debugger 'new zolvo.display.MovieClip().addFrameScript(1)'", 1,
         "ArgumentError #2001: Too few arguments were specified; got 1, 2 expected.\n"},
        {"--player 'new zolvo.display.MovieClip().currentFrame'", 0, "1\n"},
        {"--player 'new zolvo.display.MovieClip().currentLabels.length'", 0, "0\n"},
        {"--player 'new zolvo.display.MovieClip().isPlaying'", 0, "false\n"},
        {"--player 'new zolvo.display.Scene(\"s\", [], 4).numFrames'", 0, "4\n"},
        {"--player 'new zolvo.display.FrameLabel(\"x\", 3).frame'", 0, "3\n"},
        // The empty default button has no states.
        {"--player 'new zolvo.display.SimpleButton().upState'", 0, "null\n"},
        {"--player 'new zolvo.display.SimpleButton().enabled'", 0, "true\n"},
        {"--player 'new zolvo.display.SimpleButton().trackAsMenu'", 0, "false\n"},
        {"--player 'new zolvo.display.SimpleButton(new zolvo.display.Shape()).upState'", 0, "[object Shape]\n"},
    });
}
