#pragma once
// The scope a method closes over. A ScopeTypeChain describes it statically
// (the owner's type and one type per position, position 0 outermost); a
// ScopeChain holds one atom per position of its type chain, the dispatch
// table of the scope's owner, the block environment and the default XML
// namespace. Scope values change only through setScope (atom barrier).

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class BytecodeEnv;
class DispatchTable;
class MethodInfo;
class Namespace;
class Traits;

class ScopeTypeChain final : public KKgc::GCTraceableObject {
public:
    // The outer chain's positions, then 'pushedCount' pushed types; an
    // 'extra' type (the scope the owner pushes itself) adds a typing-only entry.
    static ScopeTypeChain* create(KKgc::GC* gc, Traits* traits, const ScopeTypeChain* outer, Traits* const* pushed,
                                  int32_t pushedCount, Traits* extra = nullptr);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Traits* traits() const { return m_traits; }
    int32_t size() const { return m_size; }
    int32_t fullSize() const { return m_fullSize; }
    // 'index' < fullSize(); null is the any type.
    Traits* typeAt(int32_t index) const { return m_types[index]; }
    bool isWithAt(int32_t index) const { return (m_withMask >> index) & 1; }
    void setWithAt(int32_t index) { m_withMask |= uint64_t(1) << index; }

private:
    ScopeTypeChain(Traits* traits, int32_t size, int32_t fullSize) : m_traits(traits), m_size(size), m_fullSize(fullSize) { }

    Traits* m_traits;
    int32_t m_size;
    int32_t m_fullSize;
    uint64_t m_withMask = 0;
    Traits* m_types[1];
};

class ScopeChain final : public KKgc::GCTraceableObject {
public:
    // Values of the outer chain's positions are copied; the rest start undefined.
    static ScopeChain* create(KKgc::GC* gc, DispatchTable* vtable, BytecodeEnv* pool, ScopeTypeChain* types,
                              const ScopeChain* outer, Namespace* defaultXmlNamespace);
    // A copy of 'other' owned by 'vtable'.
    static ScopeChain* copyFor(KKgc::GC* gc, const ScopeChain* other, DispatchTable* vtable);
    ~ScopeChain() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    DispatchTable* vtable() const { return m_vtable; }
    BytecodeEnv* pool() const { return m_pool; }
    ScopeTypeChain* types() const { return m_types; }
    Namespace* defaultXmlNamespace() const { return m_defaultXmlNamespace; }
    int32_t size() const { return m_size; }
    // 'index' < size().
    Atom getScope(int32_t index) const { return m_scopes[index]; }
    // Releases counted atoms of a dying object; a referent dying in the same sweep is only forgotten.
    static void releaseAtomsOfDyingObject(Atom* atoms, int32_t count);
    void setScope(int32_t index, Atom value);

private:
    ScopeChain(ScopeTypeChain* types, int32_t size) : m_types(types), m_size(size) { }

    DispatchTable* m_vtable = nullptr;
    BytecodeEnv* m_pool = nullptr;
    ScopeTypeChain* m_types;
    Namespace* m_defaultXmlNamespace = nullptr;   // counted
    int32_t m_size;   // kept here: the type chain may die in the same sweep
    Atom m_scopes[1];
};

// The chain an activation of 'method' closes over: 'declared' and the
// activation type, recorded in that type and the method the first time.
ScopeTypeChain* recordActivationScope(MethodInfo* method, const ScopeTypeChain* declared);

} // namespace qorex
