#pragma once
// What each name of a type means: its own names in a table of binding
// words (Binding.h), the base type's found through the base bindings.
// With types valid, the slot table gives each slot's declared type and
// storage word and the method table the method at each dispatch index;
// both start with copies of the base's entries.

#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace qorex {

class MethodInfo;
class Multiname;
class MultinameTable;
class Namespace;
class NamespaceSet;
class String;
class Traits;

class TraitsBindings final : public BoundedCacheNode {
public:
    struct SlotEntry {
        Traits* type;       // null: any
        uint32_t storage;   // storage word
    };

    static TraitsBindings* create(Traits* owner, TraitsBindings* base, MultinameTable* table, uint32_t slotCount,
                                  uint32_t methodCount, bool typesValid);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Traits* owner() const { return m_owner; }
    TraitsBindings* base() const { return m_base; }
    MultinameTable* table() const { return m_table; }
    uint32_t slotCount() const { return m_slotCount; }
    uint32_t methodCount() const { return m_methodCount; }
    uint32_t slotBytes() const { return m_slotBytes; }
    bool typesValid() const { return m_typesValid; }

    // In this table or the first base that has one; kNoBinding when none.
    Binding findBinding(String* name, Namespace* ns) const;
    // The first non-zero result along the chain (may be kAmbiguousBinding).
    Binding findBinding(String* name, const NamespaceSet* set) const;
    // The first binding of the name in any namespace along the chain, with that namespace.
    Binding findBindingByName(String* name, Namespace** ns) const;
    // For a qualified, non-attribute, compile-time name: the binding and
    // the type declaring it (moved down to the base while the binding is
    // inherited through the protected namespaces).
    Binding findBindingAndDeclarer(const Multiname& name, Traits** declarer) const;

    // Valid only when typesValid().
    const SlotEntry& slot(uint32_t index) const { return slots()[index]; }
    MethodInfo* method(uint32_t dispatchIndex) const { return methods()[dispatchIndex]; }

private:
    friend class BindingsBuilder;
    TraitsBindings() = default;
    SlotEntry* slots() const { return reinterpret_cast<SlotEntry*>(const_cast<TraitsBindings*>(this + 1)); }
    MethodInfo** methods() const { return reinterpret_cast<MethodInfo**>(slots() + m_slotCount); }
    void setSlot(uint32_t index, Traits* type, uint32_t storage);
    void setMethod(uint32_t dispatchIndex, MethodInfo* method);

    Traits* m_owner = nullptr;
    TraitsBindings* m_base = nullptr;
    MultinameTable* m_table = nullptr;
    uint32_t m_slotCount = 0;
    uint32_t m_methodCount = 0;
    uint32_t m_slotBytes = 0;
    bool m_typesValid = false;
};

} // namespace qorex
