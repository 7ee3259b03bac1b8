#pragma once
// The resolved signature of a method: return and parameter types, the
// defaults of its optional parameters and the sizes of its frame. Made on
// first need and held weakly by the method.

#include "vm/core/atoms/Atom.h"
#include "vm/core/boundedcache/BoundedCache.h"

#include <cstdint>

namespace qorex {

class Traits;

class MethodSignature final : public BoundedCacheNode {
public:
    static MethodSignature* create(KKgc::GC* gc, int32_t paramCount, int32_t optionalCount);
    ~MethodSignature() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Traits* returnType() const { return m_returnType; }   // null: any
    const uint8_t* codeStart() const { return m_codeStart; }
    uint32_t codeLength() const { return m_codeLength; }
    int32_t paramCount() const { return m_paramCount; }
    int32_t optionalCount() const { return m_optionalCount; }
    int32_t requiredCount() const { return m_paramCount - m_optionalCount; }
    // Bytes of the unboxed argument area: 4 per argument, 8 per Number, receiver included.
    int32_t argumentSize() const { return m_argumentSize; }
    int32_t maxStack() const { return m_maxStack; }
    int32_t localCount() const { return m_localCount; }
    int32_t maxScope() const { return m_maxScope; }
    int32_t frameSize() const { return m_frameSize; }
    bool isNative() const { return m_isNative; }
    bool allowsExtraArguments() const { return m_allowExtraArgs; }
    // 0: the receiver's type; 1..paramCount(): the parameters' (null: any).
    Traits* paramType(int32_t i) const { return types()[i]; }
    // The atom tags each parameter keeps without coercion as bits
    // (tagsKeptAs; all for an untyped one), a byte per parameter from the
    // first in the low byte, none past the eighth: a value whose tag bit is
    // clear still needs coercionKeepsValue.
    uint64_t paramTagWord() const { return m_paramTagsKept; }
    // The same for the return type.
    uint32_t returnTagsKept() const { return m_returnTagsKept; }
    // Default of optional parameter i (0 <= i < optionalCount()).
    Atom defaultValue(int32_t i) const { return defaults()[i]; }

private:
    friend class SignatureBuilder;
    MethodSignature(int32_t paramCount, int32_t optionalCount) : m_paramCount(paramCount), m_optionalCount(optionalCount) { }
    Traits** types() const { return reinterpret_cast<Traits**>(const_cast<MethodSignature*>(this + 1)); }
    Atom* defaults() const { return reinterpret_cast<Atom*>(types() + m_paramCount + 1); }
    void setType(int32_t i, Traits* type);
    void setDefault(int32_t i, Atom value);
    // Fills the kept-tag words from the return and parameter types.
    void noteTagsKept();

    static constexpr int32_t kTagWordParams = 8;

    Traits* m_returnType = nullptr;
    const uint8_t* m_codeStart = nullptr;
    uint32_t m_codeLength = 0;
    int32_t m_paramCount;
    int32_t m_optionalCount;
    int32_t m_argumentSize = 0;
    int32_t m_maxStack = 0;
    int32_t m_localCount = 0;
    int32_t m_maxScope = 0;
    int32_t m_frameSize = 0;
    uint64_t m_paramTagsKept = 0;   // a byte per parameter, the first in the low byte
    uint8_t m_returnTagsKept = 0;
    bool m_isNative = false;
    bool m_allowExtraArgs = false;
};

} // namespace qorex
