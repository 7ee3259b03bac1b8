#pragma once
// Runs a program a test's environment names (ctest sets the variable to the
// built binary) with arguments, and gives back what it printed on standard
// output and standard error together, and its exit status (-1 when it did
// not exit normally, could not be started or was stopped at the bound).

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qx::test {

struct CommandRun {
    int status = -1;
    std::string out;
};

inline CommandRun runCommand(const char* variable, const std::string& arguments, Milliseconds bound = kToolBound)
{
    CommandRun run;
    const char* binary = std::getenv(variable);
    if (!binary) {
        ADD_FAILURE() << variable << " names no binary (run through ctest)";
        return run;
    }
    const ToolRun tool = runShell(std::string(binary) + " " + arguments, bound);
    run.out = tool.output;
    run.status = tool.exitCode();
    return run;
}

} // namespace qx::test
