// A 100 MB download from nginx on a loopback port through the loader
// (libcurl's multi handle on the loader thread, every block handed to the
// caller's thread), beside the anchor: the curl program writing the same
// download to /dev/null.

#include "platform/urlloading/UrlLoader.h"
#include "tests/net/urlloading/NginxServer.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace {

constexpr uint64_t kBytes = 100ull * 1024 * 1024;

struct Served {
    Served()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "urlloaderbench-XXXXXX";
        folder = mkdtemp(pattern.data()) ? pattern : "";
        server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx", "");
        if (server->port()) {
            std::ofstream file(server->root() / "big.bin", std::ios::binary);
            std::string block(1 << 20, 'q');
            for (uint64_t i = 0; i < kBytes / block.size(); ++i)
                file << block;
        }
    }
    ~Served()
    {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::unique_ptr<qnet::testing::NginxServer> server;
};

Served& served()
{
    static Served instance;
    return instance;
}

void DownloadThroughTheLoader(benchmark::State& state)
{
    Served& s = served();
    if (!s.server->port()) {
        state.SkipWithError("nginx is not available");
        return;
    }
    for (auto _ : state) {
        std::mutex lock;
        std::condition_variable done;
        uint64_t received = 0;
        bool ended = false;
        platform::UrlLoader loader([&](uint64_t, platform::UrlLoadEvent event) {
            std::lock_guard<std::mutex> hold(lock);
            if (event.kind == platform::UrlLoadEvent::Kind::Data)
                received += event.data.size();
            if (event.kind == platform::UrlLoadEvent::Kind::Finish || event.kind == platform::UrlLoadEvent::Kind::Failure) {
                ended = true;
                done.notify_one();
            }
        });
        platform::UrlLoadRequest request;
        request.url = s.server->url("/big.bin");
        loader.start(request);
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return ended; });
        if (received != kBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
}
BENCHMARK(DownloadThroughTheLoader)->Unit(benchmark::kMillisecond)->UseRealTime();

void CurlToDevNullAnchor(benchmark::State& state)
{
    Served& s = served();
    if (!s.server->port() || access("/usr/bin/curl", X_OK) != 0) {
        state.SkipWithError("nginx or curl is not available");
        return;
    }
    std::string command = "/usr/bin/curl -s -o /dev/null '" + s.server->url("/big.bin") + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBytes));
}
BENCHMARK(CurlToDevNullAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
