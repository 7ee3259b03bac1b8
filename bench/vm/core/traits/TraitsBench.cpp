// Binding lookup by name and the subtype test, on a chain of twelve
// classes (the last four found through the secondary lists) that declare
// eight methods each, the last one implementing an interface.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/TypeBlockBuilder.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qorex;

constexpr int kDepth = 12;
constexpr int kMethodsPerClass = 8;

// The domain is what links separate blocks: a definition from a block parsed earlier into it can
// be named as a base by a later one.
PoolObject* parsePlain(OxmCore* core, DefinitionDomain* domain, const std::vector<uint8_t>& bytes)
{
    NativeInitializer plain(core, nullptr, nullptr, 0, 0);
    return BytecodeParser::parse(core, bytes.data(), bytes.size(), nullptr, domain, &plain, 0);
}

struct Chain {
    bench::BenchCore env;
    test::RootedDomain domain { env.core() };
    PoolObject* pool = nullptr;
    Traits* classes[kDepth + 1] = {};   // [0] Object; all held by the pool
    Traits* iface = nullptr;
    Traits* unrelated = nullptr;

    Chain()
    {
        // Has to be parsed first, into the same domain, because the second block names Object as
        // the base of C1 without defining it.
        parsePlain(env.core(), domain.domain(), tvx::writeBlock(test::makeObjectLibraryBlock()));
        test::TypeBlockBuilder b;
        auto& p = b.pool();
        uint32_t ifaceName = p.internPackageQName("", "I");
        // Added first so that the interface takes class index 0. C1 to C12 then get the indices 1
        // to 12, which is why a level can be used directly as a class index below, and Unrelated
        // gets 13, or kDepth + 1.
        b.addClass({ifaceName, 0, kInstanceInterface});
        uint32_t base = p.internPackageQName("", "Object");
        for (int level = 1; level <= kDepth; ++level) {
            std::vector<tvx::Trait> traits;
            for (int m = 0; m < kMethodsPerClass; ++m) {
                // The text carries level and position, such as m12_3, so no class redeclares a
                // name of its base. methodName builds the same text and must change together with
                // this line.
                std::string name = "m" + std::to_string(level) + "_" + std::to_string(m);
                traits.push_back(test::TypeBlockBuilder::trait(p.internPackageQName("", name), TraitKind::Method, b.method()));
            }
            uint32_t name = p.internPackageQName("", "C" + std::to_string(level));
            std::vector<uint32_t> interfaces;
            if (level == kDepth)
                interfaces.push_back(ifaceName);
            b.addClass({name, base, kInstanceSealed, interfaces, traits});
            // Hands the name just defined to the next round, so C1 extends Object, C2 extends C1,
            // and so on.
            base = name;
        }
        // Extending C10 puts this class at the same depth as C11, so testing the leaf against it
        // has to go through the secondary list. A class directly below Object would be shallow
        // enough for the primary check and would not measure that miss.
        b.addClass({p.internPackageQName("", "Unrelated"), p.internPackageQName("", "C10")});
        pool = parsePlain(env.core(), domain.domain(), tvx::writeBlock(b.finish()));
        iface = pool->getClassTraits(0)->instanceTraits();
        for (int level = 1; level <= kDepth; ++level)
            classes[level] = pool->getClassTraits(uint32_t(level))->instanceTraits();
        // Object belongs to the other block's pool, so it is reached as the base of C1 instead of
        // by a class index.
        classes[0] = classes[1]->base();
        unrelated = pool->getClassTraits(kDepth + 1)->instanceTraits();
        classes[kDepth]->resolveSignatures(PoolChecks::Raise);
    }
    String* methodName(int level, int m)
    {
        std::string name = "m" + std::to_string(level) + "_" + std::to_string(m);
        return env.core()->strings().internStringLatin1(name.c_str());
    }
};

// Range: the level (1 = the root of the chain) that declares the name.
void FindBindingByName(benchmark::State& state)
{
    Chain chain;
    int level = int(state.range(0));
    // Name, namespace and bindings are fetched before the loop, leaving only findBinding in the
    // timing. The second argument can be any position below kMethodsPerClass.
    String* name = chain.methodName(level, 3);
    Namespace* ns = chain.env.core()->namespaces().getPublicNamespace(0);
    TraitsBindings* bindings = chain.classes[kDepth]->getTraitsBindings();
    for (auto _ : state)
        benchmark::DoNotOptimize(bindings->findBinding(name, ns));
    // The search begins at the leaf, level 12, and walks towards the root: a name of level 12
    // takes 1 level, one of level 6 takes 7 and one of level 1 takes all 12.
    state.counters["levels_searched"] = double(kDepth - level + 1);
}
BENCHMARK(FindBindingByName)->Arg(kDepth)->Arg(kDepth / 2)->Arg(1);

// Range: 0 primary supertype, 1 secondary (cached hit), 2 interface, 3 a miss through the secondary list.
void IsSubtypeOf(benchmark::State& state)
{
    Chain chain;
    Traits* leaf = chain.classes[kDepth];
    // The order is tied to the benchmark's range and to the expected answer below, where index 3
    // alone is a miss.
    const Traits* targets[] = {chain.classes[4], chain.classes[kDepth - 1], chain.iface, chain.unrelated};
    const Traits* target = targets[state.range(0)];
    bool expected = state.range(0) != 3;
    bool result = false;
    for (auto _ : state) {
        result = leaf->isSubtypeOf(target);
        benchmark::DoNotOptimize(result);
    }
    // Checked once after the loop, so the comparison costs nothing in the timing while a wrong
    // answer still fails the run.
    if (result != expected)
        state.SkipWithError("wrong subtype answer");
}
BENCHMARK(IsSubtypeOf)->DenseRange(0, 3);

} // namespace
