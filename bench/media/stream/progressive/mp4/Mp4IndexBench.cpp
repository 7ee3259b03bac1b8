// The sample index of a two-hour MP4 file (H.264 at 25 frames a second and
// AAC at 44.1 kHz, about 490,000 samples): the movie box parsed and every
// sample walked into the index, from the file in memory, in alternated runs
// against 'ffprobe -show_packets' over the same file (which reads it from
// the page cache and prints each packet). The file is ten seconds ffmpeg
// encodes, copied 720 times over by its concat demuxer.

#include "bench/vm/core/PairedRatio.h"
#include "media/stream/progressive/mp4/Mp4SampleIndex.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace media::stream::mp4;
using qorex::bench::alternatePairs;
using qorex::bench::reportPairs;
using qorex::bench::timeNanos;

struct LongFile {
    std::filesystem::path folder;
    std::string path;
    std::vector<uint8_t> bytes;

    ~LongFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const LongFile& longFile()
{
    static LongFile file = [] {
        LongFile made;
        const char* tmp = std::getenv("TMPDIR");
        made.folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("qx_mp4bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(made.folder);
        const std::string clip = (made.folder / "clip.mp4").string();
        const std::string list = (made.folder / "list.txt").string();
        made.path = (made.folder / "long.mp4").string();
        const std::string encode = "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=160x90:rate=25 -f lavfi -i "
                                   "sine=frequency=440:sample_rate=44100 -t 10 -c:v libx264 -preset ultrafast -g 50 -c:a aac -y "
            + clip;
        if (std::system(encode.c_str()) != 0)
            return made;
        {
            std::ofstream out(list);
            for (int i = 0; i < 720; ++i)
                out << "file '" << clip << "'\n";
        }
        const std::string join = "ffmpeg -nostdin -loglevel error -f concat -safe 0 -i " + list + " -c copy -y " + made.path;
        if (std::system(join.c_str()) != 0)
            return made;
        std::ifstream in(made.path, std::ios::binary);
        made.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return made;
    }();
    return file;
}

uint32_t buildIndex(const std::vector<uint8_t>& bytes)
{
    MemoryByteSource source(bytes);
    auto demuxer = std::make_unique<Mp4Demuxer>();
    if (!demuxer->parseBoxes(source, nullptr, int64_t(bytes.size())))
        return 0;
    Mp4SampleIndex index;
    index.build(*demuxer);
    benchmark::DoNotOptimize(index.entries());
    return index.count();
}

double ffprobeNanos(const std::string& path)
{
    rusage before {};
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &before);
    if (std::system(("ffprobe -v error -show_packets -of compact " + path + " >/dev/null").c_str()) != 0)
        return 0;
    getrusage(RUSAGE_CHILDREN, &after);
    auto nanos = [](const rusage& r) {
        return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e9
            + (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) * 1e3;
    };
    return nanos(after) - nanos(before);
}

void BM_Mp4IndexTwoHours(benchmark::State& state)
{
    const LongFile& f = longFile();
    if (f.bytes.empty()) {
        state.SkipWithError("ffmpeg made no file");
        return;
    }
    uint32_t entries = 0;
    for (auto _ : state)
        entries = buildIndex(f.bytes);
    state.counters["entries"] = entries;
    const auto figures = alternatePairs(3, [&] { return timeNanos([&] { buildIndex(f.bytes); }); }, [&] { return ffprobeNanos(f.path); });
    reportPairs(state, "mp4 index, two hours", "ffprobe", figures);
    if (figures.pairs)
        std::printf("%u entries from %.1f MB: %.1f ms (ffprobe -show_packets %.1f ms)\n", entries, f.bytes.size() / 1e6,
            figures.oursMedianNs / 1e6, figures.anchorMedianNs / 1e6);
    std::fflush(stdout);
}

BENCHMARK(BM_Mp4IndexTwoHours)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
