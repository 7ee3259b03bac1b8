// The timeline runner over a 1000-frame writer movie (four shapes moved
// every frame, one placed and removed every ten, a label every hundred):
// tags per second playing it through, and backward gotos per second (each
// rebuilds the list by replaying frames 0 .. 499), against the anchor of
// a walk over the same tags that only calls getTag.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace coreplayer;

namespace {

// The movie is written once into a byte vector that all three benchmarks read. PlayThrough makes a
// new player from it in each iteration, BackwardGoto keeps a single player and moves it back and
// forth, and the anchor steps over the tags with a bare parser. PlayThrough and the anchor report
// tags as items, so their rates compare; BackwardGoto reports gotos.
constexpr int kFrames = 1000;

qvx::QvxWriter thousandFrames()
{
    qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 24 << 8);
    w.defineShape(1, 1, test::square(100)).defineShape(1, 2, test::square(300));
    for (uint16_t d = 1; d <= 4; ++d)
        w.placeObject(test::placeAt(d, 1, d * 100));
    for (int f = 0; f < kFrames; ++f) {
        // No character is given, so the tag moves what already stands at that depth; depth 2 gets
        // 200 + f.
        for (uint16_t d = 1; d <= 4; ++d)
            w.placeObject(test::placeAt(d, std::nullopt, d * 100 + f));
        // Depth 10 is filled in frames 0, 10, 20 and emptied in 5, 15, 25, so it is vacant again
        // before each new placement. It is also empty at frame 499, where BackwardGoto lands.
        if (f % 10 == 0)
            w.placeObject(test::placeAt(10, 2, f));
        if (f % 10 == 5)
            w.removeObject2(10);
        if (f % 100 == 0)
            w.frameLabel("f" + std::to_string(f));
        w.showFrame();
    }
    w.end();
    return w;
}

struct Bench {
    Bench()
        : writer(thousandFrames())
        , bytes(writer.movieBytes())
    {
    }
    std::unique_ptr<ScriptPlayer> load()
    {
        auto movie = std::make_unique<ScriptPlayer>(fixture.host);
        movie->attachMovieBytes(bytes.data(), int32_t(bytes.size()), int32_t(bytes.size()));
        movie->setMovieSecurityContext(&fixture.securityContext, false);
        movie->attachDisplayList(fixture.tree.list.get(), false);
        movie->clearFlag(ScriptThread::kLoop);
        return movie;
    }
    // Tags after the header.
    int64_t tagCount()
    {
        auto movie = load();
        StreamParser p;
        p.attach(bytes.data(), 0, int32_t(bytes.size()));
        p.setPosition(movie->firstTagPos());
        int64_t n = 0;
        while (p.getTag(int32_t(bytes.size())) >= 0) {
            // Jumping to the tag's end skips its body, which would otherwise be read as the next
            // tag's header.
            p.setPosition(p.end());
            ++n;
        }
        return n;
    }
    test::RunnerFixture fixture;
    // Must stay declared before bytes: members initialise in declaration order and bytes is made
    // from it.
    qvx::QvxWriter writer;
    std::vector<uint8_t> bytes;
};

Bench& bench()
{
    static Bench* b = new Bench;
    return *b;
}

void PlayThrough(benchmark::State& state)
{
    Bench& b = bench();
    const int64_t tags = b.tagCount();
    for (auto _ : state) {
        // Loading and destroying the player are inside the timed part. Each player is gone before
        // the next one attaches to the same display list.
        std::unique_ptr<ScriptPlayer> movie = b.load();
        // Makes 1001 calls for 1000 frames, one past the last.
        for (int f = 0; f <= kFrames; ++f)
            movie->advanceFrame();
        benchmark::DoNotOptimize(movie->currentFrame());
    }
    state.SetItemsProcessed(state.iterations() * tags);
    state.SetLabel("tags");
}
BENCHMARK(PlayThrough)->Unit(benchmark::kMillisecond);

void BackwardGoto(benchmark::State& state)
{
    Bench& b = bench();
    std::unique_ptr<ScriptPlayer> movie = b.load();
    for (auto _ : state) {
        state.PauseTiming();
        // This untimed move to frame 999 makes the timed goto, to 1000 / 2 - 1 = 499, a backward
        // one in each iteration.
        movie->gotoFrame(kFrames - 1);
        state.ResumeTiming();
        movie->gotoFrame(kFrames / 2 - 1);
        benchmark::DoNotOptimize(movie->currentFrame());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("backward gotos to frame 499");
}
BENCHMARK(BackwardGoto)->Unit(benchmark::kMillisecond);

// Anchor: the same tags walked with getTag alone.
void GetTagWalkAnchor(benchmark::State& state)
{
    Bench& b = bench();
    const int32_t first = b.load()->firstTagPos();
    int64_t tags = 0;
    for (auto _ : state) {
        StreamParser p;
        p.attach(b.bytes.data(), 0, int32_t(b.bytes.size()));
        p.setPosition(first);
        int64_t n = 0;
        while (p.getTag(int32_t(b.bytes.size())) >= 0) {
            p.setPosition(p.end());
            ++n;
        }
        tags += n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(tags);
    state.SetLabel("tags");
}
BENCHMARK(GetTagWalkAnchor)->Unit(benchmark::kMillisecond);

} // namespace
