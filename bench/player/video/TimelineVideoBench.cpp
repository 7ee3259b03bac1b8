// One 640 x 480 H.263-style picture as a Video node shows it: decoded by the
// node's frame source and converted into the node's 32-bit bitmap, over a
// stream of 60 pictures with a key picture every 12 (made by ffmpeg at
// start-up, read from its standard output). Reports ms_per_frame beside
// budget_ms, the 16.7 ms of a frame at 60 fps (the anchor). Wall time; the
// counter's figure is in milliseconds although the library prints it with
// an "s".

#include "player/video/sources/SorensonVideoSource.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/video/sources/TestVideoNode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace coreplayer;

namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;


// The video tags of an FLV stream: each the frame and codec byte, then the
// picture.
std::vector<std::vector<uint8_t>> videoTags(const std::vector<uint8_t>& flv)
{
    std::vector<std::vector<uint8_t>> tags;
    for (size_t at = 13; at + 11 <= flv.size();) {
        const size_t size = (size_t(flv[at + 1]) << 16) | (size_t(flv[at + 2]) << 8) | flv[at + 3];
        if (at + 11 + size > flv.size())
            break;
        if (flv[at] == 9)
            tags.emplace_back(flv.begin() + long(at + 11), flv.begin() + long(at + 11 + size));
        at += 11 + size + 4;
    }
    return tags;
}

std::vector<uint8_t> encodedStream()
{
    std::vector<uint8_t> bytes;
    std::FILE* out = popen("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=640x480:rate=30 "
                           "-frames:v 60 -c:v flv -g 12 -b:v 1500k -f flv -",
                           "r");
    if (!out)
        return bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    pclose(out);
    return bytes;
}

void BM_TimelineVideoPicture(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> tags = videoTags(encodedStream());
    if (tags.empty()) {
        state.SkipWithError("ffmpeg made no stream");
        return;
    }
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    auto* source = new SorensonVideoSource(*player);
    test::TestVideoNode node;
    node.stage = 640 * 480;
    size_t next = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& tag = tags[next];
        if (!source->decodeMessage(&node, tag.data(), tag.size(), true, false)) {
            state.SkipWithError("a picture did not decode");
            break;
        }
        next = (next + 1) % tags.size();
    }
    source->release();
    state.counters["ms_per_frame"] = benchmark::Counter(double(state.iterations()) / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["budget_ms"] = kBudgetMs;
}

BENCHMARK(BM_TimelineVideoPicture)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
