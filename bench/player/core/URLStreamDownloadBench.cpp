// A 100 MB download from nginx on a loopback port through a URL stream's
// provider, as a script URLStream or URLLoader receives it: the player's
// loader thread (libcurl's multi handle) posts every response, block and
// end as a message, and the main thread serves the player's messages,
// which hand each block to the stream's callback, until the load ends.
// Beside it the anchor: the curl program writing the same download to
// /dev/null. The ratio of the two is the figure to watch.

#include "bench/platform/urlloading/BigDownload.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sched.h>
#include <string>

namespace {

using namespace coreplayer;
using qnet::bench::bigDownload;
using qnet::bench::kBigDownloadBytes;

// What a stream that only counts its bytes hears.
class CountingCallback final : public URLStreamProvider::Callback {
public:
    void setResponseHeaders(const HttpHeaders&, int32_t status) override { this->status = status; }
    void onOpen(int64_t) override { }
    void onData(const uint8_t*, size_t length) override { received += length; }
    void onComplete() override { ended = completed = true; }
    void onError() override { ended = true; }

    int32_t status = 0;
    uint64_t received = 0;
    bool ended = false;
    bool completed = false;
};

void DownloadThroughAURLStream(benchmark::State& state)
{
    const std::string url = bigDownload().url();
    if (url.empty()) {
        state.SkipWithError("nginx is not available");
        return;
    }
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->rootMovie().version = 10;
    auto loader = std::make_unique<StreamLoader>(*player, platform::UrlLoaderSettings {});
    for (auto _ : state) {
        CountingCallback heard;
        auto provider = std::make_unique<CurlURLStreamProvider>(*player, heard, *loader);
        URLStreamRequest request;
        request.url.set(url);
        provider->setRequest(std::move(request));
        provider->start();
        // A frame loop's message service, yielding between rounds.
        for (long round = 0; !heard.ended && round < 100000000; ++round) {
            player->serviceAsyncMessages(1000);
            ::sched_yield();
        }
        if (!heard.completed || heard.status != 200 || heard.received != kBigDownloadBytes) {
            state.SkipWithError("the download did not complete whole");
            break;
        }
    }
    loader.reset();
    delete player;
    state.SetBytesProcessed(int64_t(state.iterations() * kBigDownloadBytes));
}
BENCHMARK(DownloadThroughAURLStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void CurlToDevNullAnchor(benchmark::State& state) { qnet::bench::curlToDevNull(state); }
BENCHMARK(CurlToDevNullAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
