#pragma once
// Reference figures from another runtime: runs a command that prints the
// nanoseconds its loop took and reports that time, divided by 'perItems',
// as the benchmark's manual time (or hands the nanoseconds back).
// reportReferenceRun answers the last run's nanoseconds per item, 0 when
// the program is absent or failed (the benchmark is then skipped).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qorex::bench {

inline bool isInstalled(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The nanoseconds the command printed, or 0 when it failed.
inline double referenceNanos(const std::string& command)
{
    double nanos = 0;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        if (std::fscanf(pipe, "%lf", &nanos) != 1)
            nanos = 0;
        pclose(pipe);
    }
    return nanos > 0 ? nanos : 0;
}

inline double reportReferenceRun(benchmark::State& state, const char* program, const std::string& command,
                                 double perItems = 1)
{
    if (!isInstalled(program)) {
        state.SkipWithError((std::string(program) + " is not installed").c_str());
        return 0;
    }
    double perItem = 0;
    for (auto _ : state) {
        double nanos = referenceNanos(command);
        if (nanos <= 0) {
            state.SkipWithError((std::string(program) + " failed").c_str());
            return 0;
        }
        perItem = nanos / perItems;
        state.SetIterationTime(perItem * 1e-9);
    }
    return perItem;
}

} // namespace qorex::bench
