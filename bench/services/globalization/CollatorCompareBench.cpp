// Collator.compare through the bound class over 10 000 word pairs, against
// the anchor: ucol_strcoll on one open collator of the same locale over the
// same pairs. Prints ns per comparison for each and the ratio.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using coreplayer::test::DisplayWorld;

// Each benchmark iteration compares all 10 000 pairs, so the 20 iterations set at registration
// make 200 000 timed comparisons.
constexpr size_t kPairs = 10000;

// Words of two to five syllables, some with accents and capitals, from a
// fixed seed: the same pairs in every run.
std::vector<std::u16string> words()
{
    static const char16_t* const syllables[] = {u"ka", u"re", u"mi", u"so", u"tu", u"\u00e9l", u"an", u"\u00f6r",
                                                u"ba", u"ci", u"do", u"f\u00fc", u"ga", u"h\u00e5", u"in", u"jo"};
    std::vector<std::u16string> out;
    uint32_t seed = 12345;
    // The seed wraps modulo 2^32 and only its upper 16 bits are returned. From 12345 the first
    // call gives 54236, and 54236 % 4 is 0, so the first word has 2 + 0 = 2 syllables.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // Pair i is made of words 2i and 2i + 1, hence twice kPairs words.
    for (size_t i = 0; i < 2 * kPairs; ++i) {
        std::u16string w;
        for (uint32_t n = 2 + next() % 4; n; --n)
            w += syllables[next() % 16];
        // About one word in five gets a capital. Every syllable starts with a letter whose capital
        // lies 32 code units lower, accented ones too: U+00E9 becomes U+00C9. A new syllable must
        // keep to this.
        if (next() % 5 == 0)
            w[0] = char16_t(w[0] - 32);
        out.push_back(w);
    }
    return out;
}

// Stays 0 until the anchor has run. CollatorCompare divides by it, so it leaves the ratio out when
// the anchor was filtered away.
double g_anchorNs = 0;

void UcolStrcollAnchor(benchmark::State& state)
{
    // The words are made and the collator is opened before the clock starts, so neither is part of
    // the figure.
    const std::vector<std::u16string> w = words();
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open("en_US", &error);
    int64_t compares = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < kPairs; ++i)
            benchmark::DoNotOptimize(ucol_strcoll(collator, w[2 * i].data(), int32_t(w[2 * i].size()), w[2 * i + 1].data(),
                                                  int32_t(w[2 * i + 1].size())));
        compares += kPairs;
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - began;
    ucol_close(collator);
    g_anchorNs = compares ? spent.count() / double(compares) : 0;
    state.counters["ns_per_compare"] = g_anchorNs;
}

void CollatorCompare(benchmark::State& state)
{
    const std::vector<std::u16string> w = words();
    double ns = 0;
    DisplayWorld::run([&](DisplayWorld& world) {
        qorex::Atom collator = world.make("zolvo.globalization.Collator", {world.str("en-US")});
        KKgc::GCRoot holdCollator(world.player->gc(), &collator, sizeof collator);
        // Rooted before the texts are made: a collection may run meanwhile.
        std::vector<qorex::Atom> texts(w.size(), qorex::kUndefinedAtom);
        // The root covers the vector's present storage by address and size. The vector therefore
        // has its full length already and is filled by index; growing it would move the atoms out
        // of the rooted range.
        KKgc::GCRoot hold(world.player->gc(), texts.data(), texts.size() * sizeof(qorex::Atom));
        for (size_t i = 0; i < w.size(); ++i)
            texts[i] = world.core.strings().newStringUTF16(w[i].data(), int32_t(w[i].size()))->toAtom();
        auto* object = qorex::atomPointer<qorex::OxmObject>(collator);
        const qorex::Multiname compare = world.name("compare");
        int64_t compares = 0;
        const auto began = std::chrono::steady_clock::now();
        for (auto _ : state) {
            for (size_t i = 0; i < kPairs; ++i) {
                // Slot 0 holds the receiver and the count of 2 covers just the two texts after it.
                qorex::Atom argv[3] = {collator, texts[2 * i], texts[2 * i + 1]};
                benchmark::DoNotOptimize(qorex::callPropertyByBinding(object, compare, 2, argv));
            }
            compares += kPairs;
        }
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - began;
        ns = compares ? spent.count() / double(compares) : 0;
    });
    state.counters["ns_per_compare"] = ns;
    if (g_anchorNs > 0)
        state.counters["compare_vs_ucol_strcoll"] = ns / g_anchorNs;
}

// The anchor is registered first because benchmarks run in this order by default and the second
// one needs its figure.
BENCHMARK(UcolStrcollAnchor)->Iterations(20);
BENCHMARK(CollatorCompare)->Iterations(20);

} // namespace
