// Insertion with growth and lookups in pointer-keyed and string-keyed tables.
#include "base/hashtable/HashTable.h"
#include "base/hashtable/StringHashTable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using base::HashTable;
using base::StringHashTable;

static void WordInsertFromEmpty(benchmark::State& state)
{
    const auto n = state.range(0);
    for (auto _ : state) {
        HashTable table(15);
        for (int64_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(table.insert(static_cast<HashTable::Word>(i * 8 + 0x1000), 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(WordInsertFromEmpty)->Arg(100)->Arg(10000);

static void WordLookup(benchmark::State& state)
{
    const auto n = state.range(0);
    HashTable table(15);
    for (int64_t i = 0; i < n; ++i)
        (void)table.insert(static_cast<HashTable::Word>(i * 8 + 0x1000), i);
    int64_t i = 0;
    for (auto _ : state) {
        HashTable::Word value = 0;
        benchmark::DoNotOptimize(table.lookup(static_cast<HashTable::Word>((i++ % n) * 8 + 0x1000), &value));
    }
}
BENCHMARK(WordLookup)->Arg(1000)->Arg(100000);

static void StringLookupNoCase(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back("charset-name-" + std::to_string(i));
    std::vector<std::string> upper;
    for (const auto& n : names) {
        std::string u = n;
        for (char& c : u)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
        upper.push_back(u);
    }
    StringHashTable table(15, 0);
    for (size_t i = 0; i < names.size(); ++i)
        (void)table.insert(names[i].c_str(), i);
    size_t i = 0;
    for (auto _ : state) {
        HashTable::Word value = 0;
        benchmark::DoNotOptimize(table.lookup(upper[i++ % upper.size()].c_str(), &value));
    }
}
BENCHMARK(StringLookupNoCase);
