// Microseconds of player-thread processor time a player frame costs in the
// per-frame step of 1 and 4 playing streams, each a 640x480 H.263-style
// clip at 25 pictures a second (a keyframe every 12th, made once by ffmpeg
// in a folder removed afterwards), against the anchor of one frame at
// 60 Hz, 16.7 ms. The step includes delivery, decoding (the decoder host's
// passes inline), conversion into planar frames and the picture shown.

#include "bench/vm/core/PairedRatio.h"
#include "media/stream/play/PlayingStream.h"
#include "tests/media/stream/play/InlineStreamHost.h"
#include "tests/player/video/decoder/VideoTestStreams.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace media::stream;
using qorex::bench::processCpuNanos;

// One encoded clip is split into packets, and every Stream wraps them as tags in a queue of its
// own before any timing starts. The timed loop then steps all the streams in turn on this thread,
// moving each stream's clock one player frame after its step. The benchmark asks for the clip
// first and gives up unless all 150 pictures are there, so the encoding stays out of the figures.
constexpr int kPictures = 150;
constexpr double kFrameMs = 1000.0 / 60.0;

// Returns what the command wrote to its standard output, or an empty string when the pipe can't be
// opened. The exit status isn't looked at; the caller notices a failure by the number of packets.
std::string runText(const std::string& line)
{
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Made on the first call and kept for the process. A failed encoding leaves the list empty, and
// that is kept too.
const std::vector<coreplayer::test::Packet>& clip()
{
    static const std::vector<coreplayer::test::Packet> packets = [] {
        const char* base = std::getenv("TMPDIR");
        // The process id keeps two runs at the same time out of each other's folder.
        const std::filesystem::path folder = std::filesystem::path(base ? base : "/tmp") / ("qx_stepbench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "clip.mkv").string();
        std::vector<coreplayer::test::Packet> read;
        const std::string encode = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v " + std::to_string(kPictures)
            + " -c:v flv -g 12 -q:v 4 " + path;
        if (std::system(encode.c_str()) == 0)
            read = coreplayer::test::readPackets(runText("ffprobe -v error -select_streams v -show_entries packet=flags,data -show_data " + path));
        std::filesystem::remove_all(folder);
        return read;
    }();
    return packets;
}

// The queue holds references to the state and the host, and the player to all three, so the order
// of the members matters and a Stream must stay where it was built.
struct Stream {
    Stream()
    {
        state.appendedBytes = true;
        state.bufferTime = 1000;
        queue.setBufferTime(1000);
        uint32_t time = 0;
        for (const coreplayer::test::Packet& packet : clip()) {
            // One byte more than the packet, for the flags byte put in front of it.
            auto tag = std::make_unique<KmxTag>(uint32_t(packet.bytes.size() + 1));
            tag->setKind(KmxTag::kVideo);
            const uint8_t flags = packet.key ? 0x12 : 0x22;
            (void)tag->append(&flags, 1);
            (void)tag->append(packet.bytes.data(), uint32_t(packet.bytes.size()));
            tag->setTimestamp(time);
            // 25 pictures a second are 40 ms apart, so the last of the 150 tags is at 5960 ms.
            time += 40;
            queue.receiveTag(std::move(tag), false);
        }
        queue.markEndOfInput();
    }
    StreamPlayState state;
    test::InlineStreamHost host;
    KmxTagQueue queue { state, host };
    PlayingStream playing { queue, state, host, host };
};

// Processor nanoseconds per player frame over the clip's length, and the
// pictures shown.
double runStreams(int count, int& shown)
{
    std::vector<std::unique_ptr<Stream>> streams;
    for (int i = 0; i < count; ++i)
        streams.push_back(std::make_unique<Stream>());
    // 150 pictures of 40 ms last 6000 ms, which is 360 player frames.
    const int frames = int(kPictures * 40 / kFrameMs);
    shown = 0;
    const double start = processCpuNanos();
    for (int f = 0; f < frames; ++f) {
        for (auto& s : streams) {
            shown += s->playing.frameStep(s->host.clock);
            // Worked out from the frame number instead of added up, so the cut to whole
            // milliseconds doesn't build up: 16, 33, 50.
            s->host.clock = uint32_t((f + 1) * kFrameMs);
            s->state.streamTime = (f + 1) * kFrameMs / 1000.0;
        }
    }
    // Divided by frames but not by streams, so the figure for four streams is the cost of all four
    // together. It is computed before the streams are destroyed, which leaves their teardown out.
    return (processCpuNanos() - start) / frames;
}

void BM_PlayingStreamFrameStep(benchmark::State& state)
{
    if (clip().size() != size_t(kPictures)) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    for (auto _ : state) {
        for (int count : { 1, 4 }) {
            int shown = 0;
            double best = 0;
            for (int run = 0; run < 3; ++run) {
                const double ns = runStreams(count, shown);
                // The lowest of three runs is kept, as other work on the machine can only add
                // time. The shown count is reset by each run and so belongs to the last one.
                best = run == 0 ? ns : std::min(best, ns);
            }
            std::printf("%d stream(s) of 640x480: %7.1f us per player frame (%d pictures shown)   anchor: a 60 Hz frame, 16667 us (%.1f%%)\n",
                count, best / 1000.0, shown, best / 1000.0 / 16666.7 * 100.0);
            state.counters[count == 1 ? "us_per_frame_1" : "us_per_frame_4"] = best / 1000.0;
        }
    }
}

}

BENCHMARK(BM_PlayingStreamFrameStep)->Iterations(1)->Unit(benchmark::kMillisecond);
