// The tvxprobe command: what it prints on which stream, and its exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the command with 'arguments' (shell words) and reads both streams.
CommandRun probe(const char* tvxprobe, const std::string& arguments)
{
    std::string errFile = ::testing::TempDir() + "tvxprobe.err";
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
    return run;
}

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
        {"", 64, "", "usage: tvxprobe [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION\n"},
        {"--verbose 'Math.PI'", 64, "", "usage: tvxprobe [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION\n"},
        {"'Math.PI' 'Math.E'", 64, "", "usage: tvxprobe [--debugger] [--verbose=WORDS] [--timeout SECONDS] [--gc=greedy] EXPRESSION\n"},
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
