// A 100 MB download from nginx on a loopback port through a URL stream:
// the player's loader thread (libcurl's multi handle) posts every
// response, block and end as a message, and the main thread serves the
// player's messages, which hand each block to the stream, until the load
// ends. Two streams: a callback that only counts the bytes (the provider
// alone), and a script URLStream as movie code uses it (load, the queue's
// start, "complete", then bytesAvailable), whose buffer takes every block,
// into the blocks an earlier download freed or into fresh memory.
// Beside them the anchor: the curl program writing the same download to
// /dev/null. Each prints cpu_ms, the process's CPU time (every thread) an
// iteration, beside the anchor's curl_cpu_ms; ScriptURLStreamAgainstCurl
// alternates script downloads with curl runs and prints the ratio of their
// processor times, the figure to watch.

#include "bench/platform/urlloading/BigDownload.h"
#include "bench/vm/core/PairedRatio.h"
#include "net/bytestreams/LargeBlockPool.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/storage/files/script/FileStreamRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace coreplayer;
using qorex::Atom;
using qnet::bench::kBigDownloadBytes;

// Between rounds of the message service: a frame loop waits for the next
// frame rather than spinning, so the main thread's CPU time is what the
// blocks cost. A short sleep while nothing is queued stands in for it.
void awaitMessages(CorePlayer& player)
{
    if (player.queuedAsyncMessages() == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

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
    const std::string url = qnet::bench::servedURL(state);
    if (url.empty())
        return;
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->rootMovie().version = 10;
    auto loader = std::make_unique<StreamLoader>(*player, platform::UrlLoaderSettings {});
    const double cpuBefore = qnet::bench::processCpuMs();
    for (auto _ : state) {
        CountingCallback heard;
        auto provider = std::make_unique<CurlURLStreamProvider>(player->requests().streamHost(), heard, *loader);
        URLStreamRequest request;
        request.url.set(url);
        provider->setRequest(std::move(request));
        provider->start();
        // A frame loop's message service.
        for (long round = 0; !heard.ended && round < 100000000; ++round) {
            player->serviceAsyncMessages(1000);
            awaitMessages(*player);
        }
        if (!heard.completed || heard.status != 200 || heard.received != kBigDownloadBytes) {
            state.SkipWithError("the download did not complete whole");
            break;
        }
    }
    state.counters["cpu_ms"] = (qnet::bench::processCpuMs() - cpuBefore) / double(state.iterations());
    loader.reset();
    delete player;
    state.SetBytesProcessed(int64_t(state.iterations() * kBigDownloadBytes));
}
BENCHMARK(DownloadThroughAURLStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// One download through a script URLStream: the process's processor time
// it took in milliseconds, or a negative figure when it did not complete
// whole. Runs inside the program's entry.
double scriptDownloadCpuMs(test::StreamRun& run, const std::string& url)
{
    const double cpuBefore = qnet::bench::processCpuMs();
    run.clearLog();
    Atom stream = run.bound.call("makeURLStream");
    for (const char* type : {"complete", "ioError"})
        run.bound.call("listen", {stream, run.text(type)});
    run.call(stream, "load", {run.bound.call("request", {run.text(url)})});
    // The frame step's queue drain starts the load; then its messages.
    for (long round = 0; run.events().empty() && round < 100000000; ++round) {
        run.bound.player()->requests().drainLoaderStreams(false);
        run.bound.player()->serviceAsyncMessages(1000);
        awaitMessages(*run.bound.player());
    }
    const bool whole = run.events() == std::vector<std::string> {"complete"}
                       && run.numberOf(run.get(stream, "bytesAvailable")) == double(kBigDownloadBytes);
    run.call(stream, "close");
    return whole ? qnet::bench::processCpuMs() - cpuBefore : -1;
}

// Runs 'work(run, url)' inside the entry of a player with the stream
// program loaded; the benchmark is skipped when nginx or the program failed.
template<class Work> void withStreamProgram(benchmark::State& state, Work&& work)
{
    const std::string url = qnet::bench::servedURL(state);
    if (url.empty())
        return;
    test::StreamRun run;
    run.bound.enter([&] {
        if (!run.bound.load(test::kProgram, true)) {
            state.SkipWithError("the program did not load");
            return;
        }
        work(run, url);
    });
}

// A script URLStream's download; with 'keptBlocks' false every one grows
// into freshly mapped memory, as the first of a process does (the pool of
// freed blocks is emptied before it, outside the measured time).
void downloadThroughAScriptURLStream(benchmark::State& state, bool keptBlocks)
{
    withStreamProgram(state, [&](test::StreamRun& run, const std::string& url) {
        double total = 0;
        for (auto _ : state) {
            if (!keptBlocks)
                qnet::LargeBlockPool::drain();
            const double ms = scriptDownloadCpuMs(run, url);
            if (ms < 0) {
                state.SkipWithError("the download did not complete whole");
                break;
            }
            total += ms;
        }
        state.counters["cpu_ms"] = total / double(state.iterations());
        state.SetBytesProcessed(int64_t(state.iterations() * kBigDownloadBytes));
    });
}
void DownloadThroughAScriptURLStream(benchmark::State& state) { downloadThroughAScriptURLStream(state, true); }
BENCHMARK(DownloadThroughAScriptURLStream)->Unit(benchmark::kMillisecond)->UseRealTime();
void DownloadThroughAScriptURLStreamIntoFreshMemory(benchmark::State& state) { downloadThroughAScriptURLStream(state, false); }
BENCHMARK(DownloadThroughAScriptURLStreamIntoFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The figure to watch: a script URLStream's download against curl's,
// alternated in pairs (x_curl: the median ratio of their processor times).
void ScriptURLStreamAgainstCurl(benchmark::State& state)
{
    withStreamProgram(state, [&](test::StreamRun& run, const std::string& url) {
        // Each side in nanoseconds, 0 when it failed.
        auto side = [](double ms) { return ms > 0 ? ms * 1e6 : 0.0; };
        // The first download of a process pays for the heap, the file's
        // first read by the server and the memory its buffer grows into
        // (later ones reuse the blocks it freed): one run of each side is
        // not counted.
        scriptDownloadCpuMs(run, url);
        qnet::bench::curlCpuMs(url);
        for (auto _ : state) {
            qorex::bench::PairedFigures f = qorex::bench::alternatePairs(
                9, [&] { return side(scriptDownloadCpuMs(run, url)); }, [&] { return side(qnet::bench::curlCpuMs(url)); });
            if (f.pairs == 0) {
                state.SkipWithError("a download failed (curl absent?)");
                break;
            }
            qorex::bench::reportPairs(state, "100 MB through URLStream", "curl", f);
        }
    });
}
BENCHMARK(ScriptURLStreamAgainstCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void CurlToDevNullAnchor(benchmark::State& state) { qnet::bench::curlToDevNull(state); }
BENCHMARK(CurlToDevNullAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
