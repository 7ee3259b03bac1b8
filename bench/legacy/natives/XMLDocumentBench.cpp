// Reading 10 MB of XML into a legacy XML document and writing it back,
// against the anchor, libxml2 building its tree from the same text
// (xmlReadMemory) and writing it (xmlDocDumpMemory), in process:
//   - read: the tree of node records alone (no script objects; the
//     attributes objects are made), from the text already in UTF-16;
//   - write: the document's text, declaration included, in UTF-16.
// A new heap each read, made and destroyed outside the timing.
// The document: bench/legacy/formats/XMLBenchDocument.h (571 k nodes).
//
// On the shared development machine (load about 8, medians of 3): read
// 259 ms (39 MB/s) against libxml2's 359 ms (28 MB/s); write 58 ms
// (174 MB/s) against libxml2's 60 ms (166 MB/s).

#include "base/text/unicode/UnicodeConversion.h"
#include "bench/legacy/formats/XMLBenchDocument.h"
#include "legacy/natives/XMLNode.h"
#include "legacy/natives/XMLText.h"
#include "legacy/objects/ScriptHeap.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

namespace {

using legacy::bench::xmlBenchDocument;

const std::u16string& documentUnits()
{
    static const std::u16string units = [] {
        const std::string& text = xmlBenchDocument();
        std::u16string out(text.size(), u'\0');
        out.resize(base::utf8ToUTF16Buffer(text.data(), text.size(), reinterpret_cast<uint16_t*>(out.data()), out.size()));
        return out;
    }();
    return units;
}

size_t countNodes(const legacy::TV2XMLNode* node)
{
    size_t count = 1;
    for (const legacy::TV2XMLNode* child : node->children())
        count += countNodes(child);
    return count;
}

void BM_ReadDocument10MB(benchmark::State& state)
{
    const std::u16string& units = documentUnits();
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto heap = std::make_unique<legacy::ScriptHeap>();
        legacy::TV2XMLDocument* document = legacy::TV2XMLDocument::make(*heap);
        document->ignoreWhiteState = legacy::TV2XMLDocument::kKeepWhite;
        state.ResumeTiming();
        legacy::xmltext::parse(*heap, document, units);
        state.PauseTiming();
        if (document->status != 0)
            state.SkipWithError("the document did not read cleanly");
        nodes = countNodes(document);
        heap.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xmlBenchDocument().size()));
}
BENCHMARK(BM_ReadDocument10MB)->Unit(benchmark::kMillisecond);

void BM_WriteDocument10MB(benchmark::State& state)
{
    legacy::ScriptHeap heap;
    legacy::TV2XMLDocument* document = legacy::TV2XMLDocument::make(heap);
    document->ignoreWhiteState = legacy::TV2XMLDocument::kKeepWhite;
    legacy::xmltext::parse(heap, document, documentUnits());
    size_t units = 0;
    for (auto _ : state) {
        const std::u16string text = legacy::xmltext::documentToString(heap, document);
        units = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["units"] = double(units);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xmlBenchDocument().size()));
}
BENCHMARK(BM_WriteDocument10MB)->Unit(benchmark::kMillisecond);

void BM_Libxml2ReadTree10MB(benchmark::State& state)
{
    const std::string& text = xmlBenchDocument();
    for (auto _ : state) {
        xmlDocPtr document = xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        xmlFreeDoc(document);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Libxml2ReadTree10MB)->Unit(benchmark::kMillisecond);

void BM_Libxml2WriteTree10MB(benchmark::State& state)
{
    const std::string& text = xmlBenchDocument();
    xmlDocPtr document = xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    int bytes = 0;
    for (auto _ : state) {
        xmlChar* out = nullptr;
        xmlDocDumpMemory(document, &out, &bytes);
        benchmark::DoNotOptimize(out);
        xmlFree(out);
    }
    xmlFreeDoc(document);
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Libxml2WriteTree10MB)->Unit(benchmark::kMillisecond);

} // namespace
