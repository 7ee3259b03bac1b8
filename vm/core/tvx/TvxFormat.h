#pragma once
// Byte-level constants of TVX bytecode blocks: versions, the reference form,
// constant, namespace, multiname and trait kinds, the API version markers
// of versioned names, and the flag bytes of
// method, instance and trait entries. Shared by the block writer of the host
// tools and the block parser so that both use one set of names.

#include <cstddef>
#include <cstdint>

namespace qorex {

// Version word = minor | major << 16. 46.16 and 47.12 are read alike.
constexpr uint16_t kTvxMajorVersion46 = 46;
constexpr uint16_t kTvxMinorVersion46 = 16;
constexpr uint16_t kTvxMajorVersion47 = 47;
constexpr uint16_t kTvxMinorVersion47 = 12;
constexpr uint32_t tvxVersionWord(uint16_t major, uint16_t minor) { return minor | uint32_t(major) << 16; }
constexpr uint32_t kTvxVersion46_16 = tvxVersionWord(kTvxMajorVersion46, kTvxMinorVersion46);
constexpr uint32_t kTvxVersion47_12 = tvxVersionWord(kTvxMajorVersion47, kTvxMinorVersion47);

// Reference form: a version word of 0 followed by the identifier of a compiled
// block built into the runtime, exactly kTvxReferenceFormLength bytes.
constexpr size_t kCompiledBlockIdLength = 20;
constexpr size_t kTvxReferenceFormLength = 4 + kCompiledBlockIdLength;

// Counts, indices and lengths read as u30 must be below this.
constexpr uint32_t kU30Limit = 1u << 30;
// Branch offsets are signed 24-bit.
constexpr int32_t kS24Min = -(1 << 23);
constexpr int32_t kS24Max = (1 << 23) - 1;

// Kind byte of a default value (optional parameters, slot and const traits).
enum class ConstantKind : uint8_t {
    Utf8 = 0x01,
    Int = 0x03,
    UInt = 0x04,
    PrivateNs = 0x05,
    Double = 0x06,
    Namespace = 0x08,
    False = 0x0A,
    True = 0x0B,
    Null = 0x0C,
    PackageNamespace = 0x16,
    PackageInternalNs = 0x17,
    ProtectedNamespace = 0x18,
    ExplicitNamespace = 0x19,
    StaticProtectedNs = 0x1A,
};

enum class TvxNamespaceKind : uint8_t {
    Private = 0x05,
    Namespace = 0x08,
    Package = 0x16,
    PackageInternal = 0x17,
    Protected = 0x18,
    Explicit = 0x19,
    StaticProtected = 0x1A,
};

constexpr bool isNamespaceKind(uint8_t kind)
{
    return kind == 0x05 || kind == 0x08 || (kind >= 0x16 && kind <= 0x1A);
}

// API versions: a version index 0-54. A versioned name of a library block
// has a namespace URI that ends with one marker unit, U+E294 + the index.
// Library declarations name the version by its API level: level 660 is
// index 0, level 714 index 54.
constexpr int32_t kApiVersionCount = 55;
constexpr int32_t kMaxApiVersion = 54;
constexpr char16_t kVersionMarkerFirst = 0xE294;
constexpr char16_t kVersionMarkerLast = kVersionMarkerFirst + kApiVersionCount - 1;   // U+E2CA
constexpr bool isVersionMarker(char16_t unit) { return unit >= kVersionMarkerFirst && unit <= kVersionMarkerLast; }
constexpr int32_t kFirstApiLevel = 660;
constexpr int32_t kLastApiLevel = kFirstApiLevel + kMaxApiVersion;
constexpr int32_t versionIndexOfApiLevel(int32_t level) { return level - kFirstApiLevel; }

enum class MultinameKind : uint8_t {
    QName = 0x07,
    QNameA = 0x0D,
    RTQName = 0x0F,
    RTQNameA = 0x10,
    RTQNameL = 0x11,
    RTQNameLA = 0x12,
    Multiname = 0x09,
    MultinameA = 0x0E,
    MultinameL = 0x1B,
    MultinameLA = 0x1C,
    TypeName = 0x1D,
};

// What a multiname kind byte says. The fields after it, in this order: a u30
// namespace, a u30 name string, a u30 namespace set, each where present; a
// typename instead has u30 base, u30 count (1), count x u30 parameter.
struct MultinameFields {
    bool known = false;
    bool ns = false;
    bool name = false;
    bool set = false;
    bool typeName = false;
    bool attribute = false;
    bool runtimeNamespace = false;
    bool runtimeName = false;
};

constexpr MultinameFields multinameFields(uint8_t kind)
{
    switch (MultinameKind(kind)) {
    case MultinameKind::QName: return {.known = true, .ns = true, .name = true};
    case MultinameKind::QNameA: return {.known = true, .ns = true, .name = true, .attribute = true};
    case MultinameKind::RTQName: return {.known = true, .name = true, .runtimeNamespace = true};
    case MultinameKind::RTQNameA: return {.known = true, .name = true, .attribute = true, .runtimeNamespace = true};
    case MultinameKind::RTQNameL: return {.known = true, .runtimeNamespace = true, .runtimeName = true};
    case MultinameKind::RTQNameLA:
        return {.known = true, .attribute = true, .runtimeNamespace = true, .runtimeName = true};
    case MultinameKind::Multiname: return {.known = true, .name = true, .set = true};
    case MultinameKind::MultinameA: return {.known = true, .name = true, .set = true, .attribute = true};
    case MultinameKind::MultinameL: return {.known = true, .set = true, .runtimeName = true};
    case MultinameKind::MultinameLA: return {.known = true, .set = true, .attribute = true, .runtimeName = true};
    case MultinameKind::TypeName: return {.known = true, .typeName = true};
    }
    return {};
}

constexpr bool isMultinameKind(uint8_t kind) { return multinameFields(kind).known; }

// Printed names of constant, namespace and multiname kind bytes, indexed by
// the byte (0 to 29).
constexpr size_t kTvxKindNameCount = 30;
inline constexpr const char* kTvxKindNames[kTvxKindNameCount] = {
    "const-0", "utf8", "float", "int", "uint", "private", "double", "qname", "namespace", "multiname",
    "false", "true", "null", "@qname", "@multiname", "rtqname", "@rtqname", "rtqnamelate", "@rtqnamelate", "",
    "", "namespaceset", "namespace", "internal", "protected", "explicit", "staticprotected", "multinamelate",
    "@multinamelate", "typename",
};

// Method flag byte of method_info.
enum MethodFlags : uint8_t {
    NEED_ARGUMENTS_OBJECT = 0x01,
    NEED_ACTIVATION = 0x02,
    NEED_REST_ARRAY = 0x04,
    HAS_DEFAULT_VALUES = 0x08,
    ALLOW_EXTRA_ARGS = 0x10,
    NATIVE_METHOD = 0x20,
    SETS_DEFAULT_XML_NS = 0x40,
    HAS_PARAMETER_NAMES = 0x80,
};

// Flag byte of instance_info.
constexpr uint8_t kInstanceSealed = 0x01;
constexpr uint8_t kInstanceFinal = 0x02;
constexpr uint8_t kInstanceInterface = 0x04;
constexpr uint8_t kInstanceProtectedNs = 0x08;

// Trait kind byte: low 4 bits the kind, high 4 bits the attributes.
enum class TraitKind : uint8_t {
    Slot = 0,
    Method = 1,
    Getter = 2,
    Setter = 3,
    Class = 4,
    Const = 6,
};

constexpr bool isTraitKind(uint8_t kind) { return kind <= 4 || kind == 6; }

constexpr uint8_t kTraitKindMask = 0x0F;
constexpr uint8_t kTraitFinal = 0x10;
constexpr uint8_t kTraitOverride = 0x20;
constexpr uint8_t kTraitMetadata = 0x40;

inline constexpr const char* kTraitKindNames[7] = {"slot", "method", "getter", "setter", "class", "function", "const"};

} // namespace qorex
