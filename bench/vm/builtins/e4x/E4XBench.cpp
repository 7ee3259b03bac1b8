// Parsing and writing a document of about 1 MB: records with attributes,
// text with entity references, a namespace declaration and a comment.

#include "bench/vm/core/BenchCore.h"
#include "vm/builtins/e4x/E4XNode.h"
#include "vm/builtins/e4x/E4XSerializer.h"
#include "vm/builtins/e4x/E4XTreeBuilder.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace qorex;

// The size is tested before a record is added, so the text passes 1 MiB by less than one record
// plus the closing tag. The m prefix on each item resolves to the declaration on the root element.
std::string megabyteDocument()
{
    std::string text = "<catalog xmlns:m='urn:meta'>";
    for (int i = 0; text.size() < (1u << 20); ++i) {
        std::string n = std::to_string(i);
        text += "<item id='" + n + "' m:kind='entry'><name>Item &amp; number " + n
              + "</name><price currency='EUR'>" + n + ".50</price><!-- note " + n
              + " --><tags><tag>a</tag><tag>b</tag></tags></item>\n";
    }
    return text + "</catalog>";
}

// Holds the source text and two slots of root memory, which the collector scans: slot 0 for the
// source string, slot 1 for a tree. There is no destructor, so whoever creates a Document has to
// free roots while the BenchCore is still alive.
struct Document {
    explicit Document(bench::BenchCore& f)
        : text(megabyteDocument())
    {
        roots = static_cast<void**>(f.gc()->allocRootMemory(2 * sizeof(void*)));
        roots[0] = f.core()->strings().newStringUTF8(text.c_str(), int32_t(text.size()));
    }
    String* source() const { return static_cast<String*>(roots[0]); }
    std::string text;
    void** roots;
};

void ParseMegabyte(benchmark::State& state)
{
    bench::BenchCore f;
    Document doc(f);
    E4XParseOptions options;
    options.compatibility = f.core()->defaultCompatibility();
    // The tree is not stored in a slot, so each round leaves its tree to the collector, whose work
    // can then fall into the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(parseE4XTree(f.core(), doc.source(), options));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.text.size()));
    // Has to run before f goes out of scope, because f owns the collector that the memory came
    // from.
    f.gc()->freeRootMemory(doc.roots);
}

void WriteMegabyte(benchmark::State& state)
{
    bench::BenchCore f;
    Document doc(f);
    E4XParseOptions options;
    options.compatibility = f.core()->defaultCompatibility();
    // Parsed once, outside the timing. Slot 1 keeps the tree reachable while the writer allocates
    // its strings.
    doc.roots[1] = parseE4XTree(f.core(), doc.source(), options);
    auto* root = static_cast<E4XNode*>(doc.roots[1]);
    XMLSettings settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(e4xToXMLString(f.core(), root, settings));
    // Counts the bytes of the source text, not of the written string, so the rate has the same
    // base as in ParseMegabyte.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.text.size()));
    f.gc()->freeRootMemory(doc.roots);
}

} // namespace

BENCHMARK(ParseMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteMegabyte)->Unit(benchmark::kMillisecond);
