// The sample index of a two-hour MP4 file (H.264 at 25 frames a second and
// AAC at 44.1 kHz, about 490,000 samples): the movie box parsed and every
// sample walked into the index, from the file in memory, in alternated runs
// against 'ffprobe -show_packets' over the same file (which reads it from
// the page cache and prints each packet). The file is ten seconds ffmpeg
// encodes, copied 720 times over by its concat demuxer. The same parse and
// index as a progressive play makes them, through the data source adapter
// (a memory store and the local file), against the parse from memory.

#include "bench/vm/core/PairedRatio.h"
#include "media/stream/progressive/DataSourceBytes.h"
#include "media/stream/progressive/FileDataSource.h"
#include "media/stream/progressive/MemoryDataSource.h"
#include "media/stream/progressive/mp4/Mp4SampleIndex.h"
#include "platform/files/CTFileManager.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

// The comparison rests on one generated movie, which a function-local static makes on first use
// and both benchmarks then share, as a path for ffprobe and the file stores and as bytes for the
// parses from memory. The buildIndex overloads for bytes and for a store wrap their input in a
// byte source and end in the overload that parses and indexes. An empty byte vector means that the
// movie could not be made, so both benchmarks test it before anything else. The paired comparisons
// run after the state loop and so stay out of the time the benchmark library reports.
struct LongFile {
    std::filesystem::path folder;
    std::string path;
    std::vector<uint8_t> bytes;

    // The error_code overload keeps a failed removal from throwing out of a destructor that runs
    // at program exit.
    ~LongFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const LongFile& longFile()
{
    // Built once, on the first call. A failing ffmpeg run returns early with the bytes still
    // empty, although the path may already be set, so callers must test the bytes and not the
    // path.
    static LongFile file = [] {
        LongFile made;
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps two runs at the same time out of each other's folder. TMPDIR counts
        // as missing when it is set but empty.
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
            // 720 entries of a 10 second clip give 7200 seconds. That is 180,000 pictures at 25 a
            // second and about 310,000 AAC frames of 1024 samples at 44.1 kHz. The join copies the
            // streams, so the clip is encoded a single time.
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

// Both steps the benchmark measures happen here, and the order is fixed: the index is built from
// the boxes the demuxer has parsed. A failed parse returns 0, which shows up as an entries counter
// of 0. A new demuxer and index on each call keep one run from profiting from the last.
uint32_t buildIndex(Mp4ByteSource& source, int64_t total)
{
    auto demuxer = std::make_unique<Mp4Demuxer>();
    if (!demuxer->parseBoxes(source, nullptr, total))
        return 0;
    Mp4SampleIndex index;
    index.build(*demuxer);
    // Keeps the compiler from dropping the walk, since the timed lambdas ignore the returned
    // count.
    benchmark::DoNotOptimize(index.entries());
    return index.count();
}

uint32_t buildIndex(const std::vector<uint8_t>& bytes)
{
    // Made anew on each call, so its construction is part of the time taken against ffprobe. The
    // second benchmark keeps one source across its runs instead.
    MemoryByteSource source(bytes);
    return buildIndex(source, int64_t(bytes.size()));
}

// Through the adapter over a store of the progressive source.
uint32_t buildIndex(media::stream::StreamDataSource& store, int64_t total)
{
    media::stream::DataSourceBytes source(store);
    return buildIndex(source, total);
}

// Processor time of the child, user and system together, not elapsed time. RUSAGE_CHILDREN adds up
// the children already waited for, ffmpeg's runs included, so only the difference across this call
// belongs to ffprobe. A failed command gives 0 instead of a time.
double ffprobeNanos(const std::string& path)
{
    rusage before {};
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &before);
    if (std::system(("ffprobe -v error -show_packets -of compact " + path + " >/dev/null").c_str()) != 0)
        return 0;
    getrusage(RUSAGE_CHILDREN, &after);
    // Seconds scale by 1e9 and microseconds by 1e3: 1 s of user time and 250,000 µs of system time
    // make 1.25e9 ns.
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

void BM_Mp4IndexTwoHoursThroughTheStores(benchmark::State& state)
{
    const LongFile& f = longFile();
    if (f.bytes.empty()) {
        state.SkipWithError("ffmpeg made no file");
        return;
    }
    const int64_t total = int64_t(f.bytes.size());
    media::stream::MemoryDataSource memory;
    {
        // The lock covers the filling alone; its scope ends before the first parse reads from the
        // store.
        media::stream::DataSourceLock hold(memory, false);
        // Writes go in 1 MiB pieces with a shorter last one: 2.5 MiB would go as 1, 1 and 0.5.
        for (size_t at = 0; at < f.bytes.size(); at += 0x100000)
            memory.write(f.bytes.data() + at, uint32_t(std::min<size_t>(0x100000, f.bytes.size() - at)));
    }
    platform::CTFileManager files(f.folder.string());
    media::stream::LocalFileDataSource local(files, f.path);
    if (!local.open()) {
        state.SkipWithError("the file does not open");
        return;
    }
    uint32_t entries = 0;
    // The time the library reports is that of the local file; the memory store is timed in the
    // pairs below.
    for (auto _ : state)
        entries = buildIndex(local, total);
    state.counters["entries"] = entries;
    // The file's copy made once, outside the timing.
    MemoryByteSource held(f.bytes);
    // The shared anchor of both pairings. Each pairing runs it again alternately with its own
    // subject, and the line printed at the end takes the anchor's median from the local file's
    // pairing.
    const auto fromMemory = [&] { return timeNanos([&] { buildIndex(held, total); }); };
    const auto store = alternatePairs(3, [&] { return timeNanos([&] { buildIndex(memory, total); }); }, fromMemory);
    reportPairs(state, "mp4 index through a memory store", "the parse from memory", store);
    const auto file = alternatePairs(3, [&] { return timeNanos([&] { buildIndex(local, total); }); }, fromMemory);
    reportPairs(state, "mp4 index through the local file", "the parse from memory", file);
    if (store.pairs && file.pairs)
        std::printf("%u entries: memory store %.1f ms, local file %.1f ms (from memory %.1f ms)\n", entries,
            store.oursMedianNs / 1e6, file.oursMedianNs / 1e6, file.anchorMedianNs / 1e6);
    std::fflush(stdout);
}

BENCHMARK(BM_Mp4IndexTwoHoursThroughTheStores)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
