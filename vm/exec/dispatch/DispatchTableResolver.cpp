/*
 * Fills a dispatch table with method environments that close over a given scope chain. Signatures
 * are resolved first, since the bindings that map dispatch ids to methods are read after that. The
 * base table is consulted for environments to share, and the table is marked linked before the
 * hooks hear of it.
 */
#include "vm/exec/dispatch/DispatchTableResolver.h"

#include "gc/collector/GCPageHeader.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/hooks/ExecutionHooks.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <algorithm>

namespace qorex {

namespace {
constexpr uint32_t kVerboseTraits = 0x4000000;

bool tracesTraits(OxmCore* core) { return core->verboseFlags() & kVerboseTraits; }
} // namespace

MethodEnv* makeMethodEnv(MethodInfo* method, ScopeChain* scope)
{
    MethodEnv* env = MethodEnv::create(KKgc::pageHeaderOf(scope)->gc, method, scope);
    int32_t id = method->methodId();
    BytecodeEnv* pool = scope->pool();
    // An id that is negative, or at or past the block's method count, leaves the environment
    // unrecorded; the caller still gets it.
    if (id >= 0 && pool && uint32_t(id) < pool->methodCount()) {
        if (!pool->methodEnv(uint32_t(id)))
            pool->setMethodEnv(uint32_t(id), env);
        else if (tracesTraits(pool->core()))
            pool->core()->console().writeCString("WARNING: tried to re-register global MethodEnv for ")
                .writeString(method->getMethodName()).writeChar('\n');
    }
    return env;
}

void resolveDispatchTable(DispatchTable* table, ScopeChain* scope)
{
    if (table->isLinked())
        return;
    Traits* traits = table->traits();
    // The type's signatures; the scope its methods close over.
    traits->resolveSignatures(PoolChecks::Raise);
    // A scope already declared on the type is kept; otherwise the type takes the scope types of
    // the chain given here.
    if (!traits->declaredScope())
        traits->setDeclaredScope(scope->types());
    // The instance initializer.
    if (traits->initializer() && !table->init())
        table->setInit(makeMethodEnv(traits->initializer(), scope));
    // One environment per dispatch id, the base's where the method is inherited.
    TraitsBindings* bindings = traits->getTraitsBindings();
    DispatchTable* base = table->base();
    TraitsBindings* baseBindings = base && base->traits() ? base->traits()->getTraitsBindings() : nullptr;
    // The smaller count bounds both sides: with 5 bound methods and 4 table slots, ids 0 to 3 are
    // filled.
    uint32_t count = bindings ? std::min(bindings->methodCount(), table->methodCount()) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        MethodInfo* method = bindings->method(i);
        // An inherited method keeps the base's environment, and with it the base's scope chain. An
        // override has a different MethodInfo and gets a new environment, as does an inherited
        // method whose base slot is still empty.
        if (baseBindings && i < baseBindings->methodCount() && baseBindings->method(i) == method &&
            i < base->methodCount() && base->methodEnv(i)) {
            table->setMethodEnv(i, base->methodEnv(i));
        } else if (method) {
            table->setMethodEnv(i, makeMethodEnv(method, scope));
        } else if (tracesTraits(traits->core())) {
            traits->core()->console().writeCString("WARNING: empty disp_id ").writeUint(i).writeCString(" on ")
                .writeString(traits->printedName()).writeChar('\n');
        }
    }
    table->setLinked();
    if (ExecutionHooks* hooks = traits->core()->executionHooks())
        hooks->notifyDispatchTableReady(table);
}

} // namespace qorex
