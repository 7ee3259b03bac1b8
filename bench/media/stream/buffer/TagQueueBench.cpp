// Tags per second through a stream's tag queue: made, taken in by intake
// and handed on by the feeder's take (popNext in time order) with the back
// buffer on (a copy of every tag kept and trimmed at keyframes) and off;
// beside the anchor, std::deque<std::unique_ptr<KmxTag>> per track with the
// same tags made, pushed and popped. 100 000 tags (audio and video every
// 20 ms, a keyframe a second), processor time, one run a side.

#include "bench/vm/core/PairedRatio.h"
#include "media/stream/buffer/KmxTagQueue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>

namespace {

using namespace media::stream;
using qorex::bench::processCpuNanos;

constexpr int kTags = 100000;
// How far the producer runs ahead of the feeder.
constexpr int kAhead = 50;

class Host final : public StreamPlayHost {
public:
    uint32_t playerTime() const override { return 0; }
};

std::unique_ptr<KmxTag> makeTag(int i)
{
    const bool isVideo = i & 1;
    const uint32_t time = uint32_t(i / 2) * 20;
    auto tag = std::make_unique<KmxTag>(isVideo ? 1200 : 200);
    tag->setKind(isVideo ? KmxTag::kVideo : KmxTag::kAudio);
    (void)tag->resize(tag->capacity());
    tag->data()[0] = isVideo ? uint8_t(time % 1000 == 0 ? 0x14 : 0x24) : 0x2F;
    tag->setTimestamp(time);
    return tag;
}

double runQueue(bool backBuffer)
{
    StreamPlayState state;
    state.bufferTime = 1000;
    state.inBufferSeekSwitch = state.serverInBufferSeek = backBuffer;
    Host host;
    KmxTagQueue queue(state, host);
    queue.setBufferTime(1000);
    queue.reset(false, false);
    const double start = processCpuNanos();
    int taken = 0;
    for (int i = 0; i < kTags; ++i) {
        queue.intake(makeTag(i));
        if (i >= kAhead)
            taken += queue.takeForDecoder() != nullptr;
    }
    while (queue.takeForDecoder())
        ++taken;
    const double spent = processCpuNanos() - start;
    benchmark::DoNotOptimize(taken);
    return spent;
}

double runAnchor()
{
    const double start = processCpuNanos();
    std::deque<std::unique_ptr<KmxTag>> tracks[2];
    int taken = 0;
    const auto popEarliest = [&] {
        std::deque<std::unique_ptr<KmxTag>>* from = nullptr;
        for (auto& track : tracks) {
            if (!track.empty() && (!from || track.front()->timestamp() < from->front()->timestamp()))
                from = &track;
        }
        if (!from)
            return false;
        from->pop_front();
        return true;
    };
    for (int i = 0; i < kTags; ++i) {
        std::unique_ptr<KmxTag> tag = makeTag(i);
        tracks[tag->trackIndex()].push_back(std::move(tag));
        if (i >= kAhead)
            taken += popEarliest();
    }
    while (popEarliest())
        ++taken;
    const double spent = processCpuNanos() - start;
    benchmark::DoNotOptimize(taken);
    return spent;
}

void BM_TagQueueIntakeAndTake(benchmark::State& state)
{
    for (auto _ : state) {
        const double withBack = runQueue(true);
        const double without = runQueue(false);
        const double anchor = runAnchor();
        const auto rate = [](double ns) { return kTags / (ns / 1e9); };
        std::printf("tag queue, back buffer on  %12.0f tags/s   std::deque %12.0f tags/s   ratio %.2fx\n", rate(withBack), rate(anchor),
            withBack / anchor);
        std::printf("tag queue, back buffer off %12.0f tags/s   std::deque %12.0f tags/s   ratio %.2fx\n", rate(without), rate(anchor),
            without / anchor);
        state.counters["back_on_tags_per_s"] = rate(withBack);
        state.counters["back_off_tags_per_s"] = rate(without);
        state.counters["deque_tags_per_s"] = rate(anchor);
    }
}

}

BENCHMARK(BM_TagQueueIntakeAndTake)->Iterations(3)->Unit(benchmark::kMillisecond);
