// The mix's pull of a playing stream's sound channel: microseconds of
// SoundMix::fillBuffer for one 1024-frame output buffer whose only channel
// is a stream channel pulling 44.1 kHz stereo PCM from an audio component
// through its StreamAudioSource (the clock counting what it hands), against
// the buffer's 23.2 ms of playing time, the budget the device's thread has.

#include "bench/media/sound/ImmediateMix.h"
#include "media/stream/buffer/StreamAudioClock.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/play/StreamSoundChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace media;
using namespace media::stream;

constexpr double kBufferMs = 1024 * 1000.0 / 44100.0;
constexpr int32_t kPacketFrames = 1024;

using Owner = media::bench::BenchOwner;
using Host = media::bench::BenchHost;
using media::bench::ImmediateOutput;

// A packet of little-endian PCM, 1024 stereo frames of a tone (made once;
// each packet copies it).
MediaSample* pcmPacket(uint32_t time)
{
    static const std::vector<uint8_t> tone = [] {
        std::vector<uint8_t> bytes(size_t(kPacketFrames) * 4 + 1);
        bytes[0] = 0x3F;
        for (int32_t i = 0; i < kPacketFrames * 2; ++i) {
            const auto s = uint16_t(int16_t(std::lround(9000.0 * std::sin(0.0628 * i))));
            bytes[size_t(1 + 2 * i)] = uint8_t(s & 0xFF);
            bytes[size_t(2 + 2 * i)] = uint8_t(s >> 8);
        }
        return bytes;
    }();
    auto data = std::make_unique<uint8_t[]>(tone.size());
    std::copy(tone.begin(), tone.end(), data.get());
    return MediaSample::decodedAudio(time, std::move(data), uint32_t(tone.size()), false);
}

void BM_FillBufferStreamChannel(benchmark::State& state)
{
    auto* component = new AudioMediaComponent;
    MediaFormat input;
    input.codecId = kNoVideo;
    input.outputKind = int32_t(kSoundPcmLittleEndian);
    input.mediaKind = 2;
    MediaFormat output;
    output.sampleRate = 44100;
    output.channelCount = 2;
    output.bytesPerSample = 2;
    if (!component->configure(input, &output)) {
        state.SkipWithError("the component refused PCM");
        component->release();
        return;
    }
    Owner owner;
    Host host;
    auto* mix = new ImmediateOutput;
    mix->init(&owner);
    StreamAudioClock clock;
    clock.restart(0, 0);
    StreamSoundChannel sound;
    if (!sound.attach(*mix, &host, component, 0xF, clock, nullptr, 10))
        state.SkipWithError("the mix refused the channel");
    uint32_t time = 0;
    int32_t index = 0;
    uint64_t handed = 0;
    for (auto _ : state) {
        // The packet the last buffer used up ends with an empty pull; then
        // the next one goes in.
        MediaSample* packet = pcmPacket(time);
        if (!component->submit(packet, false)) {
            PcmRequest end {nullptr, 0, 0, 0};
            component->pullSamples(&end);
            if (!component->submit(packet, false))
                packet->release();
        }
        time += 23;
        const uint32_t before = clock.samplesHanded();
        mix->fillBuffer(index, false);
        index ^= 1;
        // The count wraps every hour of audio.
        const uint32_t after = clock.samplesHanded();
        handed += after >= before ? after - before : after + StreamAudioClock::kWrapUnits - before;
    }
    state.counters["buffer_ms"] = kBufferMs;
    state.counters["share_of_buffer"] = benchmark::Counter(kBufferMs / 1000.0 * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const double perBuffer = state.iterations() ? double(handed) / double(state.iterations()) : 0;
    std::printf("stream channel: %.0f 44.1 kHz units handed a buffer   anchor: one buffer, %.1f ms\n", perBuffer, kBufferMs);
    sound.detach();
    component->release();
    mix->shutdown();
    mix->destroy();
}
BENCHMARK(BM_FillBufferStreamChannel)->Unit(benchmark::kMicrosecond);

} // namespace
