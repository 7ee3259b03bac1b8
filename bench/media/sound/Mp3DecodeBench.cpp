// MPEG audio decoding speed: seconds of audio decoded per processor second,
// in alternated runs against mpg123 -t (decoding without output) on the
// same lame-encoded files, and the share of one core that 32 playing
// channels of such a stream take. mpg123's figures include its start-up.

#include "bench/vm/core/PairedRatio.h"
#include "media/sound/Mp3Decoder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace media;
using qorex::bench::alternatePairs;
using qorex::bench::reportPairs;
using qorex::bench::timeNanos;

struct Fixture {
    const char* name;
    const char* soxOptions;
    const char* lameOptions;
    double seconds;
    std::string path;
    std::vector<uint8_t> bytes;

    ~Fixture() { std::remove(path.c_str()); }
};

// A 30-second sweep from sox, encoded by lame without an info frame.
std::vector<Fixture>& fixtures()
{
    static std::vector<Fixture> all = [] {
        std::vector<Fixture> made;
        made.reserve(2);
        made.push_back({"44.1k stereo 128k", "-r 44100 -c 2", "-b 128", 30, {}, {}});
        made.push_back({"22.05k mono 48k", "-r 22050 -c 1", "-m m -b 48 --resample 22.05", 30, {}, {}});
        for (size_t i = 0; i < made.size(); ++i) {
            Fixture& f = made[i];
            f.path = "/tmp/qx_mp3bench_" + std::to_string(getpid()) + "_" + std::to_string(i) + ".mp3";
            const std::string line = std::string("sox -n -b 16 ") + f.soxOptions + " -t wav - synth " + std::to_string(f.seconds)
                                     + " sine 220-3000 vol 0.4 2>/dev/null | lame --quiet -t " + f.lameOptions + " - " + f.path;
            if (std::system(line.c_str()) == 0) {
                std::ifstream in(f.path, std::ios::binary);
                f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return made;
    }();
    return all;
}

// Decodes the whole file as a playing channel does: one frame's PCM at a
// time into a buffer of its own.
int64_t decodeOnce(const std::vector<uint8_t>& bytes)
{
    Mp3Decoder decoder;
    decoder.feed(int32_t(bytes.size()), bytes.data());
    bool guardFed = false;
    static int16_t out[Mp3Decoder::kMaxFrameSamples * 2];
    int64_t samples = 0;
    for (;;) {
        int32_t produced = 0;
        int32_t rate = 0;
        int32_t channels = 0;
        const Mp3DecodeStatus status = decoder.decode(out, sizeof out, produced, rate, channels);
        samples += produced / 2;
        if (status == Mp3DecodeStatus::Decoded)
            continue;
        if (status != Mp3DecodeStatus::NeedsInput || guardFed)
            break;
        decoder.feedEndOfStream();
        guardFed = true;
    }
    benchmark::DoNotOptimize(out[0]);
    return samples;
}

// The processor nanoseconds of one 'mpg123 -t' run over the file.
double mpg123Nanos(const std::string& path)
{
    rusage before {};
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &before);
    if (std::system(("mpg123 -q -t " + path + " 2>/dev/null").c_str()) != 0)
        return 0;
    getrusage(RUSAGE_CHILDREN, &after);
    auto nanos = [](const rusage& r) {
        return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e9 + (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) * 1e3;
    };
    return nanos(after) - nanos(before);
}

void BM_Mp3Decode(benchmark::State& state)
{
    const Fixture& f = fixtures()[size_t(state.range(0))];
    if (f.bytes.empty()) {
        state.SkipWithError("sox and lame made no file");
        return;
    }
    state.SetLabel(f.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeOnce(f.bytes));
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(f.seconds, benchmark::Counter::kIsIterationInvariantRate);

    const auto figures = alternatePairs(5, [&] { return timeNanos([&] { decodeOnce(f.bytes); }); }, [&] { return mpg123Nanos(f.path); });
    reportPairs(state, std::string("mp3 decode ") + f.name, "mpg123", figures);
    if (figures.pairs == 0)
        return;
    const double ours = f.seconds * 1e9 / figures.oursMedianNs;
    const double anchor = f.seconds * 1e9 / figures.anchorMedianNs;
    state.counters["cores_for_32_channels"] = 32 / ours;
    std::printf("%-28s %7.0f s of audio per CPU s (mpg123 -t %.0f); 32 channels take %.1f%% of one core\n", f.name, ours, anchor,
                3200 / ours);
    std::fflush(stdout);
}

BENCHMARK(BM_Mp3Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
