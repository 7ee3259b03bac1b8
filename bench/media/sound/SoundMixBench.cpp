// The mixer's pull: milliseconds of SoundMix::fillBuffer for one 1024-frame
// output buffer with 1, 8 and 32 MP3 channels (44.1 kHz stereo, 128 kbit/s),
// against that buffer's 23.2 ms of playing time — the budget the device's
// thread has for it.

#include "bench/media/sound/ImmediateMix.h"
#include "bench/media/sound/LameSweep.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace media;

// Calls the mixer's fillBuffer directly, with no device thread, and reports its processor time as
// a share of the buffer's playing time. The channels share one sound definition over static MP3
// data, and the definition, owner and host live on the stack until the mix has been destroyed.
constexpr double kBufferMs = 1024 * 1000.0 / 44100.0;

using Owner = media::bench::BenchOwner;
using Host = media::bench::BenchHost;
using media::bench::ImmediateOutput;

void BM_FillBufferMp3Channels(benchmark::State& state)
{
    static const std::vector<uint8_t> mp3 = bench::lameSweep();
    if (mp3.empty()) {
        state.SkipWithError("sox or lame is missing");
        return;
    }
    SoundDef def;
    def.format = SoundFormat::make(SoundCodec::Mp3, 3, true, true);
    def.data = mp3.data();
    def.dataLength = int32_t(mp3.size());
    def.sampleCount = 20 * 44100;
    def.loadedCompletely = true;
    validateSampleCount(def);
    Owner owner;
    Host host;
    auto* mix = new ImmediateOutput;
    mix->init(&owner);
    std::vector<CSoundChannel*> channels;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* c = new CSoundChannel(&host, 0);
        c->def = &def;
        // So many loops that no channel finishes while the timing runs.
        c->loops = 1 << 30;
        // Spreads the channels out at 0, 4410, 8820 and so on, up to 136,710 for the last of 32.
        c->inPoint = int32_t(i * 4410);
        if (!mix->addChannel(c, 10))
            state.SkipWithError("channel refused");
        channels.push_back(c);
    }
    int32_t index = 0;
    for (auto _ : state) {
        mix->fillBuffer(index, false);
        // Alternates between 0 and 1, the output's two buffers.
        index ^= 1;
    }
    state.counters["buffer_ms"] = kBufferMs;
    state.counters["share_of_buffer"] = benchmark::Counter(kBufferMs / 1000.0 * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The mix is shut down before the channels are released here, and destroyed last.
    mix->shutdown();
    for (CSoundChannel* c : channels)
        c->release();
    mix->destroy();
}
BENCHMARK(BM_FillBufferMp3Channels)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace
