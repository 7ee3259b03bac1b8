#pragma once
// One method of a parsed block: where its signature and body lie in the
// block, the type that declares it, its activation type, how it is
// implemented (native, compiled ahead of time, or bytecode) and its flags.
// Made by the block parser; the pool keeps it alive. The signature is
// built on first need and held weakly; once resolved for a call it is also
// held strongly, since every call needs it.
//
// The two entry words are filled by the execution manager; until then a
// compiled method only records which compiled entry it needs.

#include "gc/collector/GCObject.h"
#include "vm/core/Forward.h"

#include <cstdint>

namespace qorex {

// The invoker a compiled method is entered through: the general one, or
// the one returning an unboxed Number.
enum class CompiledEntry : uint8_t { None, General, NumberResult };
using MethodEntryWord = void (*)();

class MethodInfo final : public KKgc::GCTraceableObject {
public:
    // Flags word; bits 0-7 are the method_info flag byte.
    static constexpr uint32_t kGetter = 0x100;
    static constexpr uint32_t kSetter = 0x200;
    static constexpr uint32_t kOverride = 0x400;
    static constexpr uint32_t kBuiltinMethod = 0x800;
    static constexpr uint32_t kVerifiedByVerifyAll = 0x10000;
    static constexpr uint32_t kQueuedForVerifyAll = 0x20000;
    static constexpr uint32_t kReceiverCoercion = 0x1000;
    static constexpr uint32_t kNative = 0x2000;
    static constexpr uint32_t kNeedsDxns = 0x4000;
    static constexpr uint32_t kHasExceptions = 0x8000;
    static constexpr uint32_t kFinal = 0x40000;
    static constexpr uint32_t kBound = 0x80000;
    static constexpr uint32_t kBodyExpected = 0x100000;
    static constexpr uint32_t kResolved = 0x200000;
    static constexpr uint32_t kStaticInit = 0x400000;
    static constexpr uint32_t kTypedRegisters = 0x800000;
    static constexpr uint32_t kAllParametersUntyped = 0x20000000;
    static constexpr uint32_t kPrototypeFunction = 0x40000000;
    static constexpr uint32_t kLooseFunction = 0x80000000;
    // Flags byte.
    static constexpr uint8_t kAskedToBind = 0x01;
    static constexpr uint8_t kCompiled = 0x02;
    static constexpr uint8_t kHasUnboxedEntry = 0x04;
    static constexpr uint8_t kHasOsrThreshold = 0x08;
    static constexpr uint8_t kMarked = 0x10;

    // 'native' is the method's native entry, or null; 'compiled' its
    // compiled function, or null.
    static MethodInfo* create(KKgc::GC* gc, int32_t methodId, PoolObject* pool, const uint8_t* infoPosition,
                              uint8_t blockFlags, const NativeMethodEntry* native, void (*compiled)());
    // The initializer made for a type whose slots need code at construction
    // (method id -1, no info position, bound to 'traits').
    static MethodInfo* createInitializerFor(Traits* traits);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t methodId() const { return m_methodId; }
    PoolObject* pool() const { return m_pool; }
    const uint8_t* infoPosition() const { return m_infoPosition; }
    uint32_t flags() const { return m_flags; }
    uint8_t flagsByte() const { return m_flagsByte; }
    bool isNative() const { return m_flags & kNative; }
    bool isCompiled() const { return m_flagsByte & kCompiled; }
    bool needActivation() const { return m_flags & 0x02; }
    // A bytecode method whose body has not been recorded yet.
    bool isBodyExpected() const { return m_flags & kBodyExpected; }
    bool hasBytecode() const { return !isNative() && !isCompiled(); }
    void setFlags(uint32_t flags) { m_flags |= flags; }
    // An interface's methods never get a body.
    void clearBodyExpected() { m_flags &= ~kBodyExpected; }

    Traits* declaringTraits() const { return m_declarer; }
    Traits* activationTraits() const { return m_activation; }
    void setActivationTraits(Traits* traits);
    // The scope the method closes over: its own (a function's, recorded by
    // the verifier), else its declaring type's; null when not yet known.
    ScopeTypeChain* declaredScope() const;
    void setDeclaredScope(ScopeTypeChain* scope);
    // The scope chain of the method's activation, once made.
    ScopeTypeChain* activationScope() const { return m_activationScope; }
    void setActivationScope(ScopeTypeChain* scope);
    // Binds the method to the type declaring it: false when it already has one.
    bool bindToType(Traits* traits);

    // The byte after the method index of the method_body entry, or null.
    const uint8_t* bodyPosition() const { return m_bodyPosition; }
    void setBodyPosition(const uint8_t* position);

    uintptr_t implementation() const { return m_implementation; }
    // Bytecode methods: the handlers made from the body's exception entries, or null.
    ExceptionHandlerTable* exceptionHandlers() const
    {
        constexpr uint32_t kNativeMethodFlag = 0x20;   // the flag byte's native bit
        return m_flags & kNativeMethodFlag ? nullptr : reinterpret_cast<ExceptionHandlerTable*>(m_implementation);
    }
    void setExceptionHandlers(ExceptionHandlerTable* table);
    // How a compiled method is entered, read from its return type when asked
    // (None for any other method).
    CompiledEntry compiledEntry() const;
    MethodEntryWord boxedInvoker() const { return m_boxedInvoker; }
    MethodEntryWord unboxedEntry() const { return m_unboxedEntry; }
    void setInvokers(MethodEntryWord boxed, MethodEntryWord unboxed);
    // Native: the thunk of its native entry; compiled: its compiled entry;
    // null otherwise (and for a native the block's tables do not bind).
    MethodEntryWord nativeThunk() const { return m_thunk; }
    // A native method loses its body-expected flag (verify-only mode).
    void clearFlags(uint32_t flags) { m_flags &= ~flags; }

    // ---- Signatures (MethodSignatureBuilder.cpp). ----
    bool isResolved() const { return m_flags & kResolved; }
    // Raising: the types' and defaults' errors, 1107 for negative frame counts.
    void resolveSignature(PoolChecks checks);
    // The held signature, or one built without raising.
    MethodSignature* getSignature();
    // The signature calls use: resolved (raising) on first need, then held
    // strongly by the method and answered without touching the weak reference.
    MethodSignature* callSignature()
    {
        return m_callSignature ? m_callSignature : resolveCallSignature();
    }
    // Refused (1107) for a method ever asked to be bound to a type.
    void makePrototypeFunction();

    // ---- Names (MethodNames.cpp). ----
    // "a.b::C/foo", "a.b::C/get foo", "a.b::C$cinit", "global$init", or "MethodInfo-<id>".
    String* getMethodName() const;
    // The name and "()", or "?()" without one.
    void print(ValuePrinter& printer) const;
    bool isInitializerOf(const Traits* traits) const;
    uint32_t osrThreshold() const { return uint32_t(m_secondWord); }
    void setOsrThreshold(uint32_t threshold);

    // The interpreter's per-instruction cache block (a collected block the
    // method keeps alive), or null before its first use.
    void* interpreterCache() const { return m_interpreterCache; }
    void setInterpreterCache(void* block);

private:
    MethodInfo() = default;
    void noteCompiledMark();
    void notifyBound(const NativeMethodEntry* native);
    MethodSignature* buildSignature(PoolChecks checks);
    void holdSignature(MethodSignature* signature);
    MethodSignature* resolveCallSignature();

    MethodEntryWord m_unboxedEntry = nullptr;
    MethodEntryWord m_boxedInvoker = nullptr;
    MethodEntryWord m_thunk = nullptr;
    KKgc::GCWeakRef* m_signature = nullptr;
    MethodSignature* m_callSignature = nullptr;   // strong; set once resolved for a call
    void* m_interpreterCache = nullptr;
    Traits* m_declarer = nullptr;
    Traits* m_activation = nullptr;
    ScopeTypeChain* m_ownScope = nullptr;
    ScopeTypeChain* m_activationScope = nullptr;
    PoolObject* m_pool = nullptr;
    const uint8_t* m_infoPosition = nullptr;
    const uint8_t* m_bodyPosition = nullptr;
    uintptr_t m_implementation = 0;   // native or compiled: the function
    uintptr_t m_secondWord = 0;       // native: extra word; bytecode: OSR threshold
    int32_t m_methodId = -1;
    uint32_t m_flags = 0;
    uint8_t m_flagsByte = 0;
};

} // namespace qorex
