// Any bytes parse to a pool or raise a script error, never crash, hang or
// read outside the block. An accepted block has every string made, its
// multinames decoded and an environment made, and collections run between
// inputs so the tracers of half-built pools are exercised too.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/BytecodeParser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qorex;

namespace {

struct FuzzCore {
    bench::BenchCore env;
    test::RootedDomain domain {env.core()};
};

FuzzCore* g_core = nullptr;

void noop() { }

// Plain, or with native entries for the first methods and classes: the
// relaxed checks of the runtime's own libraries.
PoolObject* parse(const uint8_t* data, size_t size, bool withNatives = false)
{
    constexpr int32_t kEntries = 16;
    NativeInitializer natives(g_core->env.core(), nullptr, nullptr, withNatives ? kEntries : 0, withNatives ? kEntries : 0);
    if (withNatives) {
        NativeMethodEntry methods[kEntries + 1];
        NativeClassEntry classes[kEntries + 1];
        for (int32_t i = 0; i < kEntries; ++i) {
            methods[i] = {noop, 0, nullptr, i};
            classes[i] = {noop, i, 64, 8, 48, 16, {1, 2, 3}};
        }
        natives.fillInMethods(methods);
        natives.fillInClasses(classes);
    }
    return BytecodeParser::parse(g_core->env.core(), data, size, nullptr, g_core->domain.domain(), &natives, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_core = new FuzzCore();   // lives as long as the process
    std::vector<uint8_t> object = tvx::writeBlock(test::makeObjectLibraryBlock());
    parse(object.data(), object.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint32_t inputs = 0;
    OxmCore* core = g_core->env.core();
    try {
        // Odd lengths parse with natives: a mutation that adds or drops a byte switches path.
        PoolObject* pool = parse(data, size, size & 1);
        for (uint32_t i = 0; i < pool->stringCount(); ++i)
            (void)pool->getString(i);
        BytecodeEnv::create(pool, nullptr, nullptr);
        for (uint32_t m = 0; m < pool->methodCount(); ++m)
            (void)pool->methodDebugName(m);
    } catch (const ScriptException&) {
        core->errors().clearPendingException();
    }
    if (++inputs % 64 == 0)
        g_core->env.gc()->collect();
    return 0;
}
