// The stream output's buffer fill: one 100 ms buffer of 44.1 kHz stereo
// 16-bit audio copied from the owner's frames (a frame split across two
// buffers, a pull from the owner when few are pending) on the clocked null
// sink, in µs per buffer against the buffer's own 100 ms of playing time.

#include "platform/audioqueue/StreamAudioOutput.h"

#include "base/Clock.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "platform/audioqueue/AudioBackEnd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using platform::StreamAudioFrame;

// 44.1 kHz stereo 16-bit PCM: bit 0 stereo, bit 1 16-bit, rate index 3, codec 3.
constexpr uint32_t kPcm44Stereo = 0x3F;
// 70 ms of audio per frame, so that most buffers take parts of two frames.
constexpr uint32_t kFrameBytes = 3087 * 4;

class SineOwner final : public platform::StreamAudioFrameOwner {
public:
    SineOwner()
    {
        for (uint32_t i = 0; i < kFrameBytes / 2; ++i)
            m_sine.push_back(int16_t(std::sin(i * 0.0712) * 12000));
    }
    uint32_t outputFormatWord() const override { return kPcm44Stereo; }
    StreamAudioFrame* getFrame(uint32_t capacity) override
    {
        for (auto& f : m_pool)
            if (f->free && f->capacity == capacity) {
                f->free = false;
                return f.get();
            }
        m_pool.push_back(std::make_unique<StreamAudioFrame>(this, capacity));
        return m_pool.back().get();
    }
    int32_t fillFrame(StreamAudioFrame* frame) override
    {
        const uint32_t n = std::min<uint32_t>(frame->capacity, kFrameBytes);
        std::memcpy(frame->samples.get(), m_sine.data(), n);
        frame->length = n;
        frame->duration = 70;
        ++filled;
        return int32_t(n);
    }
    void returnFrame(StreamAudioFrame* frame) override { frame->free = true; }
    int64_t filled = 0;

private:
    std::vector<int16_t> m_sine;
    std::vector<std::unique_ptr<StreamAudioFrame>> m_pool;
};

void streamBufferFill(benchmark::State& state)
{
    KKgc::GCHeapConfig config;
    config.hardLimitPages = KKgc::GCHeapConfig::kNoHardLimit;
    KKgc::GCHeap::init(config);
    base::ManualClock clock {1000000000ull};
    platform::AudioBackEnd::select({platform::AudioBackEndKind::Null, {}});
    platform::AudioBackEnd::setClock(&clock);
    int64_t buffers = 0;
    {
        SineOwner owner;
        auto output = platform::PlatformStreamAudioOutput::create(&owner);
        output->start();
        output->resume();
        const uint64_t start = base::monotonicNanos();
        for (auto _ : state) {
            // Every 100 ms one buffer plays and is filled again.
            clock.advanceMillis(100);
            output->retireElapsed();
            ++buffers;
        }
        const double us = double(base::monotonicNanos() - start) / 1000.0 / double(std::max<int64_t>(buffers, 1));
        state.counters["buffer_ms"] = 100;
        state.counters["us_per_buffer"] = us;
        state.counters["percent_of_buffer"] = us / 100000.0 * 100.0;
        state.counters["frames_pulled_per_buffer"] = double(owner.filled) / double(std::max<int64_t>(buffers, 1));
        output->close();
    }
    platform::AudioBackEnd::setClock(nullptr);
    platform::AudioBackEnd::select({});
    KKgc::GCHeap::destroy();
}
BENCHMARK(streamBufferFill)->Unit(benchmark::kMicrosecond);

} // namespace
