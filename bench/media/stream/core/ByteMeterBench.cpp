// What a stream's byte meters cost: messages recorded per second into the
// five meters a received video message reaches (video, video count, all
// messages; with their lock), beside the anchor, the one atomic byte
// counter a message cost before; and the time of one NetStreamInfo's reads
// (current and maximum rates over the full 512-entry rings) and of one
// decode-input entry with the process's CPU figure, beside a 60 Hz player
// frame. 1 000 000 messages, processor time.

#include "bench/vm/core/PairedRatio.h"
#include "legacy/objects/ScriptHeap.h"
#include "media/stream/core/ByteRateMeter.h"
#include "media/stream/core/StreamConnectionLink.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>

namespace {

using namespace media::stream;
using qorex::bench::processCpuNanos;

constexpr int kMessages = 1000000;
constexpr double kFrameNs = 1e9 / 60;

// A connection whose clock moves a millisecond every 16 messages.
class ClockLink final : public StreamConnectionLink {
public:
    legacy::ScriptHeap& heap() override { return m_heap; }
    bool connectedToNull() const override { return false; }
    uint32_t playerTime() const override { return now; }
    uint32_t capabilities() const override { return 0; }
    std::string uri() const override { return {}; }
    qnet::RtmpQueueConnection* queueConnection() override { return nullptr; }
    qnet::RtmpProtocolEngine* writer() override { return nullptr; }
    uint32_t addPendingCall(legacy::ScriptObject*) override { return 0; }
    void sendConnectionCommand(std::span<const uint8_t>) override { }
    void sendUserControl(std::span<const uint8_t>) override { }
    void linkStream(NetStreamCore&) override { }
    void unlinkStream(NetStreamCore&) override { }
    // As the player's connections give them: the process's CPU time from
    // getrusage (the memory figure is a read of the heap's page counts,
    // left out).
    void processFigures(double& cpuSeconds, double& memoryBytes) const override
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        memoryBytes = 0;
    }
    uint32_t now = 1;

private:
    legacy::ScriptHeap m_heap;
};

void BM_ByteMeters(benchmark::State& state)
{
    for (auto _ : state) {
        ClockLink link;
        ByteRateMeter video(&link), count(&link), all(&link);
        std::mutex lock;
        double start = processCpuNanos();
        for (int i = 0; i < kMessages; ++i) {
            link.now = 1 + uint32_t(i / 16);
            std::lock_guard hold(lock);
            video.add(1200, 9);
            count.add(100, 51);
            all.add(1200, 0);
        }
        const double meters = processCpuNanos() - start;
        std::atomic<uint64_t> counter {0};
        start = processCpuNanos();
        for (int i = 0; i < kMessages; ++i) {
            link.now = 1 + uint32_t(i / 16);
            counter += 1200;
        }
        const double anchor = processCpuNanos() - start;
        benchmark::DoNotOptimize(counter.load());
        // One info read: four current rates and a maximum rate.
        constexpr int kReads = 2000;
        double sum = 0;
        start = processCpuNanos();
        for (int i = 0; i < kReads; ++i)
            sum += all.currentRate() + video.currentRate() + count.currentRate() + all.currentRate() + all.maxRate();
        const double reads = (processCpuNanos() - start) / kReads;
        benchmark::DoNotOptimize(sum);
        const auto rate = [](double ns) { return kMessages / (ns / 1e9); };
        std::printf("byte meters  %12.0f messages/s   atomic counter %12.0f messages/s   ratio %.2fx\n", rate(meters), rate(anchor),
            meters / anchor);
        std::printf("one info read %8.2f us   a 60 Hz frame %8.0f us   %.3f%% of it\n", reads / 1000, kFrameNs / 1000, 100 * reads / kFrameNs);
        // The decoding path's entry: one per audio or video message the
        // decoder takes (tens a second), each adding the process figures.
        ByteRateMeter decoded(&link);
        constexpr int kEntries = 100000;
        start = processCpuNanos();
        for (int i = 0; i < kEntries; ++i)
            decoded.addPlayback(1200, uint32_t(i * 40), 9);
        const double entry = (processCpuNanos() - start) / kEntries;
        benchmark::DoNotOptimize(decoded.cpuSum());
        std::printf("one decode-input entry %8.3f us   a 60 Hz frame %8.0f us   %.4f%% of it\n", entry / 1000, kFrameNs / 1000, 100 * entry / kFrameNs);
        state.counters["decode_entry_us"] = entry / 1000;
        state.counters["meter_messages_per_s"] = rate(meters);
        state.counters["atomic_messages_per_s"] = rate(anchor);
        state.counters["info_read_us"] = reads / 1000;
    }
}

}

BENCHMARK(BM_ByteMeters)->Iterations(3)->Unit(benchmark::kMillisecond);
