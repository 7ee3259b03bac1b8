// JSON.parse and JSON.stringify throughput on a generated 5 MB document
// (records of numbers, strings with escapes and non-ASCII text, booleans,
// nulls, nested arrays and objects), against RapidJSON on the same text and
// node's JSON (json_reference.js), which reads the text from a file.
// BM_JSONPairs prints, for parse and for stringify, the median and range of
// the ratio to node and to RapidJSON from alternated runs of each pair
// (processor time on both sides).

#include "bench/vm/core/BenchCore.h"
#include "bench/vm/core/PairedRatio.h"
#include "gc/roots/GCRoot.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/MiniRuntime.h"
#include "vm/builtins/json/JSONParser.h"
#include "vm/builtins/json/JSONStringifier.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

using namespace qorex;

namespace {

// A lower bound: makeDocument stops at the first record that reaches it.
constexpr size_t kDocumentBytes = 5 * 1024 * 1024;

// The same document on every run: a linear congruential sequence.
std::string makeDocument()
{
    // The state stays below 2^31, so the product stays below 2^62 and cannot overflow the
    // uint64_t, and the cast to uint32_t loses nothing.
    uint64_t state = 12345;
    auto next = [&] {
        state = (state * 1103515245ull + 12345) % 2147483648ull;
        return uint32_t(state);
    };
    std::string out = "[";
    for (uint32_t i = 0; out.size() < kDocumentBytes; ++i) {
        uint32_t v = next();
        if (i)
            out += ',';
        // One draw feeds all the varying fields. A draw of 1000 would give the score 1000.30, the
        // name "item 1000", ok false, the tags "a6", "b", 0 and -12e2, and x 0. The bytes C3 A9
        // are the UTF-8 form of one accented letter; the t after them is no hex digit, so it ends
        // the escape.
        out += "{\"id\":" + std::to_string(i) + ",\"score\":" + std::to_string(v % 100000) + "." +
               std::to_string(v % 97) + ",\"name\":\"item " + std::to_string(v) + "\",\"note\":\"line\\nbreak \\\"q\\\" " +
               "\xC3\xA9t\xC3\xA9\",\"ok\":" + (v & 1 ? "true" : "false") + ",\"none\":null,\"tags\":[\"a" +
               std::to_string(v % 7) + "\",\"b\"," + std::to_string(v % 1000) + ",-" + std::to_string(v % 13) +
               "e2],\"nested\":{\"depth\":{\"x\":" + std::to_string(v % 5) + "}}}";
    }
    return out + "]";
}

// Generated on the first call and kept, so the VM, RapidJSON and node work on the same bytes.
const std::string& document()
{
    static const std::string text = makeDocument();
    return text;
}

// The domain and the builtins are built from the core in m_bench, so m_bench has to be declared
// first. Members are destroyed in reverse, which takes both down while the core still exists.
class JSONFixture {
public:
    JSONFixture() : m_domain(m_bench.core()), m_builtins(m_bench.core(), m_domain.domain()) { }
    OxmCore* core() { return m_bench.core(); }
    Toplevel* toplevel() { return m_builtins.toplevel(); }

private:
    bench::BenchCore m_bench;
    test::RootedDomain m_domain;
    test::MiniRuntime m_builtins;
};

void BM_JSONParse(benchmark::State& state)
{
    JSONFixture fixture;
    String* text = fixture.core()->strings().newStringUTF8(document().data(), int32_t(document().size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONParser(fixture.toplevel(), text).parse());
    // The rate is based on the UTF-8 size of the document, here and in the other JSON benchmarks,
    // whatever form the text has inside the VM.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

void BM_JSONStringify(benchmark::State& state)
{
    JSONFixture fixture;
    String* text = fixture.core()->strings().newStringUTF8(document().data(), int32_t(document().size()));
    // Parsed once before the loop, so only the writing is timed.
    Atom value = JSONParser(fixture.toplevel(), text).parse();
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONStringifier(fixture.toplevel(), nullptr, nullptr, nullptr, nullptr).stringify(value));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

void BM_RapidJSONParse(benchmark::State& state)
{
    for (auto _ : state) {
        // A new document each round, so allocating and freeing the tree is part of the measured
        // time.
        rapidjson::Document d;
        d.Parse(document().data(), document().size());
        benchmark::DoNotOptimize(d.IsArray());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

void BM_RapidJSONStringify(benchmark::State& state)
{
    rapidjson::Document d;
    d.Parse(document().data(), document().size());
    for (auto _ : state) {
        // A new buffer each round, so its growth is timed too and the output does not pile up.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

// The document in a file for node.
std::string documentFile()
{
    // The file is written on the first call only; later calls return the path. Binary mode keeps
    // the bytes equal to those the other parsers get.
    static const std::string path = [] {
        std::string p = "/tmp/qx_json_bench_document.json";
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fwrite(document().data(), 1, document().size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

// There is no loop over state here; reportReferenceRun is given the state and the command line.
// The benchmarks that use this are registered with manual time, so the reported time is the one
// set on the state and not the time spent around the node process.
void nodeRun(benchmark::State& state, const char* mode)
{
    bench::reportReferenceRun(state, "node",
                              std::string("node ") + QX_BENCH_DIR + "/json_reference.js " + mode + " " + documentFile());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}

void BM_NodeJSONParse(benchmark::State& state) { nodeRun(state, "parse"); }
void BM_NodeJSONStringify(benchmark::State& state) { nodeRun(state, "stringify"); }

void BM_JSONPairs(benchmark::State& state)
{
    constexpr int kPairs = 7;
    JSONFixture fixture;
    String* text = fixture.core()->strings().newStringUTF8(document().data(), int32_t(document().size()));
    // Registers the address of the local variable with the collector, so the string stays
    // reachable while the runs below allocate. Both roots are declared after the fixture and so
    // are removed before its collector goes away.
    KKgc::GCRoot textRoot(fixture.core()->gc(), &text, sizeof(text));
    Atom value = JSONParser(fixture.toplevel(), text).parse();
    KKgc::GCRoot valueRoot(fixture.core()->gc(), &value, sizeof(value));
    // Each of these lambdas performs one run and returns its nanoseconds, the form in which
    // alternatePairs takes both sides. They capture by reference and so use the rooted variables.
    auto parse = [&] { return bench::timeNanos([&] { benchmark::DoNotOptimize(JSONParser(fixture.toplevel(), text).parse()); }); };
    auto stringify = [&] {
        return bench::timeNanos([&] {
            benchmark::DoNotOptimize(JSONStringifier(fixture.toplevel(), nullptr, nullptr, nullptr, nullptr).stringify(value));
        });
    };
    auto rapidParse = [&] {
        return bench::timeNanos([&] {
            rapidjson::Document d;
            d.Parse(document().data(), document().size());
            benchmark::DoNotOptimize(d.IsArray());
        });
    };
    // Kept outside the lambda so that rapidStringify times the writing alone, as stringify does
    // with the value parsed above.
    rapidjson::Document parsed;
    parsed.Parse(document().data(), document().size());
    auto rapidStringify = [&] {
        return bench::timeNanos([&] {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            parsed.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetSize());
        });
    };
    std::string node = std::string("node ") + QX_BENCH_DIR + "/json_reference.js ";
    for (auto _ : state) {
        bench::reportPairs(state, "JSON.parse", "rapidjson", bench::alternatePairs(kPairs, parse, rapidParse));
        bench::reportPairs(state, "JSON.stringify", "rapidjson", bench::alternatePairs(kPairs, stringify, rapidStringify));
        // Without node the comparison with RapidJSON is still reported and only the node pairs are
        // left out.
        if (bench::isInstalled("node")) {
            bench::reportPairs(state, "JSON.parse", "node", bench::alternatePairs(kPairs, parse, [&] {
                return bench::referenceNanos(node + "parse " + documentFile());
            }));
            bench::reportPairs(state, "JSON.stringify", "node", bench::alternatePairs(kPairs, stringify, [&] {
                return bench::referenceNanos(node + "stringify " + documentFile());
            }));
        }
    }
}

} // namespace

// One iteration is enough, because its body already makes kPairs runs of each side for each
// comparison.
BENCHMARK(BM_JSONPairs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONStringify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSONParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJSONStringify)->Unit(benchmark::kMillisecond);
// Each iteration launches a node process, so the count is fixed at 3 instead of being raised until
// a minimum time is reached.
BENCHMARK(BM_NodeJSONParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_NodeJSONStringify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
