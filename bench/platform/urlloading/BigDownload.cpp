/*
 * Serves one large file from a local nginx and measures the CPU time curl needs to fetch it. The
 * first call of bigDownload() makes the folder, the server and the file, and later calls reuse
 * them until the process exits. A server without a port gives an empty URL, which servedURL and
 * curlToDevNull turn into a skipped benchmark. curlCpuMs subtracts two readings of the children's
 * total time, so another child waited for in between would be counted as curl's.
 */
#include "bench/platform/urlloading/BigDownload.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace qnet::bench {

BigDownload::BigDownload()
{
    std::string pattern = std::filesystem::temp_directory_path() / "bigdownload-XXXXXX";
    // mkdtemp replaces the XXXXXX inside pattern itself, so on success pattern holds the real
    // folder name.
    folder = mkdtemp(pattern.data()) ? pattern : "";
    server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx", "");
    if (server->port()) {
        std::ofstream file(server->root() / "big.bin", std::ios::binary);
        std::string block(1 << 20, 'q');
        // 104857600 / 1048576 gives 100 blocks; a size that is not a whole number of MiB would be
        // cut short by the division.
        for (uint64_t i = 0; i < kBigDownloadBytes / block.size(); ++i)
            file << block;
    }
}

BigDownload::~BigDownload()
{
    // The server is stopped before its folder is deleted. The error_code overload reports a failed
    // removal without throwing out of the destructor.
    server.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string BigDownload::url() const { return server->port() ? server->url("/big.bin") : std::string(); }

BigDownload& bigDownload()
{
    static BigDownload instance;
    return instance;
}

std::string servedURL(benchmark::State& state)
{
    std::string url = bigDownload().url();
    if (url.empty())
        state.SkipWithError("nginx is not available");
    return url;
}

namespace {

// User and system time of the children waited for so far (curl; nginx is
// waited for only when the server stops).
double childrenCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

void curlToDevNull(benchmark::State& state) { curlToDevNull(state, bigDownload().url(), kBigDownloadBytes); }

// The figure includes the shell that system() starts, since it is waited for as well.
double curlCpuMs(const std::string& url)
{
    if (url.empty() || access("/usr/bin/curl", X_OK) != 0)
        return -1;
    const std::string command = "/usr/bin/curl -s -o /dev/null '" + url + "'";
    const double before = childrenCpuMs();
    if (std::system(command.c_str()) != 0)
        return -1;
    return childrenCpuMs() - before;
}

void curlToDevNull(benchmark::State& state, const std::string& url, uint64_t bytes)
{
    if (url.empty() || access("/usr/bin/curl", X_OK) != 0) {
        state.SkipWithError("nginx or curl is not available");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double ms = curlCpuMs(url);
        if (ms < 0) {
            state.SkipWithError("curl failed");
            break;
        }
        total += ms;
    }
    state.counters["curl_cpu_ms"] = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace qnet::bench
