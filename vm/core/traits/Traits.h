#pragma once
// The type of one kind of object made from a block: a class's instances,
// an interface, a class object, a script's global object, a method's
// activation or a catch block's scope. Holds what the block parser establishes (the pool, the base
// type, the name and namespaces, the position of the definition in the
// block, the native size and slot offset, the flags and the initializer),
// its supertypes, and what resolution adds: sizes, the slot layout and the
// checked bindings.
//
// Supertypes: a type at depth d < 8 of a class chain stores itself in
// primary slot d and is found there in every subtype (one load and
// compare). Deeper classes and interfaces are found through the
// null-terminated secondary list, whose last hit and miss are cached.
//
// Bindings and metadata are held weakly and made again after a
// collection; dispatch indices and slot offsets come out the same each
// time.

#include "gc/collector/GCObject.h"
#include "vm/core/Forward.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/TraitsLayout.h"

#include <cstdint>

namespace qorex {

struct SlotDefaultTable;

// AppliedVector: an applied Vector type made at run time; Catch: the scope
// object of a catch block.
enum class TraitsKind : uint8_t { Instance, Interface, Class, Script, Activation, AppliedVector, Catch };

// Printed name of a kind: "instance", "interface", "class", "script", "activation", "rt", "catch".
const char* traitsKindName(TraitsKind kind);

class Traits final : public KKgc::GCTraceableObject {
public:
    // 'nativeSize' 0: the size of a plain object.
    static Traits* create(PoolObject* pool, Traits* base, uint32_t nativeSize, uint32_t slotOffset,
                          const uint8_t* definitionPosition, TraitsKind kind);
    ~Traits() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    OxmCore* core() const;

    PoolObject* pool() const { return m_pool; }
    Traits* base() const { return m_base; }
    TraitsKind kind() const { return m_kind; }
    bool isInterface() const { return m_kind == TraitsKind::Interface; }
    const uint8_t* definitionPosition() const { return m_definitionPosition; }
    uint32_t nativeSize() const { return m_nativeSize; }
    uint32_t slotOffset() const { return m_slotOffset; }

    String* name() const { return m_name; }
    Namespace* ns() const { return m_ns; }
    Namespace* protectedNamespace() const { return m_protectedNs; }
    void setNames(Namespace* ns, String* name);
    void setProtectedNamespace(Namespace* ns);

    BuiltinType builtinType() const { return m_builtinType; }
    void setBuiltinType(BuiltinType type) { m_builtinType = type; }

    bool isFinal() const { return m_final; }
    void setFinal() { m_final = true; }
    bool isDynamic() const { return m_dynamic; }
    void setDynamic() { m_dynamic = true; }
    bool isResolved() const { return m_resolved; }
    // Instances (Dictionary and its subclasses) keep their properties in a
    // separate table object keyed by atoms (HeapHashtable), whose pointer is
    // the first word of the table slot.
    bool isDictionary() const { return m_dictionary; }
    void setDictionary() { m_dictionary = true; }
    // The builtin library's global type: its class slots are filled on
    // first read (BuiltinClassTable::fillClassSlot).
    bool fillsClassSlotsOnRead() const { return m_fillsClassSlotsOnRead; }
    void setFillsClassSlotsOnRead() { m_fillsClassSlotsOnRead = true; }
    bool hasInterfaces() const { return m_hasInterfaces; }

    // ---- Supertypes (TraitsSupertypes.cpp). ----
    // Whether this type is 'other' or derives from it or implements it.
    bool isSubtypeOf(const Traits* other) const
    {
        if (supertypeWord(other) == other)
            return true;
        if (other->m_supertypeOffset != kHitCacheOffset)
            return false;
        return searchSupertypes(other);
    }
    // The secondary-list part of the test (updates the hit and miss caches).
    bool searchSupertypes(const Traits* other) const;
    // Null-terminated: interfaces and ancestors deeper than the primary slots.
    Traits* const* secondarySupertypes() const { return m_secondary; }
    Traits* primarySupertype(uint32_t depth) const { return m_primary[depth]; }
    // Whether this type is found through the secondary lists rather than a primary slot.
    bool isSecondaryType() const { return m_supertypeOffset == kHitCacheOffset; }
    // The last secondary supertype the subtype test found.
    const Traits* supertypeHitCache() const { return m_hitCache; }
    // Two types an override or the verifier may exchange.
    static bool areCompatible(const Traits* a, const Traits* b);
    // Boolean, int, Number, Object, uint or void.
    static bool isMachineType(const Traits* t);

    // ---- Resolution (TraitsResolution.cpp). ----
    // Resolves every unresolved supertype, supertypes first, then this
    // type. With PoolChecks::Raise a failure raises its VerifyError; quiet
    // resolution prints "ILLEGAL OVERRIDE" and goes on.
    void resolveSignatures(PoolChecks checks);
    uint32_t totalSize() const { return m_totalSize; }
    // Where the instance's dynamic-property table lives; 0 = none.
    uint32_t dynamicTableOffset() const { return m_dynamicTableOffset; }
    // Inline map (bit 0 set) or a pointer to the bit array; see TraitsLayout.h.
    uintptr_t countedSlotMap() const { return m_countedSlotMap; }
    bool isCountedSlotWord(uint32_t word) const;

    // ---- Instances (TraitsInstances.cpp). ----
    // From an instance's destructor: releases the references of its counted
    // slots (clearing them) and destroys its dynamic-property table; the
    // caller clears the rest of the instance.
    void destroyInstance(void* instance) const;
    // The instance's dynamic-property table when it lives inline (not a
    // dictionary's) and has been made, else null.
    AtomHashtable* inlineDynamicTable(const void* instance) const;

    // ---- Bindings and metadata (TraitsBindingsGenerator.cpp, TraitsMetadata.cpp). ----
    // The weakly held bindings, generated without raising when collected.
    TraitsBindings* getTraitsBindings();
    // The storage word of slot 'index' (Binding.h), from a table the type
    // keeps once its bindings have types, so slot access does not go through
    // the weakly held bindings. Stops the process for a slot the type lacks
    // or an unresolved type.
    uint32_t slotStorageWord(uint32_t index)
    {
        if (m_slotWords && index < m_slotWords[0])
            return m_slotWords[index + 1];
        return slotStorageWordSlow(index);
    }
    // The table of declared slot values SlotDefaults.cpp keeps once the
    // type is resolved (collected, holds no pointers); null before.
    const SlotDefaultTable* slotDefaultTable() const { return m_slotDefaults; }
    void setSlotDefaultTable(SlotDefaultTable* table);
    // Generates the bindings without slot types, so that naming errors surface.
    void generateBindingsFor(PoolChecks checks);
    // Generates (and holds) the bindings; 'withTypes' lays out the slots and fills the method table.
    TraitsBindings* generateBindings(PoolChecks checks, bool withTypes);
    TraitsMetadata* getTraitsMetadata();
    TraitsMetadata* generateMetadata();
    // Start of the type's trait list, or null.
    const uint8_t* traitListPosition() const;
    // The declared type of a slot binding, the getter's return type of an accessor; null otherwise.
    Traits* typeOfBinding(Binding b);

    // ---- Names (TraitsNames.cpp). ----
    // Namespace "::" name (namespace omitted when public), a final "$" dropped; interned, cached.
    String* fullName();
    // The qualified name, or "Traits@" and the address when the type has no name.
    void print(ValuePrinter& printer) const;
    String* printedName() const;
    // Verbose form: name ", type:" kind ",domain:" builtin or "@" address.
    void format(ValuePrinter& printer) const;

    MethodInfo* initializer() const { return m_init; }
    void setInitializer(MethodInfo* init);
    // The scope the type's methods close over, recorded when the type is
    // first resolved with a scope chain (or by the verifier); null until then.
    ScopeTypeChain* declaredScope() const { return m_declaredScope; }
    void setDeclaredScope(ScopeTypeChain* scope);
    // ---- Applied Vector types (AppliedTypes.cpp). ----
    // The instance type of Vector.<parameter>, derived from 'templateType'
    // (Vector.<*>) with its sizes and dynamic flag; it has no trait list.
    static Traits* createAppliedVector(Traits* templateType, Namespace* ns, String* name, Traits* parameter);
    // The element type of an applied Vector type, else null.
    Traits* typeParameter() const { return m_typeParameter; }

    // ---- Catch scope types (CatchTypes.cpp). ----
    // The scope type of a catch block whose variable is (ns, name): one slot
    // of that name, typed by the exception type of the handler entry at
    // 'entryPosition' in the block (null: untyped). Final, without base;
    // bindings generated and resolved at once, raising with 'checks'.
    static Traits* createCatch(PoolObject* pool, const uint8_t* entryPosition, String* name, Namespace* ns,
                               PoolChecks checks);
    // The pool multiname index of a catch type's exception type; 0 (any) without an entry.
    uint32_t catchTypeIndex() const;

    // A class type's instance type.
    Traits* instanceTraits() const { return m_instanceTraits; }
    void setInstanceTraits(Traits* traits);
    // Position of the metadata index list of the trait that defines the class, or null.
    const uint8_t* metadataPosition() const { return m_metadataPosition; }
    void setMetadataPosition(const uint8_t* position) { m_metadataPosition = position; }
    // Flag bytes of the native class entry.
    // Flag bytes of the native class entry: the first for a class type, the
    // other two (low byte first) for an instance type.
    uint16_t nativeFlags() const { return m_nativeFlags; }
    void setNativeFlags(uint16_t flags) { m_nativeFlags = flags; }
    // The class-object creation procedure of a class type (null: the default one).
    void (*createClassClosure() const)() { return m_createClassClosure; }
    void setCreateClassClosure(void (*procedure)()) { m_createClassClosure = procedure; }

private:
    uint32_t slotStorageWordSlow(uint32_t index);
    friend class TraitsResolver;
    friend class BindingsBuilder;
    static constexpr uint8_t kHitCacheOffset = traits_layout::kPrimarySupertypeCount;

    Traits() = default;
    const Traits* supertypeWord(const Traits* other) const
    {
        return other->m_supertypeOffset == kHitCacheOffset ? m_hitCache : m_primary[other->m_supertypeOffset];
    }
    void initPrimarySupertypes();
    void initSecondarySupertypes();
    void collectInterfaces(Traits** found, uint32_t& count, uint32_t capacity) const;
    void setSecondaryList(Traits** list);
    void holdBindings(TraitsBindings* bindings);
    void holdMetadata(TraitsMetadata* metadata);

    PoolObject* m_pool = nullptr;
    Traits* m_base = nullptr;
    mutable const Traits* m_hitCache = nullptr;
    mutable uintptr_t m_missCache = 0;   // address - 2^31: not a pointer to the collector
    Traits* m_primary[traits_layout::kPrimarySupertypeCount] = {};
    Traits** m_secondary = nullptr;      // collected, or the shared empty list
    KKgc::GCWeakRef* m_bindings = nullptr;
    uint32_t* m_slotWords = nullptr;   // slot count, then each slot's storage word
    SlotDefaultTable* m_slotDefaults = nullptr;
    KKgc::GCWeakRef* m_metadata = nullptr;
    String* m_fullName = nullptr;        // interned, kept by the intern table while marked
    uintptr_t m_countedSlotMap = 1;
    Traits* m_instanceTraits = nullptr;
    Traits* m_typeParameter = nullptr;
    MethodInfo* m_init = nullptr;
    ScopeTypeChain* m_declaredScope = nullptr;
    Namespace* m_ns = nullptr;            // counted
    String* m_name = nullptr;             // counted
    Namespace* m_protectedNs = nullptr;   // counted
    const uint8_t* m_definitionPosition = nullptr;
    const uint8_t* m_metadataPosition = nullptr;
    void (*m_createClassClosure)() = nullptr;
    uint32_t m_nativeSize = 0;
    uint32_t m_slotOffset = 0;
    uint32_t m_dynamicTableOffset = 0;
    uint32_t m_totalSize = 0;
    uint32_t m_ownSlotBytes = 0;      // slot bytes added since the nearest ancestor of another native size
    TraitsKind m_kind = TraitsKind::Instance;
    BuiltinType m_builtinType = BuiltinType::None;
    uint8_t m_bindingTableLog2 = 0;   // 0: not yet known
    uint8_t m_supertypeOffset = 0;
    uint16_t m_nativeFlags = 0;
    bool m_final = false;
    bool m_dynamic = false;
    bool m_dictionary = false;
    bool m_fillsClassSlotsOnRead = false;
    bool m_resolved = false;
    bool m_hasInterfaces = false;
};

} // namespace qorex
