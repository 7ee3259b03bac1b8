// A 100 MB download from nginx on a loopback port through the loader
// (libcurl's multi handle on the loader thread, every block handed to the
// caller's thread), beside the anchor: the curl program writing the same
// download to /dev/null.

#include "bench/platform/urlloading/BigDownload.h"
#include "platform/urlloading/UrlLoader.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using qnet::bench::kBigDownloadBytes;

void DownloadThroughTheLoader(benchmark::State& state)
{
    const std::string url = qnet::bench::servedURL(state);
    if (url.empty())
        return;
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
        request.url = url;
        loader.start(request);
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return ended; });
        if (received != kBigDownloadBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBigDownloadBytes));
}
BENCHMARK(DownloadThroughTheLoader)->Unit(benchmark::kMillisecond)->UseRealTime();

void CurlToDevNullAnchor(benchmark::State& state) { qnet::bench::curlToDevNull(state); }
BENCHMARK(CurlToDevNullAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
