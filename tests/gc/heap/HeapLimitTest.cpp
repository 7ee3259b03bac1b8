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
    std::string output;
};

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
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char path[] = HEAP_LIMIT_PROBE;
    char* argv[] = { path, nullptr };
    pid_t pid;
    ProbeResult result;
    EXPECT_EQ(posix_spawn(&pid, path, &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(HeapLimit, PassingTheLimitPrintsOutOfMemoryAndExitsWith128)
{
    ProbeResult result = runProbe("1000");
    EXPECT_EQ(result.exitStatus, 128);
    EXPECT_EQ(result.output, "error: out of memory\n");
}

TEST(HeapLimit, BadLimitValuesAreIgnored)
{
    for (const char* bad : { "abc", "0", "", "10pages" }) {
        ProbeResult result = runProbe(bad);
        EXPECT_EQ(result.exitStatus, 0) << '"' << bad << '"';
        EXPECT_EQ(result.output, "no abort\n") << '"' << bad << '"';
    }
}

} // namespace
