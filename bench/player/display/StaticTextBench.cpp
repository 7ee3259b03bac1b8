// Static text glyph runs of a writer movie (four records of 250 glyphs):
// glyphs per second through the glyph walk (a matrix per glyph), the point
// test and the text extraction, against the anchor of reading the same
// glyph entries as bare bit fields with the stream parser.

#include "player/display/list/GlyphSelection.h"
#include "player/loading/parser/StreamParser.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// One movie is built on first use and its text node is shared by the four benchmarks. Three of
// them call the node's own glyph methods, while the anchor parses the character's raw bytes with a
// record layout written out by hand. Each iteration is credited with 4 * 250 = 1000 glyphs, so the
// item rates can be set side by side.
constexpr int kRuns = 4, kGlyphs = 250;

struct Bench {
    Bench()
    {
        qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 24 << 8);
        w.defineFont(2, 1, boxFont());
        std::vector<qvx::Text::Run> runs;
        for (int r = 0; r < kRuns; ++r) {
            std::vector<std::pair<uint32_t, int32_t>> glyphs;
            for (int g = 0; g < kGlyphs; ++g)
                glyphs.push_back({ uint32_t(g % 3), 120 });
            runs.push_back(run(glyphs, int16_t(300 * r), 240));
        }
        w.defineText(1, 2, text(runs));
        w.placeObject(placedAt(1, 2)).showFrame().end();
        movie = fixture.load(w);
        // The text is placed by the first frame's tags, so the frame is played before the node at
        // depth 1 is fetched.
        movie->advanceFrame();
        node = childAtDepth(movie->displayNode(), 1);
    }
    RunnerFixture fixture;
    ScriptPlayer* movie = nullptr;
    SObject* node = nullptr;
};

Bench& bench()
{
    // Never deleted, so the fixture behind the movie and node pointers lasts until the process
    // ends.
    static Bench* b = new Bench();
    return *b;
}

class Count final : public GlyphVisitor {
public:
    int visit(const GlyphInfo& g) override
    {
        sum += g.matrix.tx;
        return 1;
    }
    int64_t sum = 0;
};

void BM_Anchor_BareBitFields(benchmark::State& state)
{
    SCharacter* c = bench().node->character();
    for (auto _ : state) {
        StreamParser p;
        p.attach(c->data, 0, c->dataLength);
        p.setEnd(c->dataLength);
        int64_t sum = 0;
        // Skip to each record's entries as the walk does, then read them bare.
        render::MATRIX m;
        p.getMatrix(m);
        const int glyphBits = p.getByte(), advanceBits = p.getByte();
        for (int r = 0; r < kRuns; ++r) {
            // The skip is a fixed 12 bytes and lands on the glyph count, which relies on each
            // record having the same header fields; a shorter header would put the reader off. The
            // count is one byte, so kGlyphs must stay at 255 or below.
            p.setPosition(p.position() + 1 + 2 + 3 + 2 + 2 + 2);
            const int n = p.getByte();
            p.initBits();
            for (int i = 0; i < n; ++i)
                sum += p.getUBits(glyphBits) + p.getSBits(advanceBits);
            // The next skip is relative to position(), so reading has to return from bits to whole
            // bytes first.
            p.rewindBufferedBytes();
            p.initBits();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kGlyphs);
}

void BM_GlyphWalk(benchmark::State& state)
{
    for (auto _ : state) {
        Count count;
        benchmark::DoNotOptimize(bench().node->walkGlyphs(nullptr, count));
        benchmark::DoNotOptimize(count.sum);
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kGlyphs);
}

void BM_PointTestMiss(benchmark::State& state)
{
    for (auto _ : state) {
        // Both results start afresh in each iteration, so nothing found earlier carries over. The
        // point tested lies outside the stage rectangle of 0 to 8000 by 0 to 6000.
        int32_t nearest = -1;
        int64_t best = INT64_MAX;
        benchmark::DoNotOptimize(bench().node->glyphIndexAtPoint(-5000, -5000, 0, &nearest, &best));
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kGlyphs);
}

void BM_TextExtraction(benchmark::State& state)
{
    for (auto _ : state) {
        std::u16string out;
        bool breaks = false;
        benchmark::DoNotOptimize(bench().node->getStaticText(0, INT32_MAX, u"\n", out, breaks));
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kGlyphs);
}

}

BENCHMARK(BM_Anchor_BareBitFields);
BENCHMARK(BM_GlyphWalk);
BENCHMARK(BM_PointTestMiss);
BENCHMARK(BM_TextExtraction);
