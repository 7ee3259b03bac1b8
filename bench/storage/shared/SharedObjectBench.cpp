// The per-frame cost of keeping a lab-sized state on disk: 500 properties
// of about 100 bytes each (some 50 KB of image). "detect" is the check
// every frame runs while nothing changed (build the image, compare it);
// "flush" changes one property and writes the file. Both print their
// milliseconds against the 16.7 ms frame of 60 frames per second.

#include "bench/vm/core/BuiltinLibraryBench.h"
#include "storage/shared/SharedObjectImpl.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qorex {
namespace {

// A single object, filled and flushed once in a temporary folder, serves both benchmarks. Each
// takes its own steady_clock readings around just the call under test, sums them and hands the
// total to report(), so checks and property changes stay out of ms_per_call, though not out of the
// library's own time column. The unchanged check is registered first and sees the object as the
// constructor left it; the flush benchmark then alters it.
constexpr double kFrameBudgetMs = 16.7;
constexpr int kProperties = 500;

class LabState {
public:
    LabState()
    {
        char pattern[] = "/tmp/qx-sobench-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        storage::SharedObjectPaths paths;
        paths.filePath = m_folder + "/state.sol";
        m_object = std::make_unique<storage::SharedObjectImpl>(toplevel(), "state", paths, false);
        OxmObject* data = ClassClosure::newInstanceObject(toplevel()->getBuiltinClass(BuiltinClassId::Object));
        for (int i = 0; i < kProperties; ++i) {
            const std::string name = "entry" + std::to_string(i);
            // For i = 27 this is "value 27 " and 90 times 'b', 99 characters; over all entries the
            // length runs from 98 to 100.
            const std::string value = "value " + std::to_string(i) + " " + std::string(90, char('a' + i % 26));
            data->setAtomProperty(str(name)->toAtom(), str(value)->toAtom());
        }
        m_object->setData(data);
        // Writes the starting state before any timing, so that the benchmarks begin from an object
        // already flushed.
        m_object->flush();
    }
    ~LabState() { std::filesystem::remove_all(m_folder); }

    Toplevel* toplevel() const { return m_library.toplevel(); }
    String* str(const std::string& s) const { return m_library.core()->strings().internStringLatin1(s.c_str(), int32_t(s.size())); }
    storage::SharedObjectImpl& object() { return *m_object; }

private:
    // Declared before m_object, so it is built first and destroyed last: the shared object is
    // given this library's toplevel.
    bench::BuiltinLibraryBench m_library;
    std::string m_folder;
    std::unique_ptr<storage::SharedObjectImpl> m_object;
};

LabState& state()
{
    static LabState s;
    return s;
}

void report(benchmark::State& bs, double seconds)
{
    // For example, 0.5 s summed over 1000 iterations is 0.5 ms per call, a budget_share of about
    // 0.03.
    const double ms = seconds * 1000.0 / double(bs.iterations());
    bs.counters["ms_per_call"] = ms;
    bs.counters["budget_ms"] = kFrameBudgetMs;
    bs.counters["budget_share"] = ms / kFrameBudgetMs;
    bs.counters["image_bytes"] = double(state().object().size());
}

void BM_DetectUnchanged(benchmark::State& bs)
{
    storage::SharedObjectImpl& o = state().object();
    double seconds = 0;
    for (auto _ : bs) {
        const auto start = std::chrono::steady_clock::now();
        o.detectChanges();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Tested after the clock is read, so it adds nothing to the sum. A dirty object here would
        // mean the figure is not that of the unchanged case.
        if (o.isDirty())
            bs.SkipWithError("an unchanged state was seen as changed");
    }
    report(bs, seconds);
}

void BM_FlushOneChange(benchmark::State& bs)
{
    LabState& s = state();
    int counter = 0;
    double seconds = 0;
    for (auto _ : bs) {
        // The rising counter gives each pass of the loop a value different from the one before, so
        // there is a change to write each time. Making the string and setting the property come
        // before the clock starts.
        s.object().data()->setAtomProperty(s.str("entry0")->toAtom(), s.str("changed " + std::to_string(++counter))->toAtom());
        const auto start = std::chrono::steady_clock::now();
        const bool ok = s.object().flush();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok)
            bs.SkipWithError("flush failed");
    }
    report(bs, seconds);
}

BENCHMARK(BM_DetectUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlushOneChange)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qorex
