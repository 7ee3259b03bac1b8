// The tvxprobe command: what it prints on which stream, and its exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* err = std::fopen(errFile.c_str(), "r")) {
        while (size_t n = std::fread(buffer, 1, sizeof buffer, err))
            run.err.append(buffer, n);
        std::fclose(err);
    }
    std::remove(errFile.c_str());
    return run;
}

constexpr const char* kUsage =
    "usage: tvxprobe [--player] [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION\n"
    "       tvxprobe --player --constant INDEX...\n";

TEST(TvxProbeCommand, PrintsResultsErrorsAndParseFaultsWithTheirStatus)
{
    const char* tvxprobe = std::getenv("TVXPROBE");
    ASSERT_NE(tvxprobe, nullptr);
    struct Case {
        const char* arguments;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"'new Date(0).getTime()'", 0, "0\n", ""},
        {"'String.fromCharCode(104, 105)'", 0, "hi\n", ""},
        {"'new Array(3.5)'", 1, "RangeError #1005\n", ""},
        {"--debugger 'new Array(3.5)'", 1, "RangeError #1005: Array index is not a positive integer (3.5).\n", ""},
        {"'new Array(3.5)' --debugger", 1, "RangeError #1005: Array index is not a positive integer (3.5).\n", ""},
        {"'Math.max(1,'", 2, "", "tvxprobe: column 12: expected a value\n"},
        {"", 64, "", kUsage},
        {"--verbose 'Math.PI'", 64, "", kUsage},
        {"'Math.PI' 'Math.E'", 64, "", kUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = probe(tvxprobe, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(TvxProbeCommand, PlayerProbesRunOnAPlayerCoreWithBothBlocks)
{
    const char* tvxprobe = std::getenv("TVXPROBE");
    ASSERT_NE(tvxprobe, nullptr);
    struct Case {
        const char* arguments;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"--player --constant 0 22 188 237 554", 0, "\"\"\n\"enterFrame\"\n\"zolvo\"\n\"<\"\n\"ISOBMFF\"\n", ""},
        {"--player --constant 555", 2, "", "tvxprobe: no constant string 555\n"},
        {"--constant 1", 64, "", kUsage},
        {"--player 'zolvo.xml.XMLNodeType.CDATA_NODE'", 0, "4\n", ""},
        {"--player 'new zolvo.errors.StackOverflowError(\"deep\", 1023).toString()'", 0, "Error: deep\n", ""},
        {"--player 'new zolvo.xml.XMLParser().startParse(null, true)'", 1, "TypeError #2007\n", ""},
        {"--player --debugger 'new zolvo.xml.XMLParser().startParse(null, true)'", 1,
         "TypeError #2007: Parameter source must be non-null.\n", ""},
        {"--player --debugger 'Error.getErrorMessage(2000)'", 0, "Error #2000: No active security context.\n", ""},
        {"--player 'Error.getErrorMessage(2000)'", 0, "Error #2000\n", ""},
        {"--player --debugger 'Error.getErrorMessage(9999)'", 0, "Error #9999\n", ""},
        // The builtin library is there too.
        {"--player 'Math.max(1, 2)'", 0, "2\n", ""},
        {"'zolvo.xml.XMLNodeType'", 1, "ReferenceError #1065\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = probe(tvxprobe, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

} // namespace
