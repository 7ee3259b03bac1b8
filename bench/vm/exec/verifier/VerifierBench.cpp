// Verification time per method of a block of the application's shape, each
// body a small loop over a local (13 instructions, two branches, one join).

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/VerifierHarness.h"
#include "tools/tvx/ApplicationShapedBlock.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace qorex;

// getlocal0 pushscope pushbyte 0 setlocal1 jump test; body: label getlocal1
// increment_i setlocal1; test: getlocal1 pushbyte 10 iflt body; returnvoid
const std::vector<uint8_t> kLoop = {0xD0, 0x30, 0x24, 0x00, 0xD5, 0x10, 0x04, 0x00, 0x00, 0x09, 0xD1,
                                    0xC0, 0xD5, 0xD1, 0x24, 0x0A, 0x15, 0xF5, 0xFF, 0xFF, 0x47};

void VerifyApplicationShapedBlock(benchmark::State& state)
{
    bench::BenchCore env;
    test::RootedDomain domain(env.core());
    test::VerifierHarness harness(env.core(), domain.domain());
    tvx::Block block = tvx::makeApplicationShapedBlock();
    for (tvx::MethodBody& body : block.bodies) {
        body.code = kLoop;
        body.maxStack = 3;
        body.localCount = std::max(body.localCount, 2u);
    }
    test::LoadedBlock loaded = harness.load(block);
    std::vector<uint32_t> methods;
    for (uint32_t m = 0; m < loaded.pool->methodCount(); ++m) {
        if (loaded.pool->getMethodInfo(m)->bodyPosition())
            methods.push_back(m);
    }
    for (auto _ : state) {
        for (uint32_t m : methods) {
            try {
                harness.verify(loaded, m);
            } catch (const ScriptException&) {
                state.SkipWithError("a method failed verification");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(methods.size()));
    state.counters["methods"] = double(methods.size());
    state.counters["per_method"] = benchmark::Counter(double(methods.size()),
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}
BENCHMARK(VerifyApplicationShapedBlock)->Unit(benchmark::kMillisecond);

} // namespace
