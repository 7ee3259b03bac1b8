#pragma once
// The type of one kind of object made from a block: a class's instances,
// an interface, a class object, a script's global object or a method's
// activation. Holds what the block parser establishes: the pool, the base
// type, the name and namespaces, the position of the definition in the
// block, the native size and slot offset, the flags and the initializer.

#include "gc/collector/GCObject.h"
#include "vm/core/traits/BuiltinType.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class MethodInfo;
class Namespace;
class PoolObject;
class String;

enum class TraitsKind : uint8_t { Instance, Interface, Class, Script, Activation };

// Printed name of a kind: "instance", "interface", "class", "script", "activation".
const char* traitsKindName(TraitsKind kind);

class Traits final : public KKgc::GCTraceableObject {
public:
    // 'nativeSize' 0: the size of a plain object.
    static Traits* create(PoolObject* pool, Traits* base, uint32_t nativeSize, uint32_t slotOffset,
                          const uint8_t* definitionPosition, TraitsKind kind);
    ~Traits() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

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

    MethodInfo* initializer() const { return m_init; }
    void setInitializer(MethodInfo* init);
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
    Traits() = default;

    PoolObject* m_pool = nullptr;
    Traits* m_base = nullptr;
    Traits* m_instanceTraits = nullptr;
    MethodInfo* m_init = nullptr;
    Namespace* m_ns = nullptr;            // counted
    String* m_name = nullptr;             // counted
    Namespace* m_protectedNs = nullptr;   // counted
    const uint8_t* m_definitionPosition = nullptr;
    const uint8_t* m_metadataPosition = nullptr;
    void (*m_createClassClosure)() = nullptr;
    uint32_t m_nativeSize = 0;
    uint32_t m_slotOffset = 0;
    TraitsKind m_kind = TraitsKind::Instance;
    BuiltinType m_builtinType = BuiltinType::None;
    uint16_t m_nativeFlags = 0;
    bool m_final = false;
    bool m_dynamic = false;
};

} // namespace qorex
