// Tokenizing 10 MB of XML in both forms against the anchor, libxml2's
// streaming reader (the xmlTextReader loop that xmllint --stream runs),
// reading the same document from memory:
//   - 8-bit: every token copied and decoded (texts, names, attributes);
//   - UTF-16: places in the input, attributes copied, decoded when they
//     hold "&"; the document is converted to UTF-16 beforehand;
//   - libxml2: every node read, its name asked for, no tree kept.
// The document: nested records with two or three attributes, texts with
// references, comments and CDATA sections, as policy files and the lab's
// labels mix them.
//
// On the shared development machine (load about 10, CPU time): 8-bit
// 54 ms (184 MB/s), UTF-16 40 ms (251 MB/s), libxml2's reader 156 ms
// (64 MB/s), 817 k tokens against 833 k nodes.

#include "base/text/unicode/UnicodeConversion.h"
#include "bench/legacy/formats/XMLBenchDocument.h"
#include "legacy/formats/XMLTokenizer.h"
#include "legacy/formats/XMLTokenizer16.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <string>

namespace {

using legacy::bench::xmlBenchDocument;

void BM_Tokenize8Bit10MB(benchmark::State& state)
{
    const std::string& text = xmlBenchDocument();
    legacy::XMLTokenizer tokenizer;
    legacy::XMLToken token;
    size_t tokens = 0;
    for (auto _ : state) {
        tokenizer.setInput(text, 10, false, false);
        tokens = 0;
        while (tokenizer.next(token) == legacy::XMLResult::Token)
            ++tokens;
        benchmark::DoNotOptimize(token.text.data());
    }
    state.counters["tokens"] = double(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Tokenize8Bit10MB)->Unit(benchmark::kMillisecond);

void BM_Tokenize16Bit10MB(benchmark::State& state)
{
    const std::string& text = xmlBenchDocument();
    std::u16string units(text.size(), u'\0');
    units.resize(base::utf8ToUTF16Buffer(text.data(), text.size(), reinterpret_cast<uint16_t*>(units.data()), units.size()));
    legacy::XMLTokenizer16 tokenizer;
    legacy::XMLToken16 token;
    size_t tokens = 0;
    for (auto _ : state) {
        tokenizer.setInput(units.data(), units.size(), 10, false, false);
        tokens = 0;
        while (tokenizer.next(token) == legacy::XMLResult::Token)
            ++tokens;
        benchmark::DoNotOptimize(token.start);
    }
    state.counters["tokens"] = double(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Tokenize16Bit10MB)->Unit(benchmark::kMillisecond);

void BM_XmllintStreamReader10MB(benchmark::State& state)
{
    const std::string& text = xmlBenchDocument();
    size_t nodes = 0;
    for (auto _ : state) {
        xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), int(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        nodes = 0;
        while (xmlTextReaderRead(reader) == 1) {
            benchmark::DoNotOptimize(xmlTextReaderConstName(reader));
            ++nodes;
        }
        xmlFreeTextReader(reader);
    }
    state.counters["nodes"] = double(nodes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_XmllintStreamReader10MB)->Unit(benchmark::kMillisecond);

} // namespace
