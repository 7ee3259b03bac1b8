#include "vm/core/oxmcore/OxmCore.h"

#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <algorithm>
#include <limits>

namespace qorex {

namespace {

// The compiled function a descriptor's activation scope entry names for
// 'method', or null when the entry is empty or names no compiled method.
CompiledMethod compiledActivationInit(const MethodInfo* method, int32_t* initId)
{
    const PoolObject* pool = method->pool();
    const CompiledBlockDescriptor* d = pool ? pool->descriptor() : nullptr;
    int32_t id = method->methodId();
    if (!d || !d->methodScopes || !d->methodTable || id < 0 || uint32_t(id) >= d->methodCount)
        return nullptr;
    int32_t scope = d->methodScopes[id].scope;
    if (scope < 0 || uint32_t(scope) >= d->methodCount || uint32_t(scope) >= pool->methodCount())
        return nullptr;
    *initId = scope;
    return d->methodTable[scope];
}

// A method needing an activation whose activation type has no initializer
// yet gets the compiled initializer its descriptor entry names.
void makeCompiledActivationInit(KKgc::GC* gc, MethodInfo* method)
{
    Traits* activation = method->activationTraits();
    if (!method->needActivation() || !activation || activation->initializer())
        return;
    int32_t id = -1;
    CompiledMethod compiled = compiledActivationInit(method, &id);
    if (!compiled)
        return;
    PoolObject* pool = method->pool();
    MethodInfo* source = pool->getMethodInfo(uint32_t(id));
    // The initializer runs on the activation, so needs none of its own.
    auto blockFlags = uint8_t(source->flags() & 0xFF & ~0x02u);
    MethodInfo* init = MethodInfo::create(gc, id, pool, source->infoPosition(), blockFlags, nullptr, compiled);
    init->bindToType(activation);
    activation->setInitializer(init);
}

} // namespace

DispatchTable* OxmCore::newDispatchTable(Traits* traits, DispatchTable* base, Toplevel* toplevel)
{
    // Sized from the type's bindings, made again when their weak copy was collected.
    return DispatchTable::create(m_gc, traits, base, toplevel);
}

void OxmCore::prepareInitMethod(Toplevel* toplevel, MethodInfo* init)
{
    (void)toplevel;   // resolution raises through the current Toplevel
    if (!init)
        return;
    makeCompiledActivationInit(m_gc, init);
    Traits* declarer = init->declaringTraits();
    if (!declarer)
        return;
    declarer->resolveSignatures(PoolChecks::Raise);
    // The declaring type's compiled methods get their activation
    // initializers before any of them runs.
    TraitsBindings* bindings = declarer->getTraitsBindings();
    for (uint32_t i = 0; bindings && i < bindings->methodCount(); ++i) {
        MethodInfo* m = bindings->method(i);
        if (m && m->isCompiled() && m->declaringTraits() == declarer)
            makeCompiledActivationInit(m_gc, m);
    }
}

int32_t OxmCore::takeMethodIds(uint32_t count)
{
    // The total saturates: numbers past the int32 range are never given.
    int32_t base = m_parsedMethods;
    int64_t total = int64_t(base) + count;
    m_parsedMethods = int32_t(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    return base;
}

} // namespace qorex
