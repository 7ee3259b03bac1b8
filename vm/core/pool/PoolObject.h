#pragma once
// Everything the VM keeps of one parsed TVX block: the constant pools, the
// method, class and script lists, the metadata positions, the method names
// for debugging, and the tables through which the block's definitions are
// found by name. Made and filled by BytecodeParser; reached from every
// MethodInfo and Traits made from the block.
//
// The pool owns a copy of the block's bytes, or reads a compiled block's
// in place (constant in the image): every position it records stays valid
// while it lives. Strings are located during the parse and made on first
// use; multinames are recorded as offsets from the block base, decoded on
// demand and kept once decodeAllMultinames has made their table.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/pool/DefinitionDomain.h"

#include <cstdint>
#include <vector>

namespace KKgc { class GC; }

namespace qorex {

class BytecodeParser;
class DefinitionDomain;
class MethodInfo;
class Multiname;
class MultinameTable;
class Namespace;
class NamespaceSet;
class OxmCore;
class PoolArray;
class PoolStringTable;
class PrecomputedMultinames;
class String;
class Traits;
enum class BuiltinType : uint8_t;
struct CompiledBlockDescriptor;

// Whether a checked lookup raises its VerifyError or answers quietly
// (null, undefined) when the index or entry is wrong.
enum class PoolChecks : uint8_t { Quiet, Raise };

class PoolObject final : public KKgc::GCTraceableObject {
public:
    // Copies the block (from its first byte, version fields included), or
    // reads it in place when 'readInPlace': bytes that outlive the pool.
    static PoolObject* create(OxmCore* core, const uint8_t* block, size_t length, int32_t apiVersion,
                              bool readInPlace = false);
    ~PoolObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    OxmCore* core() const { return m_core; }
    KKgc::GC* gc() const;
    DefinitionDomain* domain() const { return m_domain; }
    int32_t apiVersion() const { return m_apiVersion; }
    bool hasNatives() const { return m_hasNatives; }
    const CompiledBlockDescriptor* descriptor() const { return m_descriptor; }
    // -1 until the parse ends; then the number of methods the core parsed before this pool.
    int32_t methodIdBase() const { return m_methodIdBase; }

    const uint8_t* blockStart() const { return m_blockStart; }
    const uint8_t* blockBase() const { return m_blockStart + 4; }
    const uint8_t* blockEnd() const { return m_blockEnd; }

    uint32_t intCount() const { return uint32_t(m_ints.size()); }
    uint32_t uintCount() const { return uint32_t(m_uints.size()); }
    uint32_t doubleCount() const { return uint32_t(m_doubles.size()); }
    uint32_t stringCount() const;
    uint32_t namespaceCount() const;
    uint32_t namespaceSetCount() const;
    uint32_t multinameCount() const { return uint32_t(m_multinameOffsets.size()); }
    uint32_t methodCount() const;
    uint32_t metadataCount() const { return uint32_t(m_metadataPositions.size()); }
    uint32_t classCount() const;
    uint32_t scriptCount() const;

    // Unchecked: the caller guarantees 0 <= index < the pool's count
    // (entry 0: 0, 0, NaN, the empty string, null, null).
    int32_t getInt(uint32_t index) const { return m_ints[index]; }
    uint32_t getUInt(uint32_t index) const { return m_uints[index]; }
    double getDouble(uint32_t index) const { return m_doubles[index]; }
    String* getString(uint32_t index);
    Namespace* getNamespace(uint32_t index) const;
    NamespaceSet* getNamespaceSet(uint32_t index) const;
    MethodInfo* getMethodInfo(uint32_t id) const;
    Traits* getClassTraits(uint32_t index) const;
    Traits* getScriptTraits(uint32_t index) const;
    const uint8_t* metadataPosition(uint32_t index) const { return m_metadataPositions[index]; }
    // Whether the string of 'index' has been made.
    bool isStringMade(uint32_t index) const;

    // ---- Multinames. ----
    // Decodes the entry at 'entry' (an offset recorded by the parse).
    void parseMultiname(const uint8_t* entry, Multiname& out);
    // Multiname 'index' (0 < index < multinameCount()): the decoded table's
    // entry when it exists, else decoded from the block.
    void parseMultiname(uint32_t index, Multiname& out);
    // A qualified name: index in range (1032), a name and a namespace, not
    // an attribute, nothing at run time, and one namespace unless the pool
    // has natives (1033). False when quiet and refused.
    bool resolveMultiname(uint32_t index, Multiname& out, PoolChecks checks);
    // Makes the decoded multiname table, filled as entries are first read.
    void decodeAllMultinames();
    bool hasDecodedMultinames() const { return m_precomputed != nullptr; }

    // ---- Named types and scripts. ----
    // The type a multiname index names; index 0 gives null (any type).
    // Raising: 1032 out of range, 1014 not found, 1008 ambiguous (ReferenceError).
    Traits* resolveTypeName(uint32_t index, PoolChecks checks);
    // The applied type base.<parameter> (a null parameter is the any type):
    // only the core's Vector type applies. Vector.<int>, Vector.<uint>,
    // Vector.<Number> and Vector.<*> are the core's types; any other is
    // found by name in the parameter's block, else made from Vector.<*> and
    // registered there. Null for another base.
    Traits* resolveParameterizedType(Traits* base, Traits* parameter, PoolChecks checks);
    // Lookups through the block: its cache, its domain, then its own table.
    // With LookupCache::Yes a hit is entered in the block's cache.
    Traits* getNamedTraits(String* name, Namespace* ns, LookupCache cache = LookupCache::Yes);
    // Every namespace of the name; ambiguousTraits() when two give different types.
    Traits* getNamedTraits(const Multiname& name);
    static Traits* ambiguousTraits() { return reinterpret_cast<Traits*>(uintptr_t(1)); }
    // Only the block's own types; null when absent or ambiguous.
    Traits* getOwnNamedTraits(const Multiname& name) const;
    MethodInfo* getNamedScript(String* name, Namespace* ns, LookupCache cache = LookupCache::Yes);
    // Null when absent or ambiguous.
    MethodInfo* getNamedScript(const Multiname& name);
    MethodInfo* getNamedScriptByName(String* name);
    // The scripts under private namespaces, for iteration.
    const MultinameTable* ownNamedScripts() const { return m_privateScripts; }

    // Registration. A type goes to the domain unless the domain's chain has
    // the name; a type kept to the block goes to its own table unless a
    // lookup through the block finds the name. A script under a private
    // namespace goes to the block's own table, any other to the domain,
    // unless the name is already found there.
    void addNamedTraits(String* name, Namespace* ns, Traits* traits);
    void addNamedTraitsToPool(String* name, Namespace* ns, Traits* traits);
    void addNamedScript(String* name, Namespace* ns, MethodInfo* script);

    // ---- Default values of optional parameters and slots. ----
    // The value of (valueIndex, constantKind) for a declaration of type
    // 'declared' (null: any). Index 0 gives the type's default. An index
    // beyond its pool raises 1032; a value that does not fit raises 1102
    // with the type's name (1107 when untyped); quietly both give undefined.
    Atom getLegalDefaultValue(PoolChecks checks, uint32_t valueIndex, uint8_t constantKind, Traits* declared);
    static bool isLegalDefaultValue(BuiltinType type, Atom value);

    // ---- Debugging and metadata. ----
    // Null when the id has no recorded name.
    String* methodDebugName(uint32_t methodId);
    // Whether one of the metadata entries of the list at 'listPosition' (a
    // u30 count, then that many metadata indices) is named 'name'.
    bool metadataListHasName(const uint8_t* listPosition, String* name);

private:
    friend class BytecodeParser;
    PoolObject(OxmCore* core, int32_t apiVersion);
    void makeTables();
    void setDomain(DefinitionDomain* domain);

    OxmCore* m_core;
    std::vector<int32_t> m_ints;
    std::vector<uint32_t> m_uints;
    std::vector<double> m_doubles;
    std::vector<const uint8_t*> m_multinameOffsets;   // [0] unused
    std::vector<const uint8_t*> m_metadataPositions;
    std::vector<int32_t> m_methodNames;   // > 0 string index, < 0 negated trait multiname index, 0 none
    PoolArray* m_namespaces = nullptr;      // counted Namespace per index
    PoolArray* m_namespaceSets = nullptr;   // NamespaceSet per index
    PoolArray* m_methods = nullptr;         // MethodInfo per id
    PoolArray* m_classes = nullptr;         // class Traits per index
    PoolArray* m_scripts = nullptr;         // script Traits per index
    PoolStringTable* m_strings = nullptr;
    PrecomputedMultinames* m_precomputed = nullptr;
    MultinameTable* m_privateTypes = nullptr;
    MultinameTable* m_typeCache = nullptr;
    MultinameTable* m_privateScripts = nullptr;
    MultinameTable* m_scriptCache = nullptr;
    uint8_t* m_blockBuffer = nullptr;   // collected, pointer-free
    const uint8_t* m_blockStart = nullptr;
    const uint8_t* m_blockEnd = nullptr;
    DefinitionDomain* m_domain = nullptr;
    const void* m_domainObject = nullptr;   // the domain's collected object, kept alive
    const CompiledBlockDescriptor* m_descriptor = nullptr;
    int32_t m_apiVersion;
    int32_t m_methodIdBase = -1;
    uint32_t m_verboseFlags = 0;
    bool m_hasNatives = false;
};

} // namespace qorex
