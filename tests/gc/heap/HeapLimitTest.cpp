// Runs the heap-limit probe in a child process with a given environment.

#include <gtest/gtest.h>

#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ProbeResult {
    int exitStatus = -1;
    std::string output;   // standard output
    std::string errors;   // standard error
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(fd);
    return text;
}

ProbeResult runProbe(const char* limit)
{
    std::string variable = std::string("KKGC_HEAP_LIMIT=") + limit;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "KKGC_HEAP_", 10) != 0)
            env.push_back(*e);
    }
    env.push_back(variable.data());
    env.push_back(nullptr);
    int outFds[2];
    int errFds[2];
    EXPECT_EQ(pipe(outFds), 0);
    EXPECT_EQ(pipe(errFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outFds[0]);
    posix_spawn_file_actions_addclose(&actions, errFds[0]);
    char path[] = HEAP_LIMIT_PROBE;
    char* argv[] = { path, nullptr };
    pid_t pid;
    ProbeResult result;
    EXPECT_EQ(posix_spawn(&pid, path, &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(outFds[1]);
    close(errFds[1]);
    // The probe writes a line or two: neither pipe fills while the other is read.
    result.output = readAll(outFds[0]);
    result.errors = readAll(errFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    for (const char* bad : { "abc", "0", "", "10pages" }) {
        ProbeResult result = runProbe(bad);
        EXPECT_EQ(result.exitStatus, 0) << '"' << bad << '"';
        EXPECT_EQ(result.output, "no abort\n") << '"' << bad << '"';
        EXPECT_EQ(result.errors, "") << '"' << bad << '"';
    }
}

} // namespace
