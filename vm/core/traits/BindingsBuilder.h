#pragma once
// Generates the bindings of one type from its trait list on top of its
// base's: names bound to slots, methods and accessor pairs under the
// override rules, and, with types, the slot layout and the method table.

#include "vm/core/traits/Binding.h"
#include "vm/core/traits/TraitListReader.h"

#include <cstdint>
#include <vector>

namespace qorex {

class Multiname;
class MultinameTable;
class Namespace;
class OxmCore;
class PoolObject;
class String;
class Traits;
class TraitsBindings;
enum class PoolChecks : uint8_t;

class BindingsBuilder {
public:
    BindingsBuilder(Traits* traits, PoolChecks checks, bool withTypes);
    TraitsBindings* build();

    // The inherited binding a trait of 'kind' named (name, ns) may take
    // under the override rules; kNoBinding when there is none or (quietly)
    // when the rules refuse it.
    static Binding inheritedBinding(Traits* traits, PoolChecks checks, TraitKind kind, bool isOverride, String* name,
                                    Namespace* ns);

private:
    struct Entry {
        TraitEntry trait;
        String* name;
        Namespace* ns;
        uint32_t slot;        // slot traits: 1-based index; 0 when skipped
        Binding inherited;    // method traits: the binding overridden
    };

    bool raises() const;
    [[noreturn]] void fail(int32_t id, String* a1 = nullptr, String* a2 = nullptr);
    String* typeName() const;
    bool slotIdsTrusted() const;
    void copyProtectedBindings();
    void firstPass();
    void bindCatchVariable();
    void bindSlot(Entry& e, uint32_t& nextSlot);
    void bindAccessor(Entry& e);
    void bindMethod(Entry& e);
    Traits* slotType(const Entry& e);
    uint32_t layOutSlots();
    void fillMethods();
    void addInterfaceNames();

    Traits* m_traits;
    OxmCore* m_core;
    PoolObject* m_pool;
    PoolChecks m_checks;
    bool m_withTypes;
    TraitsBindings* m_base;
    TraitsBindings* m_result = nullptr;
    MultinameTable* m_table = nullptr;
    std::vector<Entry> m_entries;   // names and methods are also held by the pool
    uint32_t m_traitCount = 0;
    uint32_t m_slotCount = 0;
    uint32_t m_methodCount = 0;
    uint32_t m_valueSlots = 0;
    uint32_t m_referenceSlots = 0;
    uint32_t m_doubleSlots = 0;
};

} // namespace qorex
