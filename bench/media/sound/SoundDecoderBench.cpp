// Sound decoders: frames per processor second for each decoder over a
// sound of its own format, and 32 MP3 channels each filling one 1024-frame
// buffer (23.2 ms at 44.1 kHz, the output's buffer) against that buffer's
// duration.

#include "bench/media/sound/LameSweep.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/SoundDecoder.h"

#include <benchmark/benchmark.h>

#include <speex/speex.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace media;

// Measures decoders alone, without a mixer. A static table holds one sound per case, made from
// noise, a Speex encoder or the lame sweep; BM_Decode picks an entry by index and runs it through
// decodeSound from start to end. The 32-channel benchmark instead keeps its decoders running from
// one iteration to the next and restarts them when the sound runs out. Both write into a scratch
// buffer whose contents are thrown away.
constexpr int32_t kBufferFrames = 1024;
constexpr double kBufferSeconds = kBufferFrames / 44100.0;

// A linear congruential generator modulo 2^32. A fixed seed gives the same bytes in every run, so
// timings can be compared; the top byte is taken because the low bits of such a generator repeat
// quickly.
std::vector<uint8_t> noise(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out) {
        seed = seed * 1664525 + 1013904223;
        b = uint8_t(seed >> 24);
    }
    return out;
}

// Wideband frames of a tone, as one block.
std::vector<uint8_t> speexBlock(int32_t frames)
{
    void* encoder = speex_encoder_init(&speex_wb_mode);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<int16_t> frame(320);
    for (int32_t f = 0; f < frames; ++f) {
        // A wideband Speex frame is 320 samples. Counting on from f * 320 keeps the tone's phase
        // unbroken between frames.
        for (int32_t i = 0; i < 320; ++i)
            frame[size_t(i)] = int16_t(8000 * std::sin((f * 320 + i) * 0.05));
        // The bits are not reset between frames, so all of them pile up in one block.
        speex_encode_int(encoder, frame.data(), &bits);
    }
    std::vector<uint8_t> block(size_t(speex_bits_nbytes(&bits)));
    // Trims the block to the byte count really written.
    block.resize(size_t(speex_bits_write(&bits, reinterpret_cast<char*>(block.data()), int(block.size()))));
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    return block;
}

// One benchmark case. Empty data means that the tools to make it were missing, and the benchmarks
// skip it.
struct Sound {
    const char* name;
    uint32_t format;
    std::vector<uint8_t> data;
};

const std::vector<Sound>& sounds()
{
    static const std::vector<Sound> all = [] {
        std::vector<Sound> made;
        // 4,194,304 bytes at 4 bytes per stereo frame is 1,048,576 frames.
        made.push_back({"pcm 16-bit stereo", SoundFormat::make(SoundCodec::Pcm, 3, true, true), noise(4 << 20, 1)});
        // Any bytes are ADPCM codes; the first sets 4-bit codes.
        std::vector<uint8_t> adpcm = noise(1 << 20, 2);
        // Replaces just the top two bits with binary 10, so 0xFF would become 0xBF.
        adpcm[0] = 0x80 | (adpcm[0] & 0x3F);
        made.push_back({"adpcm 4-bit stereo", SoundFormat::make(SoundCodec::Adpcm, 3, true, true), adpcm});
        made.push_back({"mp3 44.1k stereo", SoundFormat::make(SoundCodec::Mp3, 3, true, true), bench::lameSweep()});
        // Copies the data of the entry pushed just before, so this line must directly follow the
        // 44.1k one.
        made.push_back({"mp3 at 22.05k declared", SoundFormat::make(SoundCodec::Mp3, 2, true, true), made.back().data});
        // Any bytes are speech-codec packets.
        made.push_back({"nellymoser 8k", SoundFormat::make(SoundCodec::Nellymoser8k, 0, true, false), noise(64 * 2000, 4)});
        made.push_back({"g711 a-law", SoundFormat::make(SoundCodec::G711ALaw, 0, true, false), noise(960, 3)});
        made.push_back({"speex wideband", SoundFormat::make(SoundCodec::Speex, 1, true, false), speexBlock(8)});
        return made;
    }();
    return all;
}

// Decodes the whole sound in buffer-sized calls; answers the frames given.
// PCM and ADPCM stop at the count their data holds (ADPCM answers every
// frame asked for); G.711 and Speex blocks are taken 64 times, as a stream
// brings them.
int64_t decodeSound(SoundDecoder& decoder, SoundDef& def, std::vector<int16_t>& out)
{
    int64_t frames = 0;
    if (SoundFormat::codec(def.format) == SoundCodec::G711ALaw || SoundFormat::codec(def.format) == SoundCodec::Speex) {
        for (int32_t block = 0; block < 64; ++block) {
            decoder.start(&def, block == 0, 0);
            for (int32_t n; (n = decoder.decode(out.data(), kBufferFrames, 0)) > 0;)
                frames += n;
        }
        return frames;
    }
    decoder.start(&def, 1, 0);
    const SoundCodec codec = SoundFormat::codec(def.format);
    const bool counted = codec == SoundCodec::Pcm || codec == SoundCodec::Adpcm || codec == SoundCodec::Nellymoser8k;
    // The MP3 cap of 4,194,304 frames is far above the sweep's 882,000 or so at 44.1 kHz, so MP3
    // normally ends when decode has nothing more to give.
    const int64_t limit = counted ? def.sampleCount : int64_t(1) << 22;
    // The last request is cut to what is left: a limit of 2,500 is asked for as 1024, 1024 and
    // 452.
    for (int32_t n; frames < limit && (n = decoder.decode(out.data(), int32_t(std::min<int64_t>(kBufferFrames, limit - frames)), 0)) > 0;)
        frames += n;
    return frames;
}

void BM_Decode(benchmark::State& state)
{
    const Sound& sound = sounds()[size_t(state.range(0))];
    state.SetLabel(sound.name);
    if (sound.data.empty()) {
        state.SkipWithError("no data (sox or lame missing)");
        return;
    }
    SoundDef def;
    def.format = sound.format;
    def.data = sound.data.data();
    def.dataLength = int32_t(sound.data.size());
    // Starts from the largest count and leaves validateSampleCount to settle it from the fields
    // set above. decodeSound uses the result as its limit, so this has to come first.
    def.sampleCount = INT32_MAX;
    validateSampleCount(def);
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::create(sound.format & SoundFormat::kCodecMask);
    std::vector<int16_t> out(size_t(kBufferFrames) * 2);
    int64_t frames = 0;
    for (auto _ : state)
        frames += decodeSound(*decoder, def, out);
    // The frames are summed over all iterations, so a plain rate is right here.
    state.counters["frames_per_cpu_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// The range covers the seven entries of sounds(); a new entry needs a wider one.
BENCHMARK(BM_Decode)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// 32 MP3 channels each fill one output buffer per iteration.
void BM_ThirtyTwoMp3ChannelsPerBuffer(benchmark::State& state)
{
    // Index 2 is the 44.1k stereo MP3, which ties this to the order of the table.
    const Sound& sound = sounds()[2];
    if (sound.data.empty()) {
        state.SkipWithError("no data (sox or lame missing)");
        return;
    }
    // Sized once and never grown, because each decoder is started with a pointer to its own
    // element.
    std::vector<SoundDef> defs(32);
    std::vector<std::unique_ptr<SoundDecoder>> decoders;
    for (SoundDef& def : defs) {
        def.format = sound.format;
        def.data = sound.data.data();
        def.dataLength = int32_t(sound.data.size());
        decoders.push_back(SoundDecoder::create(sound.format & SoundFormat::kCodecMask));
        decoders.back()->start(&def, 1, 0);
    }
    std::vector<int16_t> out(size_t(kBufferFrames) * 2);
    for (auto _ : state) {
        for (size_t c = 0; c < decoders.size(); ++c) {
            // A short buffer means the sound has ended; the restart serves the next iteration. The
            // channels run in step, so they restart together, after roughly 861 buffers.
            if (decoders[c]->decode(out.data(), kBufferFrames, 0) < kBufferFrames)
                decoders[c]->start(&defs[c], 1, 0);
        }
    }
    state.counters["buffer_ms"] = kBufferSeconds * 1000;
    // Inverting the rate gives processor time divided by playing time: 2.32 ms per iteration reads
    // as about 0.1.
    state.counters["share_of_buffer"] = benchmark::Counter(kBufferSeconds * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ThirtyTwoMp3ChannelsPerBuffer)->Unit(benchmark::kMillisecond);

} // namespace
