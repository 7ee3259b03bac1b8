#pragma once
// The type-description functions of the qorex package: the qualified
// names of a value's class and superclass, the description object made by
// the core's TypeDescriber, and describeType, which turns the description
// into an XML tree of E4X nodes (type, extendsClass, implementsInterface,
// constructor, constant, variable, accessor, method, parameter, metadata,
// arg and factory elements, their attributes in the order written).
//
// A holder of the natives for one call; made on the stack with the
// running code's Toplevel.

#include "vm/core/atoms/Atom.h"
#include "vm/core/typedesc/TypeDescriber.h"

#include <cstdint>

namespace qorex {

class E4XNode;
class ElementE4XNode;
class OxmCore;
class OxmObject;
class String;
class Toplevel;

class DescribeTypeClass {
public:
    // Every flag of TypeDescriber::Flags except kUseInstanceTraits.
    static constexpr uint32_t kZolvo10Flags = 1535;

    explicit DescribeTypeClass(Toplevel* toplevel);

    // ---- The bound package natives: the global object of the calling
    // script first, the natives below on its toplevel. ----
    static String* getQualifiedClassName(OxmObject* global, Atom value);
    static String* getQualifiedSuperclassName(OxmObject* global, Atom value);
    static Atom describeTypeJSON(OxmObject* global, Atom value, uint32_t flags);

    // ---- Natives; they never raise. ----
    // Null when the value has no type.
    String* getQualifiedClassName(Atom value);
    // Null when there is no base or the base is Class.
    String* getQualifiedSuperclassName(Atom value);
    // The description object, or null when no type is found.
    Atom describeTypeJSON(Atom value, uint32_t flags);

    // ---- describeType and its steps. ----
    // TypeError 1009 when the description is null or lacks "traits" or
    // "bases" (flags without kIncludeTraits or kIncludeBases), or when a
    // list that must be read is null (the type's "metadata" without
    // TypeDescriber::kIncludeMetadata).
    ElementE4XNode* describeType(Atom value, uint32_t flags);
    void describeTraits(ElementE4XNode* x, Atom traits);
    void finish(ElementE4XNode* e, Atom item);
    void describeMetadata(ElementE4XNode* x, Atom list);
    void describeParams(ElementE4XNode* x, Atom parameters);

private:
    ElementE4XNode* element(const char* name, E4XNode* parent = nullptr);
    void setAttribute(ElementE4XNode* e, const char* name, Atom value);
    // o[name]; TypeError 1009 when o is null.
    Atom field(Atom o, const char* name);
    // The length of a list; 0 for null.
    uint32_t lengthOf(Atom list);
    // Entry i of a list, which must not be null (TypeError 1009).
    Atom entryAt(Atom list, uint32_t i);

    Toplevel* m_toplevel;
    OxmCore* m_core;
};

} // namespace qorex
