/*
 * Records how each method of a block is implemented and links it to its pool, declaring type,
 * scopes and handlers. A method is created as native, compiled or bytecode, and that choice
 * decides how shared words are read later: the implementation word is a function address for the
 * first two and a collected handler table for bytecode. The setters and the tracer therefore test
 * the native flag before treating that word as a pointer to a collected object. Binding to a type
 * happens once and excludes use as a prototype function.
 */
#include "vm/core/methodinfo/MethodInfo.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/hooks/ExecutionHooks.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BlockReader.h"
#include "vm/core/tvx/TvxFormat.h"

namespace qorex {

using KKgc::GC;

namespace {

// Returns raw zeroed memory; the caller must run the constructor on it by placement new.
MethodInfo* allocate(GC* gc)
{
    void* memory = gc->alloc(sizeof(MethodInfo), GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    return static_cast<MethodInfo*>(memory);
}

} // namespace

// 'native' takes precedence over 'compiled'; with neither, the method is bytecode and waits for
// setBodyPosition. The block's flag byte fills the low bits of m_flags, so it is assigned before
// the other flags are added.
MethodInfo* MethodInfo::create(GC* gc, int32_t methodId, PoolObject* pool, const uint8_t* infoPosition,
                               uint8_t blockFlags, const NativeMethodEntry* native, void (*compiled)())
{
    MethodInfo* m = new (allocate(gc)) MethodInfo();
    m->m_methodId = methodId;
    m->m_signature = gc->nullWeakRef();
    GC::writeBarrier(gc, m, &m->m_pool, pool);
    m->m_infoPosition = infoPosition;
    m->m_flags = blockFlags;
    if (native) {
        m->m_flags |= kNative | kNeedsDxns;
        m->m_implementation = reinterpret_cast<uintptr_t>(native->implementation);
        m->m_secondWord = native->extra;
        m->m_thunk = native->thunk;
    } else if (compiled) {
        // This flag also keeps gcTrace and setExceptionHandlers from treating the function address
        // as a handler table.
        m->m_flags |= NATIVE_METHOD;   // entered like a native method
        m->m_flagsByte |= kCompiled;
        m->m_implementation = reinterpret_cast<uintptr_t>(compiled);
        m->m_thunk = compiled;   // a compiled method's table entry is its unboxed entry
        m->noteCompiledMark();
    } else {
        m->m_flags |= kBodyExpected;
    }
    // Comes last, so the hook sees the method with its pool, flags and entry already set.
    m->notifyBound(native);
    return m;
}

void MethodInfo::notifyBound(const NativeMethodEntry* native)
{
    if (ExecutionHooks* hooks = m_pool->core()->executionHooks())
        hooks->notifyMethodBound(this, native);
}

// The method id stays -1 and there is no block position to read from. The new method has no
// declarer yet, so bindToType succeeds and its result needs no check.
MethodInfo* MethodInfo::createInitializerFor(Traits* traits)
{
    GC* gc = traits->pool()->gc();
    MethodInfo* m = new (allocate(gc)) MethodInfo();
    m->m_signature = gc->nullWeakRef();
    GC::writeBarrier(gc, m, &m->m_pool, traits->pool());
    m->bindToType(traits);
    m->notifyBound(nullptr);
    return m;
}

// Needs m_pool and m_methodId to be set. The cast turns an id of -1 into a very large number, so
// the bounds test also rejects it before the marks are indexed.
void MethodInfo::noteCompiledMark()
{
    if (const CompiledBlockDescriptor* d = m_pool->descriptor()) {
        if (d->methodMarks && uint32_t(m_methodId) < d->methodCount && d->methodMarks[m_methodId] > 0)
            m_flagsByte |= kMarked;
    }
}

// A compiled method returning the core's Number (public "Number") is
// entered through the invoker that returns an unboxed double. Nothing on a
// block's load asks, so its return type is not read then.
CompiledEntry MethodInfo::compiledEntry() const
{
    // Must precede the read, since a type's made initializer has no info position.
    if (!isCompiled())
        return CompiledEntry::None;
    OxmCore* core = m_pool->core();
    BlockReader reader(core, m_infoPosition, m_pool->blockEnd());
    reader.readU30();   // param_count
    uint32_t returnType = reader.readU30();
    // Index 0 stands for the untyped result and names no multiname. It and an index outside the
    // pool take the general entry without being parsed.
    if (returnType == 0 || returnType >= m_pool->multinameCount())
        return CompiledEntry::General;
    Multiname name;
    m_pool->parseMultiname(returnType, name);
    Namespace* ns = name.singleNamespace();
    // Both parts must match: a type called Number in a namespace that is not public is a different
    // type and keeps the general entry.
    if (name.name() == core->strings().constantString(ConstantString::NumberClass) && ns && ns->isPublic())
        return CompiledEntry::NumberResult;
    return CompiledEntry::General;
}

bool MethodInfo::gcTrace(GC* gc, size_t)
{
    // Marks the weak reference object, not the signature behind it; only m_callSignature keeps a
    // signature alive.
    gc->markPointer(m_signature);
    gc->markPointer(m_callSignature);
    gc->markPointer(m_interpreterCache);
    gc->markPointer(m_declarer);
    gc->markPointer(m_activation);
    gc->markPointer(m_ownScope);
    gc->markPointer(m_activationScope);
    gc->markPointer(m_pool);
    // For bytecode this word holds the exception handler table, which nothing else here marks. For
    // native and compiled methods it is a code address and must not be marked.
    if (!(m_flags & NATIVE_METHOD))
        gc->markPointer(reinterpret_cast<void*>(m_implementation));
    return false;
}

void MethodInfo::setInterpreterCache(void* block)
{
    GC::writeBarrier(m_pool->gc(), this, &m_interpreterCache, block);
}

void MethodInfo::setActivationTraits(Traits* traits)
{
    GC::writeBarrierFindContainer(&m_activation, traits);
}

// The method's own scope wins over the one of its declaring type.
ScopeTypeChain* MethodInfo::declaredScope() const
{
    if (m_ownScope)
        return m_ownScope;
    return m_declarer ? m_declarer->declaredScope() : nullptr;
}

void MethodInfo::setDeclaredScope(ScopeTypeChain* scope)
{
    GC::writeBarrierFindContainer(&m_ownScope, scope);
}

void MethodInfo::setActivationScope(ScopeTypeChain* scope)
{
    GC::writeBarrierFindContainer(&m_activationScope, scope);
}

// The first type to bind the method keeps it. A second attempt changes no declarer, returns false
// and prints a warning only in verbose parsing.
bool MethodInfo::bindToType(Traits* traits)
{
    // Set even when the binding is then refused, because makePrototypeFunction asks whether
    // binding was ever attempted.
    m_flagsByte |= kAskedToBind;
    if (m_declarer) {
        OxmCore* core = m_pool->core();
        if (core->isVerbose(VerboseFlag::kParse)) {
            core->console().writeCString("WARNING: method ");
            print(core->console());
            core->console().writeCString(" was already bound to ");
            m_declarer->print(core->console());
            core->console().writeChar('\n');
        }
        return false;
    }
    GC::writeBarrierFindContainer(&m_declarer, traits);
    m_flags |= kBound;
    return true;
}

// Recording the body is what ends the wait that create started for a bytecode method.
void MethodInfo::setBodyPosition(const uint8_t* position)
{
    m_bodyPosition = position;
    m_flags &= ~kBodyExpected;
}

void MethodInfo::setOsrThreshold(uint32_t threshold)
{
    // The same word holds the extra value of a native entry, so a threshold belongs to bytecode
    // methods only.
    m_secondWord = threshold;
    if (threshold)
        m_flagsByte |= kHasOsrThreshold;
}

void MethodInfo::setExceptionHandlers(ExceptionHandlerTable* table)
{
    // The implementation word of such a method is its function; storing a table there would
    // overwrite the entry.
    if (m_flags & NATIVE_METHOD)
        return;
    GC::writeBarrierFindContainer(&m_implementation, table);
}

void MethodInfo::setInvokers(MethodEntryWord boxed, MethodEntryWord unboxed)
{
    m_boxedInvoker = boxed;
    m_unboxedEntry = unboxed;
    if (unboxed)
        m_flagsByte |= kHasUnboxedEntry;
}

// Has to be called on a method that no type has tried to bind; otherwise it raises a VerifyError
// and the flag is not set.
void MethodInfo::makePrototypeFunction()
{
    if (m_flagsByte & kAskedToBind)
        m_pool->core()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    m_flags |= kPrototypeFunction;
}

} // namespace qorex
