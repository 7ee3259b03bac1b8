#pragma once
// What the 100 MB download benchmarks share: nginx on a free loopback port
// serving one file of 100 MB, made once a process, and the anchor that
// writes the same download to /dev/null with the curl program.

#include "tests/net/urlloading/NginxServer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qnet::bench {

constexpr uint64_t kBigDownloadBytes = 100ull * 1024 * 1024;

struct BigDownload {
    BigDownload();
    ~BigDownload();
    // The file's URL; "" when nginx could not start.
    std::string url() const;

    std::string folder;
    std::unique_ptr<qnet::testing::NginxServer> server;
};

// The process's one served file.
BigDownload& bigDownload();
// Its URL, or "" with the benchmark skipped when nginx could not start.
std::string servedURL(benchmark::State& state);

// curl -s -o /dev/null of the file, once an iteration; its counter
// curl_cpu_ms is the program's user and system time an iteration.
void curlToDevNull(benchmark::State& state);
// The same for another served file of 'bytes' bytes.
void curlToDevNull(benchmark::State& state, const std::string& url, uint64_t bytes);
// One such run of curl: its user and system time in milliseconds, or a
// negative figure when curl is absent or failed.
double curlCpuMs(const std::string& url);

// The CPU time of this process's every thread so far, in milliseconds: the
// figure a download through the player sets beside curl_cpu_ms.
double processCpuMs();

} // namespace qnet::bench
