#pragma once
// In-memory description of one TVX block, written to bytes by writeBlock
// (TvxWriter.h). Plain structs holding pool indices exactly as they are
// encoded: pool entry i of a vector has pool index i + 1 (index 0 is the
// implicit entry), methods, metadata, classes and scripts are numbered from 0.
// Nothing here checks consistency, so that tests can describe malformed
// blocks; validateBlock (BlockValidator.h) reports what a parser would refuse.

#include <cstdint>
#include <string>
#include <vector>

#include "vm/core/tvx/TvxFormat.h"

namespace qorex::tvx {

struct Namespace {
    TvxNamespaceKind kind = TvxNamespaceKind::Package;
    uint32_t name = 0;   // string index; 0 = none
    bool operator==(const Namespace&) const = default;
};

// Namespace indices.
using NamespaceSet = std::vector<uint32_t>;

// Which fields are written depends on the kind (TvxFormat.h).
struct Multiname {
    MultinameKind kind = MultinameKind::QName;
    uint32_t ns = 0;      // QName kinds: namespace index; 0 = any
    uint32_t name = 0;    // QName, RTQName, Multiname kinds: string index; 0 = any
    uint32_t nsSet = 0;   // Multiname, MultinameL kinds: namespace-set index
    uint32_t base = 0;    // TypeName: multiname index of the parameterised type
    std::vector<uint32_t> params;   // TypeName: multiname indices (exactly one is valid)
    bool operator==(const Multiname&) const = default;
};

struct ConstantPool {
    std::vector<int32_t> ints;
    std::vector<uint32_t> uints;
    std::vector<double> doubles;
    std::vector<std::string> strings;   // UTF-8 bytes
    std::vector<Namespace> namespaces;
    std::vector<NamespaceSet> namespaceSets;
    std::vector<Multiname> multinames;
};

// Optional parameter value or slot value: an entry of the pool the kind names
// (true, false and null conventionally use their kind byte as the index).
// Index 0 = no value.
struct ConstantValue {
    uint32_t index = 0;
    ConstantKind kind = ConstantKind::Utf8;
    bool operator==(const ConstantValue&) const = default;
};

struct MethodInfo {
    uint32_t returnType = 0;              // multiname index; 0 = any type
    std::vector<uint32_t> paramTypes;     // multiname indices; 0 = any type
    uint32_t name = 0;                    // string index of the debug name
    // MethodFlags. HAS_DEFAULT_VALUES and HAS_PARAMETER_NAMES are added when
    // 'options' or 'paramNames' are not empty; the sections are written when
    // their flag is set.
    uint8_t flags = 0;
    std::vector<ConstantValue> options;   // defaults of the last options.size() parameters
    std::vector<uint32_t> paramNames;     // string indices, one per parameter
};

struct MetadataItem {
    uint32_t key = 0;     // string index; 0 = keyless value
    uint32_t value = 0;   // string index
};

struct MetadataInfo {
    uint32_t name = 0;    // string index
    std::vector<MetadataItem> items;
};

struct Trait {
    uint32_t name = 0;                   // multiname index of a qualified name
    TraitKind kind = TraitKind::Slot;
    uint8_t attributes = 0;              // kTraitFinal, kTraitOverride; kTraitMetadata is added when 'metadata' is not empty
    uint32_t slotId = 0;                 // Slot, Const, Class; 0 = assign the next
    uint32_t typeName = 0;               // Slot, Const: multiname index; 0 = any
    ConstantValue value;                 // Slot, Const; the kind byte is written only when value.index != 0
    uint32_t dispId = 0;                 // Method, Getter, Setter (ignored by the reader)
    uint32_t method = 0;                 // Method, Getter, Setter: method index
    uint32_t classIndex = 0;             // Class
    std::vector<uint32_t> metadata;      // metadata indices
};

struct InstanceInfo {
    uint32_t name = 0;                   // multiname index
    uint32_t superName = 0;              // multiname index; 0 = none
    uint8_t flags = 0;                   // kInstance*; kInstanceProtectedNs is added when protectedNs != 0
    uint32_t protectedNs = 0;            // namespace index; written when kInstanceProtectedNs is set
    std::vector<uint32_t> interfaces;    // multiname indices
    uint32_t iinit = 0;                  // method index
    std::vector<Trait> traits;
};

struct ClassInfo {
    uint32_t cinit = 0;                  // method index
    std::vector<Trait> traits;
};

struct ScriptInfo {
    uint32_t init = 0;                   // method index
    std::vector<Trait> traits;
};

struct ExceptionInfo {
    uint32_t from = 0;                   // code offsets
    uint32_t to = 0;
    uint32_t target = 0;
    uint32_t type = 0;                   // multiname index of the caught type; 0 = any
    uint32_t varName = 0;                // multiname index of the catch variable; 0 = none
};

struct MethodBody {
    uint32_t method = 0;
    uint32_t maxStack = 0;
    uint32_t localCount = 0;
    uint32_t initScopeDepth = 0;
    uint32_t maxScopeDepth = 0;
    std::vector<uint8_t> code;
    std::vector<ExceptionInfo> exceptions;
    std::vector<Trait> traits;           // activation traits
};

// class_count is instances.size(); classes must have as many entries.
struct Block {
    uint16_t minorVersion = kTvxMinorVersion46;
    uint16_t majorVersion = kTvxMajorVersion46;
    ConstantPool pool;
    std::vector<MethodInfo> methods;
    std::vector<MetadataInfo> metadata;
    std::vector<InstanceInfo> instances;
    std::vector<ClassInfo> classes;
    std::vector<ScriptInfo> scripts;
    std::vector<MethodBody> bodies;
};

} // namespace qorex::tvx
