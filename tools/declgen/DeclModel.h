#pragma once
// What a block's declaration files say, after parsing (DeclParser.h) and
// before names are resolved (DeclResolver.h). Every element keeps the file
// and line it came from so that later checks can report them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorex::declgen {

struct SourceLocation {
    std::string file;
    uint32_t line = 0;
};

// A type as written: "*", "void", "int", "zolvo.utils.ByteArray", "Vector.<int>".
struct TypeRef {
    std::string name;               // dotted as written; "*" = any type
    std::vector<TypeRef> params;    // Vector.<T>: exactly one
    bool isAny() const { return name == "*"; }
};

// A literal default value of a parameter or a slot.
struct Literal {
    enum class Kind : uint8_t { Undefined, Null, True, False, String, Number, Namespace };
    Kind kind = Kind::Undefined;
    std::string text;               // String: the bytes; Namespace: its name as written (its URI once resolved)
    double number = 0;              // Number
    bool integral = false;          // Number written without fraction or exponent
};

struct MetadataEntry {
    struct Item {
        std::string key;            // empty = keyless value
        std::string value;
    };
    std::string name;
    std::vector<Item> items;
    SourceLocation where;
    const std::string* find(const std::string& key) const;
};

// Visibility of a definition: one of the built-in kinds or a namespace
// declared with 'namespace NAME = "uri";'.
struct Access {
    enum class Kind : uint8_t { Public, Private, Internal, Protected, Custom };
    Kind kind = Kind::Internal;
    std::string custom;             // Custom: the namespace's name
};

enum class MethodImpl : uint8_t { Compiled, Native, Abstract };
enum class MemberKind : uint8_t { Method, Getter, Setter, Var, Const };

struct Param {
    std::string name;
    TypeRef type;                   // "*" when untyped
    std::optional<Literal> defaultValue;
};

struct Signature {
    std::vector<Param> params;
    bool hasRest = false;
    std::string restName;
    TypeRef returnType;             // "*" when not written
};

// Where the types of a member are read: its class's package and imports,
// or those of the interface it was copied from by 'implement'.
struct TypeScope {
    std::string package;
    std::vector<std::string> imports;
};

struct MemberDecl {
    MemberKind kind = MemberKind::Method;
    std::string name;
    Access access;
    bool isStatic = false;
    bool isFinal = false;
    bool isOverride = false;
    bool isPrototype = false;                 // a function object the class initializer installs; no trait
    MethodImpl impl = MethodImpl::Compiled;   // methods and accessors
    Signature signature;                      // methods and accessors
    TypeRef slotType;                         // Var, Const
    std::optional<Literal> slotValue;         // Var, Const
    std::vector<MetadataEntry> metadata;
    std::optional<TypeScope> typeScope;       // set on members copied from an interface
    SourceLocation where;
    bool isMethod() const { return kind == MemberKind::Method || kind == MemberKind::Getter || kind == MemberKind::Setter; }
};

// 'implement I;' in a class body: each method of interface I (and of the
// interfaces it extends) that the class does not declare itself becomes a
// member here, with this line's attributes.
struct ImplementDecl {
    TypeRef interfaceType;
    Access access;
    bool isFinal = false;
    bool isOverride = false;
    MethodImpl impl = MethodImpl::Compiled;
    size_t position = 0;            // members declared before it
    SourceLocation where;
};

struct ClassDecl {
    std::string package;            // "" = the public package
    std::string name;
    Access access;                  // Public, Internal or Private (the block script's)
    bool isInterface = false;
    bool isFinal = false;
    bool isDynamic = false;
    std::optional<TypeRef> base;              // classes only
    std::vector<TypeRef> interfaces;          // 'implements', or an interface's 'extends'
    std::optional<MemberDecl> constructor;    // the instance initializer, when declared
    std::vector<MemberDecl> members;
    std::vector<ImplementDecl> implementations;   // expanded into members when the block is resolved
    std::vector<MetadataEntry> metadata;
    std::vector<std::string> imports;         // of the package block it was declared in
    SourceLocation where;
};

struct NamespaceDecl {
    std::string name;
    std::string uri;
    SourceLocation where;
};

// Package-level functions, variables and constants.
struct PackageMember {
    std::string package;
    MemberDecl member;
    std::vector<std::string> imports;
};

struct DeclUnit {
    std::vector<NamespaceDecl> namespaces;
    std::vector<ClassDecl> classes;           // declaration order of all files
    std::vector<PackageMember> functions;
    std::vector<std::string> packages;        // every package block seen, "" included
};

} // namespace qorex::declgen
