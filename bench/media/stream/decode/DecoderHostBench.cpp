// Pictures per second of H.264 through the decoder host (its video loop on
// the calling thread, and on its own thread with the caller taking the
// pictures), beside the anchor: libavcodec decoding the same packets
// directly, without the host's queues and planar copies (the pictures are
// let go as they come). 250 pictures of
// 640x360 that ffmpeg encodes with libx264 (B-frames on) into a file it
// removes; processor time of the whole process, three runs a side.

#include "bench/vm/core/PairedRatio.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "platform/mediadecode/AvcDecoderComponent.h"
#include "tests/media/stream/decode/HostSetUp.h"
#include "tests/platform/mediadecode/AvcReference.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <string>

namespace {

using namespace media::stream;
using qorex::bench::processCpuNanos;

constexpr int kPictures = 250;

const std::vector<platform::test::VideoTag>& stream()
{
    static const std::vector<platform::test::VideoTag> tags = [] {
        const std::string path = "/tmp/qx_hostbench_" + std::to_string(getpid()) + ".kmx";
        const std::string line = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v " + std::to_string(kPictures)
            + " -c:v libx264 -preset veryfast -bf 2 -pix_fmt yuv420p -f flv " + path;
        std::vector<platform::test::VideoTag> read;
        if (std::system(line.c_str()) == 0)
            read = platform::test::readVideoTags(path);
        std::remove(path.c_str());
        return read;
    }();
    return tags;
}

// Nanoseconds for every picture through a host; 0 when one is missing.
double runHost(VideoDecoderHost::Threading threading)
{
    std::recursive_mutex lock;
    StreamFrameAllocator allocator(lock, nullptr, nullptr, false);
    platform::AvcDecoderProvider provider;
    const double start = processCpuNanos();
    int pictures = 0;
    {
        test::HostRef host = test::makeHost(threading);
        if (!host->configure(test::hostDescription(kCodecAvc, kNoAudio, nullptr, &provider, &allocator), nullptr))
            return 0;
        for (const platform::test::VideoTag& tag : stream())
            if (MediaSample* sample = platform::test::sampleOf(tag); sample && !host->submit(sample, false))
                sample->release();
        host->endOfStream();
        // Bounded: a host that stops giving pictures ends the run short.
        for (long round = 0; round < 5000000 && pictures < kPictures; ++round) {
            if (threading == VideoDecoderHost::Threading::Inline)
                host->runVideoPass();
            DecodedFrame frame;
            bool took = false;
            while (host->takeFrame(INT32_MAX, &frame)) {
                ++pictures;
                took = true;
                host->releaseFrame(&frame);
            }
            if (!took && threading == VideoDecoderHost::Threading::Threads)
                usleep(100);   // the video thread is decoding the next one
        }
    }
    const double spent = processCpuNanos() - start;
    return pictures == kPictures ? spent : 0;
}

double runDirect()
{
    const double start = processCpuNanos();
    const size_t pictures = platform::test::decodeDirectly(stream(), false).size();
    const double spent = processCpuNanos() - start;
    return pictures == size_t(kPictures) ? spent : 0;
}

void BM_DecoderHostPictures(benchmark::State& state)
{
    if (stream().empty()) {
        state.SkipWithError("ffmpeg with libx264 could not make the stream");
        return;
    }
    for (auto _ : state) {
        const auto rate = [](double ns) { return ns > 0 ? kPictures / (ns / 1e9) : 0.0; };
        for (auto [name, threading] : { std::pair { "host, passes inline ", VideoDecoderHost::Threading::Inline },
                 std::pair { "host, its video thread", VideoDecoderHost::Threading::Threads } }) {
            const qorex::bench::PairedFigures figures = qorex::bench::alternatePairs(3, [&] { return runHost(threading); }, runDirect);
            std::printf("%s %8.0f pictures/s   direct libavcodec %8.0f pictures/s   time ratio %.2fx (range %.2f-%.2f)\n", name,
                rate(figures.oursMedianNs), rate(figures.anchorMedianNs), figures.ratioMedian, figures.ratioMin, figures.ratioMax);
            state.counters[threading == VideoDecoderHost::Threading::Inline ? "inline_pictures_per_s" : "threaded_pictures_per_s"] =
                rate(figures.oursMedianNs);
            state.counters["direct_pictures_per_s"] = rate(figures.anchorMedianNs);
        }
    }
}

}

BENCHMARK(BM_DecoderHostPictures)->Iterations(1)->Unit(benchmark::kMillisecond);
