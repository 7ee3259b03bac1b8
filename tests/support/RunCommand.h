#pragma once
// Runs a program a test's environment names (ctest sets the variable to the
// built binary) with arguments, and gives back what it printed on standard
// output and standard error together, and its exit status (-1 when it did
// not exit normally or could not be started).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace qx::test {

struct CommandRun {
    int status = -1;
    std::string out;
};

inline CommandRun runCommand(const char* variable, const std::string& arguments)
{
    CommandRun run;
    const char* binary = std::getenv(variable);
    if (!binary) {
        ADD_FAILURE() << variable << " names no binary (run through ctest)";
        return run;
    }
    FILE* pipe = popen((std::string(binary) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace qx::test
