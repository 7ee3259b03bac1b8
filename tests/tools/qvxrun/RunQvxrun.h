#pragma once
// Runs the qvxrun binary that ctest names in QVXRUN with 'arguments';
// answers its exit status (-1 when it did not exit) and its standard output,
// with standard error when 'withErrors'.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace coreplayer::test {

inline int runQvxrun(const std::string& arguments, std::string& output, bool withErrors)
{
    const char* qvxrun = std::getenv("QVXRUN");
    if (!qvxrun) {
        ADD_FAILURE() << "QVXRUN names no binary (run through ctest)";
        return -1;
    }
    const std::string command = std::string(qvxrun) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    output.clear();
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = qx::test::closeToolOutput(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace coreplayer::test
