// The raw-sample converter behind loadPCMFromByteArray: 60 s of 22050 Hz
// stereo floats converted to 44100 Hz 16-bit stereo, in millions of output
// frames per processor second, next to `sox rate` (its default quality)
// on the same data from a file. sox's figures include its start-up and
// file reading.

#include "bench/vm/core/PairedRatio.h"
#include "media/sound/pcm/PcmImport.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace media;

// Times resamplePcm on a generated signal and sets it beside a sox process doing the same rate
// change. The input samples are made once in memory; the converter pulls them through FloatSource,
// while sox reads them from a temporary file written on first need. The timed loop gives the
// counter, then paired runs of both sides give the printed comparison.
constexpr double kRate = 22050;
// 60 s at 22050 Hz is 1,323,000 frames, or 2,646,000 interleaved floats.
constexpr uint32_t kFrames = uint32_t(60 * kRate);

const std::vector<float>& input()
{
    static const std::vector<float> samples = [] {
        std::vector<float> s(size_t(kFrames) * 2);
        for (size_t i = 0; i < kFrames; ++i) {
            s[2 * i] = float(0.5 * std::sin(double(i) * 0.031));
            s[2 * i + 1] = float(0.4 * std::sin(double(i) * 0.17));
        }
        return s;
    }();
    return samples;
}

const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string p = "/tmp/qx_pcmimport_" + std::to_string(getpid()) + ".f32";
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before sox can open it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(input().data()), std::streamsize(input().size() * 4));
        return p;
    }();
    return path;
}

// Hands out interleaved floats scaled to the 16-bit range, so 0.5 becomes 16383.5. It keeps only a
// reference, so the vector must outlive it, and it runs forward once: each conversion needs a new
// source.
class FloatSource final : public PcmFrameSource {
public:
    explicit FloatSource(const std::vector<float>& s) : m_s(s) { }
    bool next(float& left, float& right) override
    {
        if (m_at + 1 >= m_s.size())
            return false;
        left = m_s[m_at++] * 32767.0f;
        right = m_s[m_at++] * 32767.0f;
        return true;
    }

private:
    const std::vector<float>& m_s;
    size_t m_at = 0;
};

int64_t convertOnce(std::vector<int16_t>& out)
{
    const int64_t frames = pcmOutputFrames(kFrames, kRate);
    // Only the first call with a given vector allocates; later ones find it already the right
    // size.
    out.resize(size_t(frames) * 2);
    FloatSource source(input());
    resamplePcm(source, kRate, out.data(), frames);
    benchmark::DoNotOptimize(out.data());
    return frames;
}

// Children's usage counts processes that have been waited for, which std::system does, so the
// difference is the shell and sox alone. Writing the input file is this process's own time and
// stays out. The rate and sample layout in the command must match kRate and input().
double soxNanos()
{
    rusage before {}, after {};
    getrusage(RUSAGE_CHILDREN, &before);
    const std::string command = "sox -t raw -e floating-point -b 32 -L -c 2 -r 22050 " + inputFile() +
                                " -t raw -e signed -b 16 -L -c 2 /dev/null rate 44100 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return 0;
    getrusage(RUSAGE_CHILDREN, &after);
    auto nanos = [](const rusage& r) {
        return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e9 + (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) * 1e3;
    };
    return nanos(after) - nanos(before);
}

void BM_LoadPcmConverter(benchmark::State& state)
{
    std::vector<int16_t> out;
    int64_t frames = 0;
    for (auto _ : state)
        frames = convertOnce(out);
    state.counters["Mframes_per_cpu_s"] = benchmark::Counter(double(frames) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    using namespace qorex::bench;
    const auto figures = alternatePairs(5, [&] { return timeNanos([&] { convertOnce(out); }); }, [&] { return soxNanos(); });
    reportPairs(state, "loadPCMFromByteArray converter, 60 s of 22050 Hz stereo", "sox rate", figures);
    if (figures.pairs == 0)
        return;
    // Frames per nanosecond times 1000 is millions of frames per second: 2,646,000 frames in
    // 26,460,000 ns gives 100.
    std::printf("loadPCMFromByteArray converter: %.1f Mframes per CPU s (sox rate: %.1f)\n", double(frames) / figures.oursMedianNs * 1e3,
                double(frames) / figures.anchorMedianNs * 1e3);
    std::fflush(stdout);
    std::remove(inputFile().c_str());
}

BENCHMARK(BM_LoadPcmConverter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
