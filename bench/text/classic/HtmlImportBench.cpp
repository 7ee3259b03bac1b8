// htmlText into a text field against the anchor, libxml2's HTML parser
// (htmlReadMemory building its document tree) reading the same 100 KB:
//   - the field: the whole import (tokenizing, the tag dialect, insertion)
//     and the reflow at 300 px that ends it, DejaVu Sans 12 px embedded;
//   - libxml2: parsing to a tree, no layout at all.
// The text is paragraphs of words with FONT COLOR and SIZE, B and I runs,
// as the lab's info boxes write them.
//
// On the shared development machine (load about 37, CPU time): the field's
// import and reflow of the 100 KB (44.6 k characters, 1045 lines) 15.7 ms
// against libxml2's 6.6 ms for the parse alone.

#include "tests/text/classic/FieldTestSupport.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <random>
#include <string>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr size_t kLargeText = 100 * 1024;

std::string htmlParagraphs(size_t bytes)
{
    static const char* const words[] = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "then",
        "naps", "in", "warm", "sun", "while", "birds", "sing", "above", "hedges", "of", "green", "fields" };
    static const char* const colours[] = { "#FF0000", "#0080C0", "#202020" };
    std::mt19937 random(11);
    std::string out = "<p>";
    int inParagraph = 0;
    while (out.size() < bytes) {
        const std::string word = words[random() % (sizeof words / sizeof *words)];
        switch (random() % 8) {
        case 0: out += "<font color=\"" + std::string(colours[random() % 3]) + "\" size=\"14\">" + word + "</font>"; break;
        case 1: out += "<b>" + word + "</b>"; break;
        case 2: out += "<i>" + word + "</i>"; break;
        default: out += word; break;
        }
        if (++inParagraph == 60) {
            out += ".</p><p>";
            inParagraph = 0;
        } else {
            out += ' ';
        }
    }
    return out + "</p>";
}

void BM_FieldImportHtml100KB(benchmark::State& state)
{
    FieldMovie movie(10, "DefineEditText id=3 bounds=0,6000,0,20000 font=1 height=240 flags=0x360\nPlaceObject depth=1 id=3\n");
    text::RichEdit* f = movie.field();
    if (!f) {
        state.SkipWithError("no field");
        return;
    }
    const std::string html = htmlParagraphs(kLargeText);
    for (auto _ : state) {
        // A different text each time, so the import is never skipped.
        f->importHtml(state.iterations() % 2 ? html : html + " ", true);
        benchmark::DoNotOptimize(f->lineCount());
    }
    state.counters["lines"] = f->lineCount();
    state.counters["chars"] = f->length();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
}
BENCHMARK(BM_FieldImportHtml100KB)->Unit(benchmark::kMillisecond);

void BM_LibxmlHtmlReadMemory100KB(benchmark::State& state)
{
    const std::string html = htmlParagraphs(kLargeText);
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(html.data(), int(html.size()), nullptr, "UTF-8",
            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
}
BENCHMARK(BM_LibxmlHtmlReadMemory100KB)->Unit(benchmark::kMillisecond);

} // namespace
