// Runs the heap-limit probe in a child process with a given environment.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

// Each test passes one limit value to runProbe, which starts the probe through a shell and gathers
// its exit status, standard output and standard error into a ProbeResult. The tests then compare
// all three, so an abort and a normal finish cannot be confused.
extern char** environ;

namespace {

struct ProbeResult {
    // Stays -1 on a timeout or death by signal, which matches neither expected status.
    int exitStatus = -1;
    std::string output;   // standard output
    std::string errors;   // standard error
};

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ProbeResult runProbe(const char* limit)
{
    // The probe starts without the test's own KKGC_HEAP_ settings.
    std::vector<std::string> environment { std::string("KKGC_HEAP_LIMIT=") + limit };
    for (char** e = environ; *e; ++e) {
        // The 16 characters include the '=', so a longer name such as KKGC_HEAP_LIMITS is still
        // blanked.
        if (strncmp(*e, "KKGC_HEAP_", 10) == 0 && strncmp(*e, "KKGC_HEAP_LIMIT=", 16) != 0)
            environment.push_back(std::string(*e, strchr(*e, '=')) + "=");
    }
    const std::string errors = testing::TempDir() + "probe-errors";
    // The shell takes the probe's path as $0 and the error file as $1. The redirection truncates
    // the file, so no earlier run's text remains, and exec makes the exit status the probe's own.
    qx::test::ChildProcess probe({ .argv = { "/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", HEAP_LIMIT_PROBE, errors },
        .environment = environment,
        .output = qx::test::ChildOutput::Capture });
    ProbeResult result;
    if (!probe.waitForExit(std::chrono::seconds(60))) {
        ADD_FAILURE() << probe.failure();
        return result;
    }
    result.output = probe.output();
    result.errors = readFile(errors);
    result.exitStatus = WIFEXITED(probe.status()) ? WEXITSTATUS(probe.status()) : -1;
    return result;
}

TEST(HeapLimit, PassingTheLimitPrintsOutOfMemoryAndExitsWith128)
{
    ProbeResult result = runProbe("1000");
    EXPECT_EQ(result.exitStatus, 128);
    EXPECT_EQ(result.errors, "error: out of memory\n");
    EXPECT_EQ(result.output, "");
}

TEST(HeapLimit, BadLimitValuesAreIgnored)
{
    // "10pages" must be rejected whole: a limit of 10 would stop the probe long before its 5000
    // pages.
    for (const char* bad : { "abc", "0", "", "10pages" }) {
        ProbeResult result = runProbe(bad);
        EXPECT_EQ(result.exitStatus, 0) << '"' << bad << '"';
        EXPECT_EQ(result.output, "no abort\n") << '"' << bad << '"';
        EXPECT_EQ(result.errors, "") << '"' << bad << '"';
    }
}

} // namespace
