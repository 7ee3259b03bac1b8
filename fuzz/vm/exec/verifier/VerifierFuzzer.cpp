// Mutated methods verify or raise a script error, never crash, hang or read
// outside their code. Each input is the code of one script initializer
// (the first bytes set its frame sizes and a handler), placed into a block
// written by the TVX writer; seeds are assembled valid methods.

#include "bench/vm/core/BenchCore.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/VerifierHarness.h"
#include "tools/tvx/Assembler.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qorex;

namespace {

struct FuzzCore {
    bench::BenchCore env;
    test::RootedDomain domain {env.core()};
    test::VerifierHarness harness {env.core(), domain.domain()};
    tvx::Block base;
};

FuzzCore* g_core = nullptr;

// A block with a few pool entries, a class and a trait slot for the code to use.
constexpr const char* kBase = R"(
.method main
.method f
.param "int"
.returns "int"
.method g
.method iinit
.method cinit
.class C
.name "C"
.super "Object"
.iinit iinit
.cinit cinit
.trait slot "x" type="int"
.trait method "m" f
.body main max_stack=4 local_count=4 init_scope_depth=0 max_scope_depth=3
    pushstring "s"
    pushint 100000
    pushuint 7
    pushdouble 1.5
    pushnamespace package("p")
    returnvoid
.body f max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal1
    returnvalue
.body g max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
.body iinit max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    constructsuper 0
    returnvoid
.body cinit max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
.script main
.trait slot "v" type="int"
.trait method "f" f
.trait class "C" C
)";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_core = new FuzzCore();   // lives as long as the process
    tvx::AssemblyResult assembled = tvx::assemble(kBase);
    if (!assembled.ok())
        __builtin_trap();
    g_core->base = assembled.block;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint32_t inputs = 0;
    if (size < 4)
        return 0;
    OxmCore* core = g_core->env.core();
    tvx::Block block = g_core->base;
    tvx::MethodBody& body = block.bodies[0];
    body.maxStack = data[0] % 8;
    body.localCount = 1 + data[1] % 4;
    body.maxScopeDepth = data[2] % 4;
    body.code.assign(data + 4, data + size);
    if (data[3] & 1) {
        uint32_t length = uint32_t(body.code.size());
        uint32_t from = length ? data[3] % length : 0;
        body.exceptions.push_back({from, std::min(length, from + 4), std::min(length ? length - 1 : 0, from + 4), 0, 0});
    }
    try {
        test::LoadedBlock loaded = g_core->harness.load(block);
        g_core->harness.verify(loaded, 0);
    } catch (const ScriptException&) {
        core->errors().clearPendingException();
    }
    if (++inputs % 64 == 0)
        g_core->env.gc()->collect();
    return 0;
}
