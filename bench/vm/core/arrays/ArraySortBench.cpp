// Sorting 10^6 Numbers (numeric option) and 10^5 strings (default string
// order) through the Array sort, and the same sorts in node --jitless for
// reference (numbers through a subtracting comparator, node's numeric sort).
// Each iteration sorts a fresh copy; the copy is not timed.

#include "bench/vm/core/BenchCore.h"
#include "bench/vm/core/ReferenceRun.h"
#include "tests/vm/core/arrays/ArrayTypes.h"
#include "vm/core/arrays/ArraySort.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace qorex;

namespace {

// Times the Array sort on generated Numbers or strings and sets it beside a node process sorting
// the same amount. sortLoop fills a source array from Sequence once, then copies it for each
// iteration and sorts the copy. nodeSort passes the kind and count on the command line and reports
// the time the script prints.
constexpr uint32_t kNumbers = 1000000;
constexpr uint32_t kStrings = 100000;

// The sequence array_sort.js makes.
class Sequence {
public:
    // The state stays below 2^31, so the product stays below 2^62 and cannot overflow 64 bits.
    // From the seed 12345 the first value is 1406932606.
    uint32_t next()
    {
        m_state = (m_state * 1103515245ull + 12345) % 2147483648ull;
        return uint32_t(m_state);
    }

private:
    uint64_t m_state = 12345;
};

std::string base36(uint32_t v)
{
    std::string out;
    // The body runs at least once so that 0 gives "0" and not an empty string. Digits come out
    // lowest first and go in at the front: 36 gives "10".
    do {
        out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
        v /= 36;
    } while (v);
    return out;
}

class SortFixture {
public:
    SortFixture() : m_domain(m_bench.core()), m_types(m_bench.core(), m_bench.gc(), m_domain.domain()) { }
    OxmCore* core() { return m_bench.core(); }
    ArrayMaker maker() { return m_types.maker(); }

private:
    // The domain and the types are built from the core, so m_bench has to stay the first member.
    bench::BenchCore m_bench;
    test::RootedDomain m_domain;
    test::ArrayTypes m_types;
};

void sortLoop(benchmark::State& state, bool numbers)
{
    SortFixture fixture;
    OxmCore* core = fixture.core();
    ArrayMaker maker = fixture.maker();
    uint32_t count = numbers ? kNumbers : kStrings;
    ArrayObject* source = maker.make(count);
    Sequence sequence;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = sequence.next();
        // Dividing by 1024 is exact in a double and leaves fractions in most values, so the sort
        // compares real Numbers and not just integers: 1406932606 becomes 1373957.623046875.
        Atom a = numbers ? core->doubleToAtom(v / 1024.0)
                         : Atom(core->strings().newStringLatin1(("k" + base36(v)).c_str())) | AtomTag::kString;
        source->push(&a, 1);
    }
    int32_t options = numbers ? sort_options::kNumeric : 0;
    for (auto _ : state) {
        // Sorting one array again and again would give later iterations input that is already in
        // order, which costs a different amount.
        state.PauseTiming();
        ArrayObject* copy = maker.make(count);
        for (uint32_t i = 0; i < count; ++i) {
            Atom a = source->denseAt(i);
            copy->push(&a, 1);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(array_natives::sort(core, maker, copy->atom(), options));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// One run of the node sort.
void nodeSort(benchmark::State& state, const char* kind, uint32_t count)
{
    bench::reportReferenceRun(state, "node",
                       std::string("node --jitless ") + QX_BENCH_DIR "/array_sort.js " + kind + " " + std::to_string(count));
}

} // namespace

BENCHMARK_CAPTURE(sortLoop, numbers1e6, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(sortLoop, strings1e5, false)->Unit(benchmark::kMillisecond)->Iterations(3);
// Manual time makes the result the nanoseconds the script printed, without the start of the
// process. No item divisor is passed, so the figure covers the whole sort, as in sortLoop.
BENCHMARK_CAPTURE(nodeSort, numbers1e6, "numbers", kNumbers)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(nodeSort, strings1e5, "strings", kStrings)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
