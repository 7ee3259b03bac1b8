#pragma once
// A block after name resolution: the classes in class-id order, every method
// with its id, signature and implementation, the traits of each instance,
// class and the block's script. It is what the TVX emitter writes and what
// the C++ emitters (ids header, and later native tables, thunks, typed body
// prototypes and slot accessors) read; nothing in it refers to the source
// syntax.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/declgen/DeclModel.h"

namespace qorex::declgen {

// Namespace kinds a declaration can give a name, mapped to TVX kinds by the emitter.
enum class NsKind : uint8_t { Package, PackageInternal, Private, Protected, StaticProtected, Namespace };

struct QualifiedName {
    NsKind kind = NsKind::Package;
    std::string uri;
    std::string name;
    bool operator==(const QualifiedName&) const = default;
};

struct TypeName {
    bool any = true;                  // "*"
    QualifiedName name;               // when not any; void is "" :: "void"
    std::vector<TypeName> params;     // Vector.<T>
    std::string display;              // as written, for messages and generated names
};

struct ParamModel {
    std::string name;
    TypeName type;
    std::optional<Literal> defaultValue;
};

// A compiled member whose body the generator writes from its metadata
// ([slot], [super] with [store], [clone], [format], [inert]; see docs/declarations.md).
struct GeneratedBody {
    enum class Kind : uint8_t { None, SlotRead, SlotWrite, Construct, Clone, Format, Inert };
    Kind kind = Kind::None;
    std::string slot;                     // SlotRead, SlotWrite: the slot's local name
    std::vector<std::string> superArgs;   // Construct: parameter names or literals, for the base's initializer
    std::vector<std::pair<std::string, std::string>> stores;   // Construct: (slot or setter, parameter or literal)
    std::vector<std::string> names;       // Clone: properties read; Format: the class name, then the fields;
                                          // Inert: the literal answered (none for void)
    bool fromConstructor = false;         // Clone: the properties named like the constructor's parameters
};

// PrototypeFunction: a function object the class initializer makes (no trait).
enum class MethodRole : uint8_t { InstanceInit, ClassInit, ScriptInit, Method, Getter, Setter, PrototypeFunction };

struct MethodModel {
    uint32_t id = 0;
    MethodRole role = MethodRole::Method;
    MethodImpl impl = MethodImpl::Compiled;
    int32_t classId = -1;             // the declaring class; -1 for package functions and the script initializer
    bool isStatic = false;
    std::string name;                 // the member's local name ("" for initializers)
    std::string debugName;            // printable name written into the block
    std::string nativeName;           // Native: "<X>Object::get_length"
    std::vector<std::string> aliases; // PrototypeFunction: further public names of the same function object
    // PrototypeFunction: where the class's install stores it ([install(...)]).
    enum class Install : uint8_t { Prototype, ClassObject, None };
    Install install = Install::Prototype;
    std::string installName;          // ClassObject: the name it is stored under ("" = its own)
    std::string notInstalled;         // None: why nothing installs it
    bool forwards = false;            // PrototypeFunction with [forward]: the generated body calls forwardTarget
    uint32_t forwardTarget = 0;       // the same-named instance method of the class
    bool installer = false;           // a static with [installer]: it, not the class initializer, installs
    bool installerOwnScope = false;   // [installer(scope="own")]: each function in a scope of its own
    std::string nativeHeader;         // a package native's holder header (binds it); "" otherwise
    bool packageBodyBound = false;    // a compiled package function marked [bodies("bound")]
    std::string unreachable;          // [unreachable("why")]: a compiled method left without a body on purpose
    GeneratedBody generated;          // Kind::None: the body is hand-written (or not bound)
    // A native with [field("m_x")] (bit="0x.." optional): the generator
    // writes it as a read or write of that field of the native object.
    std::string field;
    std::string fieldBit;             // "" for the whole field
    std::vector<ParamModel> params;
    bool hasRest = false;
    std::string restName;
    TypeName returnType;
    SourceLocation where;
    size_t requiredCount() const;
};

struct SlotModel {
    TypeName type;
    std::optional<Literal> value;
    bool isConst = false;
};

struct TraitModel {
    enum class Kind : uint8_t { Slot, Method, Getter, Setter, Class };
    Kind kind = Kind::Slot;
    QualifiedName name;
    uint32_t slotId = 0;              // Slot and Class: 1-based position in its trait list
    SlotModel slot;                   // Slot
    uint32_t methodId = 0;            // Method, Getter, Setter
    int32_t classId = -1;             // Class
    bool isFinal = false;
    bool isOverride = false;
    // [apiLevel("N")]: the version index of level N; the name is written
    // versioned, seen only by code of that version or later. -1: unversioned.
    int32_t versionIndex = -1;
    std::vector<MetadataEntry> metadata;
};

// The [native(...)] metadata of a class.
struct NativeClassInfo {
    std::string classObject;          // cls=
    std::string instance;             // instance=
    bool autoMethods = false;         // methods="auto"
    bool exactInstance = false;       // gc="exact"
    bool exactClass = false;          // classgc="exact"
    std::string construct;            // none, native, check, abstract, restricted, ... ("" = not given)
    std::string header;               // header=: the native classes' C++ header; binds the natives and factories
    bool bodiesBound = false;         // bodies="bound": the compiled bodies are written
    bool classInitBound = false;      // classinit="bound": a classInit body even without prototype functions
    bool constructorBound = false;    // bodies="constructor": only the constructor's body is
    bool bindsNatives() const { return !header.empty(); }
    bool ownsConstruct() const { return construct == "override" || construct == "instance"; }
    // Only bodies bound: no native class, instance or construct rule of its
    // own, so the class makes its objects as its base does.
    bool bodiesOnly() const { return classObject.empty() && instance.empty() && construct.empty(); }
};

struct ClassModel {
    int32_t id = 0;
    QualifiedName name;
    std::string package;
    bool isInterface = false;
    bool isFinal = false;
    bool isDynamic = false;
    std::optional<TypeName> base;
    std::vector<TypeName> interfaces;
    std::string protectedUri;         // "" for interfaces
    uint32_t instanceInit = 0;
    uint32_t classInit = 0;
    bool declaredConstructor = false;   // without one the instance initializer is implicit (no body to write)
    std::vector<TraitModel> instanceTraits;
    std::vector<TraitModel> classTraits;
    // The instance slots its ancestors declared by used blocks have (the
    // block's own ancestors' slots are in their models).
    uint32_t usedBaseSlots = 0;
    std::vector<uint32_t> prototypeFunctions;   // method ids, in declaration order
    std::vector<MetadataEntry> metadata;
    std::optional<NativeClassInfo> native;
    SourceLocation where;
};

struct BlockModel {
    std::string name;
    std::vector<ClassModel> classes;       // index = class id
    std::vector<MethodModel> methods;      // index = method id
    uint32_t scriptInit = 0;
    std::vector<TraitModel> scriptTraits;
    std::vector<std::string> packages;     // declared package names, sorted, the public package left out
    uint32_t nativeMethodCount() const;
};

} // namespace qorex::declgen
