// Lookups of a type name through a three-domain chain: a hit (cached after
// the first lookup) and a miss (every cache and definition table probed),
// directly in the domain and through a block by multiname.

#include "bench/vm/core/BenchCore.h"
#include "gc/roots/GCRoot.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/DefinitionBlock.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/exec/domainlookup/DomainManager.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qorex;

// Takes the block through its byte form: written out, then parsed into the domain. The initializer
// brings no natives, since its method and class counts are both 0.
PoolObject* parseInto(OxmCore* core, Domain* domain, const tvx::Block& block)
{
    std::vector<uint8_t> bytes = tvx::writeBlock(block);
    NativeInitializer plain(core, nullptr, nullptr, 0, 0);
    return BytecodeParser::parse(core, bytes.data(), bytes.size(), nullptr, domain, &plain, 0);
}

// A root defining Object and pkg::Widget, a child, and a grandchild whose block is the one asking.
struct Chain {
    // Fills the slots in dependency order. Each object is stored in kept as soon as it exists, so
    // the root covers it while later steps allocate.
    explicit Chain(bench::BenchCore& env)
        : core(env.core())
        , root(env.gc(), kept, sizeof kept)
    {
        auto* top = Domain::create(core, nullptr);
        kept[0] = top;
        parseInto(core, top, test::makeObjectLibraryBlock());
        kept[1] = parseInto(core, top, test::makeDefinitionBlock("pkg", "Widget").block);
        // Each domain names the one before it as its parent, so Widget lies two levels above the
        // leaf: a lookup from the leaf passes kept[3] and kept[2] before it reaches kept[0].
        kept[2] = Domain::create(core, top);
        kept[3] = Domain::create(core, static_cast<Domain*>(kept[2]));
        // The asking block defines only pkg::Asking, so Widget is not found among its own
        // definitions and has to come from the root domain.
        kept[4] = parseInto(core, leaf(), test::makeDefinitionBlock("pkg", "Asking").block);
        kept[5] = core->namespaces().internNamespace(core->namespaces().newNamespace(core->strings().internStringLatin1("pkg"), NamespaceKind::Public, 0));
    }
    // The accessors cast from void*, so each index must match the type the constructor stored
    // there. Changing the slot order means changing both.
    Domain* leaf() const { return static_cast<Domain*>(kept[3]); }
    PoolObject* askingPool() const { return static_cast<PoolObject*>(kept[4]); }
    Namespace* pkg() const { return static_cast<Namespace*>(kept[5]); }
    String* name(const char* text) const { return core->strings().internStringLatin1(text); }

    OxmCore* core;
    // Declared before root, so the array is already zeroed when its address range is registered,
    // and is still there when the root is destroyed.
    void* kept[6] = {};
    KKgc::GCRoot root;
};

void lookInDomain(benchmark::State& state, const char* name)
{
    bench::BenchCore env;
    // Declared after env, so the chain and its root are destroyed first, while the collector they
    // use still exists.
    Chain chain(env);
    // The name is interned before the loop, which leaves only findTraits in the measured time.
    String* s = chain.name(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.leaf()->findTraits(s, chain.pkg(), LookupCache::Yes));
}

void DomainLookupHit(benchmark::State& state) { lookInDomain(state, "Widget"); }
// No block in the chain defines Gadget, so no domain can answer the lookup.
void DomainLookupMiss(benchmark::State& state) { lookInDomain(state, "Gadget"); }
BENCHMARK(DomainLookupHit);
BENCHMARK(DomainLookupMiss);

void lookThroughPool(benchmark::State& state, const char* name)
{
    bench::BenchCore env;
    Chain chain(env);
    DomainManager manager(env.core());
    Multiname multiname(chain.pkg(), chain.name(name), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.findTraitsInPoolByMultiname(chain.askingPool(), multiname));
}

void PoolMultinameLookupHit(benchmark::State& state) { lookThroughPool(state, "Widget"); }
void PoolMultinameLookupMiss(benchmark::State& state) { lookThroughPool(state, "Gadget"); }
BENCHMARK(PoolMultinameLookupHit);
BENCHMARK(PoolMultinameLookupMiss);

} // namespace
