#include "vm/core/methodenv/MethodEnv.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/hooks/ExecutionHooks.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/functions/MethodClosureCache.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/SlotDefaults.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

using KKgc::GC;

namespace {
constexpr uintptr_t kTagMask = 3;
constexpr uintptr_t kClosureTag = 1;
constexpr uintptr_t kPairTag = 2;
constexpr uint32_t kEnvFlags = GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced;
} // namespace

struct MethodEnv::TablePair final : KKgc::GCTraceableObject {
    DispatchTable* activation = nullptr;
    MethodClosureCache* closures = nullptr;
    bool gcTrace(GC* gc, size_t) override
    {
        gc->markPointer(activation);
        gc->markPointer(closures);
        return false;
    }
};

MethodEnv* MethodEnv::create(GC* gc, MethodInfo* method, ScopeChain* scope)
{
    auto* env = new (gc->alloc(sizeof(MethodEnv), kEnvFlags)) MethodEnv;
    env->bind(gc, method, scope);
    return env;
}

void MethodEnv::bind(GC* gc, MethodInfo* method, ScopeChain* scope)
{
    GC::writeBarrier(gc, this, &m_method, method);
    GC::writeBarrier(gc, this, &m_scope, scope);
    // The scope's core, as core() answers; the method's for a scope without block.
    OxmCore* core = method->pool()->core();
    m_running = &(scope && scope->pool() ? scope->pool()->core() : core)->runningCode();
    if (ExecutionHooks* hooks = core->executionHooks())
        hooks->notifyMethodEnvCreated(this);
}

bool MethodEnv::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_method);
    gc->markPointer(m_scope);
    gc->markPointer(reinterpret_cast<void*>(m_tables & ~kTagMask));
    return false;
}

DispatchTable* MethodEnv::vtable() const { return m_scope->vtable(); }
BytecodeEnv* MethodEnv::bytecodeEnv() const { return m_scope->pool(); }
Toplevel* MethodEnv::toplevel() const { return vtable()->toplevel(); }
OxmCore* MethodEnv::core() const { return m_scope->pool()->core(); }

Atom MethodEnv::globalObject() const
{
    return m_scope->size() > 0 ? m_scope->getScope(0) : kUndefinedAtom;
}

// A method without an invoker yet: resolving its signature installs the first-call entries.
Atom MethodEnv::invokeUninstalled(int32_t argc, Atom* argv)
{
    MethodInfo* method = m_method;
    if (!method->isResolved())
        method->resolveSignature(PoolChecks::Raise);
    auto invoker = reinterpret_cast<BoxedInvoker>(method->boxedInvoker());
    if (!invoker)
        toplevel()->throwVerifyError(kCorruptData);
    return invoker(this, argc, argv);
}

DispatchTable* MethodEnv::activationTableIfMade() const
{
    switch (m_tables & kTagMask) {
    case 0: return reinterpret_cast<DispatchTable*>(m_tables);
    case kPairTag: return reinterpret_cast<TablePair*>(m_tables & ~kTagMask)->activation;
    default: return nullptr;
    }
}

MethodClosureCache* MethodEnv::closureTableIfMade() const
{
    switch (m_tables & kTagMask) {
    case kClosureTag: return reinterpret_cast<MethodClosureCache*>(m_tables & ~kTagMask);
    case kPairTag: return reinterpret_cast<TablePair*>(m_tables & ~kTagMask)->closures;
    default: return nullptr;
    }
}

void MethodEnv::storeTables(DispatchTable* activation, MethodClosureCache* closures)
{
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    uintptr_t word;
    if (activation && closures) {
        auto* pair = new (gc->alloc(sizeof(TablePair), kEnvFlags)) TablePair;
        GC::writeBarrier(gc, pair, &pair->activation, activation);
        GC::writeBarrier(gc, pair, &pair->closures, closures);
        word = uintptr_t(pair) | kPairTag;
    } else if (closures) {
        word = uintptr_t(closures) | kClosureTag;
    } else {
        word = uintptr_t(activation);
    }
    // The tag bits do not disturb the barrier, which only needs the untagged referent marked.
    gc->markingBarrier(this);
    m_tables = word;
}

MethodClosureCache* MethodEnv::getMethodClosureTable()
{
    if (MethodClosureCache* table = closureTableIfMade())
        return table;
    auto* table = MethodClosureCache::create(KKgc::pageHeaderOf(this)->gc);
    storeTables(activationTableIfMade(), table);
    return table;
}

DispatchTable* MethodEnv::getActivationTable()
{
    if (!m_method->needActivation())
        return nullptr;
    if (DispatchTable* table = activationTableIfMade())
        return table;
    Traits* activation = m_method->activationTraits();
    if (!activation)
        toplevel()->throwVerifyError(kCorruptData);
    TraitsBindings* bindings = activation->getTraitsBindings();
    if (bindings && bindings->methodCount() != 0)
        toplevel()->throwVerifyError(kCorruptData);
    GC* gc = KKgc::pageHeaderOf(this)->gc;
    DispatchTable* objectTable = nullptr;
    if (ClassClosure* objectClass = toplevel()->objectClass())
        objectTable = static_cast<OxmObject*>(objectClass)->vtable()->ivtable();
    uint32_t count = objectTable ? objectTable->methodCount() : 0;
    DispatchTable* table = DispatchTable::create(gc, activation, nullptr, toplevel(), count);
    for (uint32_t i = 0; i < count; ++i)
        table->setMethodEnv(i, objectTable->methodEnv(i));
    table->setLinked();
    storeTables(table, closureTableIfMade());
    return table;
}

Atom MethodEnv::newActivation()
{
    DispatchTable* table = getActivationTable();
    if (!table)
        toplevel()->throwVerifyError(kCorruptData);
    OxmObject* activation = OxmObject::create(KKgc::pageHeaderOf(this)->gc, table, nullptr);
    storeSlotDefaults(activation, table->traits());
    return activation->atom();
}

Atom MethodEnv::newActivationAndInit()
{
    Atom activation = newActivation();
    if (MethodEnv* init = atomPointer<OxmObject>(activation)->vtable()->init()) {
        Atom argv[1] = {activation};
        init->invoke(0, argv);
    }
    return activation;
}

void MethodEnv::argcError(int32_t argc)
{
    OxmCore* c = core();
    MethodSignature* signature = m_method->getSignature();
    toplevel()->throwErrorOfClass(BuiltinClassId::ArgumentError, kArgumentCountMismatch, m_method->getMethodName(),
                                   c->intToString(signature->requiredCount()), c->intToString(argc));
}

FunctionEnv* FunctionEnv::create(GC* gc, MethodInfo* method, ScopeChain* scope)
{
    auto* env = new (gc->alloc(sizeof(FunctionEnv), kEnvFlags)) FunctionEnv;
    env->bind(gc, method, scope);
    return env;
}

FunctionEnv::~FunctionEnv() { releaseCountedSlot(&m_function); }

bool FunctionEnv::gcTrace(GC* gc, size_t cursor)
{
    MethodEnv::gcTrace(gc, cursor);
    gc->markPointer(m_function);
    return false;
}

void FunctionEnv::setFunction(FunctionObject* function)
{
    GC::writeBarrierRC(KKgc::pageHeaderOf(this)->gc, this, &m_function, function);
}

void nullReceiverError(Toplevel* toplevel, Atom receiver)
{
    toplevel->throwTypeError(receiver == kUndefinedAtom ? kUndefinedTerm : kNullReference);
}

} // namespace qorex
