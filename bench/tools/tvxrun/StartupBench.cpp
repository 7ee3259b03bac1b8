// Start-up of a one-shot run: the processor time of a whole tvxrun process
// on an empty program (loading, the builtin library, the run, the exit),
// against lua5.4 -e "", node --jitless -e 0 and a bare C++ program (linked
// with the shared C++ library; tvxrun is linked statically) started the same
// way. Each side is a child process whose user and system time come from
// wait4; the pairs alternate, and the figures are the median and range of
// the ratios (below 1: tvxrun starts faster) with each side's median. With
// valgrind installed, the instructions of one run on each side (callgrind's
// count, which the machine's load does not move) are printed too.

#include "bench/vm/core/PairedRatio.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace qorex {
namespace {

constexpr int kPairs = 15;

// The processor nanoseconds of one run of 'argv' (output discarded), 0 when
// it could not start or did not exit with status 0.
double processNanos(std::vector<const char*> argv)
{
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return 0;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0;
    auto nanos = [](const timeval& t) { return double(t.tv_sec) * 1e9 + double(t.tv_usec) * 1e3; };
    return nanos(usage.ru_utime) + nanos(usage.ru_stime);
}

// The instructions callgrind counts in one run of 'command' (a shell
// command line), 0 when valgrind is absent or printed no count.
double processInstructions(const std::string& command)
{
    if (!bench::isInstalled("valgrind"))
        return 0;
    std::string line = "valgrind --tool=callgrind --callgrind-out-file=/dev/null " + command + " 2>&1 >/dev/null";
    FILE* out = popen(line.c_str(), "r");
    if (!out)
        return 0;
    double count = 0;
    char text[512];
    while (std::fgets(text, sizeof text, out)) {
        if (const char* at = std::strstr(text, "Collected : "))
            count = std::strtod(at + std::strlen("Collected : "), nullptr);
    }
    pclose(out);
    return count;
}

void reportInstructions(benchmark::State& state)
{
    double ours = processInstructions(std::string(QX_TVXRUN) + " " + QX_EMPTY_PROGRAM);
    if (ours <= 0)
        return;
    state.counters["instructions"] = ours;
    std::printf("%-28s %.3f M instructions\n", "startup", ours * 1e-6);
    if (bench::isInstalled("lua5.4")) {
        double lua = processInstructions("lua5.4 -e \"\"");
        if (lua > 0) {
            state.counters["instructions_lua54"] = lua;
            std::printf("%-28s %.3f M instructions (%.2fx)\n", "lua5.4 -e \"\"", lua * 1e-6, ours / lua);
        }
    }
    std::fflush(stdout);
}

double tvxrunNanos() { return processNanos({QX_TVXRUN, QX_EMPTY_PROGRAM}); }

void emptyProgram(benchmark::State& state)
{
    for (auto _ : state) {
        double nanos = tvxrunNanos();
        if (nanos <= 0) {
            state.SkipWithError("tvxrun failed on the empty program");
            return;
        }
        state.SetIterationTime(nanos * 1e-9);
    }
    reportInstructions(state);
    bench::reportPairs(state, "startup", "bare_cxx",
                       bench::alternatePairs(kPairs, tvxrunNanos, [] { return processNanos({QX_BARE_PROGRAM}); }));
    if (bench::isInstalled("lua5.4"))
        bench::reportPairs(state, "startup", "lua54",
                           bench::alternatePairs(kPairs, tvxrunNanos, [] { return processNanos({"lua5.4", "-e", ""}); }));
    if (bench::isInstalled("node"))
        bench::reportPairs(state, "startup", "node_jitless", bench::alternatePairs(kPairs, tvxrunNanos, [] {
                               return processNanos({"node", "--jitless", "-e", "0"});
                           }));
}

BENCHMARK(emptyProgram)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qorex
