// A 64 MiB KMX file (1024 video tags of 64 KiB) downloaded from nginx on a
// loopback port through the platform's loader, handed chunk by chunk to a
// progressive source on this thread, read by its worker into the ring and
// moved on into a counting stream until Play.Stop; beside the anchor: the
// curl program writing the same download to /dev/null.

#include "bench/platform/urlloading/BigDownload.h"
#include "media/stream/progressive/ProgressivePlaybackSource.h"
#include "media/stream/progressive/HeadlessStreamHost.h"
#include "media/stream/progressive/LoaderFeed.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace media::stream;

// The test file is written once into the web root of a local nginx, and both benchmarks download
// it from there. In the ring benchmark this thread alternates between pumping the loader and
// letting the source process its status, until the stream reports an end. The payload bytes that
// reached the stream are then checked against what was written, so a short download can't pass as
// a fast one.
constexpr uint32_t kTagBytes = 64 * 1024;
constexpr uint32_t kTags = 1024;

struct Served {
    Served()
    {
        // mkdtemp writes the real name over the X's in place, so the pattern has to be a writable
        // string and is the folder's name afterwards.
        std::string pattern = std::filesystem::temp_directory_path() / "progressive-XXXXXX";
        folder = mkdtemp(pattern.data()) ? pattern : "";
        server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx", "");
        if (!server->port())
            return;
        std::ofstream file(server->root() / "big.kmx", std::ios::binary);
        const char head[] = { 'K', 'M', 'X', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0 };
        file.write(head, sizeof head);
        std::string payload(kTagBytes, '\x5a');
        payload[0] = '\x12';
        for (uint32_t i = 0; i < kTags; ++i) {
            uint32_t time = i * 40;
            // Sizes and times are big-endian, but the time's top byte comes after its lower three:
            // tag 1023 is at 40920 ms, 0x9FD8, stored as 00 9F D8 and then 00.
            const char header[11] = { 9, char(kTagBytes >> 16), char(kTagBytes >> 8), char(kTagBytes), char(time >> 16),
                char(time >> 8), char(time), char(time >> 24), 0, 0, 0 };
            // Each tag is followed by its own length with the 11-byte header, here 65547.
            uint32_t previous = kTagBytes + 11;
            const char size[4] = { char(previous >> 24), char(previous >> 16), char(previous >> 8), char(previous) };
            file.write(header, 11);
            file.write(payload.data(), std::streamsize(payload.size()));
            file.write(size, 4);
        }
        // 13 + 1024 * (11 + 65536 + 4) = 67124237 bytes when everything is written.
        bytes = uint64_t(file.tellp());
    }
    ~Served()
    {
        // The server goes before the folder it serves from. The error code keeps remove_all from
        // throwing out of a destructor.
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // An empty string means that no server is running; the ring benchmark skips on it.
    std::string url() const { return server && server->port() ? server->url("/big.kmx") : std::string(); }

    std::string folder;
    std::unique_ptr<qnet::testing::NginxServer> server;
    uint64_t bytes = 0;
};

Served& served()
{
    static Served instance;
    return instance;
}

struct CountingStream final : HeadlessStreamHost {
    CountingStream()
        : HeadlessStreamHost(served().folder)
    {
    }
    void dispatchStatus(const std::string& code, const std::string&, const std::string&) override
    {
        // A missing stream ends the wait as well, and the byte check then reports it.
        if (code == "NetStream.Play.Stop" || code == "NetStream.Play.StreamNotFound")
            ended = true;
    }
    // Takes over the tag and frees it on return, so only the count stays.
    void receiveTag(std::unique_ptr<KmxTag> tag) override { bytes += tag->dataSize(); }
    void closeStream() override { ended = true; }

    uint64_t bytes = 0;
    bool ended = false;
};

void DownloadIntoTheRing(benchmark::State& state)
{
    const std::string url = served().url();
    if (url.empty()) {
        state.SkipWithError("nginx is not available");
        return;
    }
    for (auto _ : state) {
        CountingStream stream;
        auto* source = new ProgressivePlaybackSource(stream, 11);
        auto feed = std::make_unique<LoaderFeed>(*source, url);
        // The bound keeps a stalled download from hanging the run: 600000 idle steps of at least
        // 100 microseconds are a minute or more.
        for (int step = 0; step < 600000 && !stream.ended; ++step) {
            bool arrived = feed->pump();
            source->processStatus();
            if (!arrived)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // The feed was given a reference to the source, so it goes first.
        feed.reset();
        source->release();
        if (stream.bytes != uint64_t(kTags) * kTagBytes)
            state.SkipWithError("not every message arrived");
    }
    // Counts the whole file with its headers, not just the payload, since that is what was
    // downloaded.
    state.SetBytesProcessed(int64_t(state.iterations() * served().bytes));
}
// Wall-clock time, because the worker, nginx and the sleeps don't show in this thread's processor
// time.
BENCHMARK(DownloadIntoTheRing)->Unit(benchmark::kMillisecond)->UseRealTime();

void CurlToDevNullAnchor(benchmark::State& state)
{
    qnet::bench::curlToDevNull(state, served().url(), served().bytes);
}
BENCHMARK(CurlToDevNullAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
