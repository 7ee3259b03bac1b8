#pragma once
// Describes a value's type as plain Objects and Arrays for reflection:
// its name, flags, bases, interfaces, constructor parameters, variables,
// accessors, methods and metadata, chosen by a flag word and filtered by
// the API version of the running code. Made on the stack for one call.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class MethodSignature;
class OxmCore;
class OxmObject;
class PoolObject;
class String;
class Toplevel;
class Traits;

class TypeDescriber {
public:
    enum Flags : uint32_t {
        kHideNamespaceUriMethods = 0x001,
        kIncludeBases = 0x002,
        kIncludeInterfaces = 0x004,
        kIncludeVariables = 0x008,
        kIncludeAccessors = 0x010,
        kIncludeMethods = 0x020,
        kIncludeMetadata = 0x040,
        kIncludeConstructor = 0x080,
        kIncludeTraits = 0x100,
        kUseInstanceTraits = 0x200,
        kHideObject = 0x400,
    };

    explicit TypeDescriber(Toplevel* toplevel);

    // null: the value has no type (for instance no instance type with kUseInstanceTraits).
    Traits* typeOf(Atom value, uint32_t flags);
    // The description object, or null.
    Atom describeType(Atom value, uint32_t flags);
    Atom qualifiedClassName(Atom value);
    // null when there is no base or the base is Class.
    Atom qualifiedSuperclassName(Atom value);

private:
    enum Key : uint8_t {
        kAccess, kAccessors, kApi, kAny, kBases, kConstructor, kDeclaredBy, kEmpty, kInterfaces, kIsDynamic,
        kIsFinal, kIsStatic, kKey, kMetadata, kMethod, kMethods, kName, kNative, kOptional, kParameters,
        kReadonly, kReadwrite, kReturnType, kTraits, kType, kUri, kValue, kVariables, kWriteonly, kKeyCount
    };

    String* key(Key k);
    Atom keyAtom(Key k);
    Atom typeName(Traits* type);
    OxmObject* newObject();
    ArrayObject* newArray();
    void set(OxmObject* object, Key k, Atom value);
    static Atom objectAtom(OxmObject* object);
    static void append(ArrayObject* array, Atom value);

    OxmObject* describeTraits(Traits* type, uint32_t flags);
    // The members' variables, accessors and methods arrays (null when empty).
    void describeMembers(Traits* type, uint32_t flags, ArrayObject** variables, ArrayObject** accessors,
                         ArrayObject** methods);
    ArrayObject* describeParameters(MethodSignature* signature);
    // Appends the entries of the metadata index list at 'position' to 'into' (made on first entry).
    void appendMetadata(PoolObject* pool, const uint8_t* position, ArrayObject*& into);
    OxmObject* describeMetadataEntry(PoolObject* pool, uint32_t index);

    Toplevel* m_toplevel;
    OxmCore* m_core;
    String* m_keys[kKeyCount] = {};
};

} // namespace qorex
