#pragma once
// One method of a parsed block: where its signature and body lie in the
// block, the type that declares it, its activation type, how it is
// implemented (native, compiled ahead of time, or bytecode) and its flags.
// Made by the block parser; the pool keeps it alive.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class PoolObject;
class Traits;
struct NativeMethodEntry;

class MethodInfo final : public KKgc::GCTraceableObject {
public:
    // Flags word; bits 0-7 are the method_info flag byte.
    static constexpr uint32_t kGetter = 0x100;
    static constexpr uint32_t kSetter = 0x200;
    static constexpr uint32_t kOverride = 0x400;
    static constexpr uint32_t kNative = 0x2000;
    static constexpr uint32_t kNeedsDxns = 0x4000;
    static constexpr uint32_t kHasExceptions = 0x8000;
    static constexpr uint32_t kFinal = 0x40000;
    static constexpr uint32_t kBound = 0x80000;
    static constexpr uint32_t kBodyExpected = 0x100000;
    static constexpr uint32_t kStaticInit = 0x400000;
    // Flags byte.
    static constexpr uint8_t kAskedToBind = 0x01;
    static constexpr uint8_t kCompiled = 0x02;
    static constexpr uint8_t kHasOsrThreshold = 0x08;

    // 'native' is the method's native entry, or null; 'compiled' its
    // compiled function, or null.
    static MethodInfo* create(KKgc::GC* gc, int32_t methodId, PoolObject* pool, const uint8_t* infoPosition,
                              uint8_t blockFlags, const NativeMethodEntry* native, void (*compiled)());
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
    // Binds the method to the type declaring it: false when it already has one.
    bool bindToType(Traits* traits);

    // The byte after the method index of the method_body entry, or null.
    const uint8_t* bodyPosition() const { return m_bodyPosition; }
    void setBodyPosition(const uint8_t* position);

    uintptr_t implementation() const { return m_implementation; }
    uint32_t osrThreshold() const { return uint32_t(m_secondWord); }
    void setOsrThreshold(uint32_t threshold);

private:
    MethodInfo() = default;

    Traits* m_declarer = nullptr;
    Traits* m_activation = nullptr;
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
