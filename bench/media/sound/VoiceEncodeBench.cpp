// The microphone's voice encoders on one capture frame of a speech-like
// signal (a sum of three tones with a slow envelope), and what real-time
// encoding costs: the share of one core that encoding a second of input
// takes (CPU time per frame over the frame's duration).

#include "media/sound/microphone/MicrophoneFormat.h"
#include "media/sound/microphone/VoiceEncoders.h"
#include "media/sound/speech/SpeechCodec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace media;

std::vector<int16_t> speechLike(int32_t samples, int32_t rate)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    const double pi = std::acos(-1.0);
    for (int32_t i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * pi * 3 * t);
        const double v = std::sin(2 * pi * 180 * t) + 0.5 * std::sin(2 * pi * 720 * t) + 0.25 * std::sin(2 * pi * 2400 * t);
        out[size_t(i)] = int16_t(6000 * envelope * v);
    }
    return out;
}

void reportShare(benchmark::State& state, int32_t frameSamples, int32_t rate)
{
    const double frameSeconds = double(frameSamples) / rate;
    state.counters["frame_ms"] = frameSeconds * 1000;
    // CPU seconds per frame over the frame's seconds, in percent: the
    // inverted rate of (frame seconds / 100) per iteration.
    state.counters["core_percent"] = benchmark::Counter(frameSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}

// Nellymoser at 8, 16 and 44 kHz (256, 768 and 2048 samples a frame).
void nellymoser(benchmark::State& state)
{
    const int32_t kHz = int32_t(state.range(0));
    const uint8_t format = MicrophoneFormat::nellymoserByte(kHz);
    const int32_t rate = MicrophoneFormat::sampleRate(format);
    const int32_t samples = MicrophoneFormat::frameSamples(format, 2, kHz);
    const std::vector<int16_t> frame = speechLike(samples, rate);
    SpeechCodecHandle* encoder = nullptr;
    if (SpeechCodec::createEncoder(&encoder) != SpeechCodec::kOk) {
        state.SkipWithError("no encoder");
        return;
    }
    VoicePacket packet;
    for (auto _ : state) {
        encodeNellymoserPacket(encoder, frame.data(), samples, format, packet);
        benchmark::DoNotOptimize(packet.buffer.data());
    }
    SpeechCodec::destroyEncoder(&encoder);
    reportShare(state, samples, rate);
}
BENCHMARK(nellymoser)->Arg(8)->Arg(16)->Arg(44)->Unit(benchmark::kMicrosecond);

// G.711 mu-law, two 10 ms frames a packet.
void g711(benchmark::State& state)
{
    const int32_t samples = MicrophoneFormat::frameSamples(MicrophoneFormat::kUlaw, 2, 8);
    const std::vector<int16_t> frame = speechLike(samples, 8000);
    VoicePacket packet;
    for (auto _ : state) {
        encodeG711Packet(false, frame.data(), samples, MicrophoneFormat::kUlaw, packet);
        benchmark::DoNotOptimize(packet.buffer.data());
    }
    reportShare(state, samples, 8000);
}
BENCHMARK(g711)->Unit(benchmark::kMicrosecond);

// Speex wideband at the default quality 6, two frames a packet, with the
// preprocessor (noise suppression -30 dB) and without (0).
void speex(benchmark::State& state)
{
    const int32_t noise = int32_t(state.range(0));
    const int32_t samples = MicrophoneFormat::frameSamples(MicrophoneFormat::kSpeex, 2, 16);
    const std::vector<int16_t> input = speechLike(samples, 16000);
    std::vector<int16_t> frame = input;
    int16_t comfort[SpeexVoiceEncoder::kComfortNoiseSamples] = {};
    SpeexVoiceEncoder encoder;
    encoder.configure(16, 6, 1, noise);
    VoicePacket packet;
    for (auto _ : state) {
        frame = input;
        encoder.encode(frame.data(), 2, noise, comfort, MicrophoneFormat::kSpeex, packet);
        benchmark::DoNotOptimize(packet.buffer.data());
    }
    reportShare(state, samples, 16000);
}
BENCHMARK(speex)->Arg(-30)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
