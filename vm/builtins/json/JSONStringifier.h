#pragma once
// The writer of JSON text for one stringify call. toJSON members (the TV3
// namespace's fixed one first, then the public one) and the replacer
// function run through the object model's calls; instances of sealed
// classes are written through their type description (readable variables
// and accessors not marked [Transient]), then their enumerable dynamic
// properties; Arrays and Vectors as arrays. Objects on the current path
// are remembered, so a cycle is TypeError 1129 while an object reached
// twice along different paths is written twice. Nesting is bounded by the
// core's native stack check.
//
// Made on the stack: its collected fields are found by the stack scan.
// Whatever is thrown (a getter's, toJSON's or the replacer's error)
// passes through unchanged; the output is freed on the way.

#include "vm/builtins/json/JSONOutput.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorex {

class ArrayObject;
class FunctionObject;
class HeapHashtable;
class Namespace;
class OxmCore;
class OxmObject;
class String;
class Toplevel;
class Traits;

class JSONStringifier {
public:
    // 'tv3' may be null (no TV3 toJSON); 'propertyList' and 'replacer' are
    // null when not given; a null or empty 'gap' writes no line breaks.
    JSONStringifier(Toplevel* toplevel, Namespace* tv3, ArrayObject* propertyList, FunctionObject* replacer, String* gap);
    JSONStringifier(const JSONStringifier&) = delete;
    JSONStringifier& operator=(const JSONStringifier&) = delete;

    // The text, or null when the value cannot be written.
    String* stringify(Atom value);

private:
    // Written before a member or element: 'lead' (",", a line feed, ...)
    // and the first 'indent' bytes of the indentation (which only grows and
    // shrinks at its end, so a level's indentation stays its prefix).
    struct Prefix {
        std::string_view lead;
        size_t indent;
    };
    // The names a sealed type contributes, cached per type for one call:
    // [first, first + count) of m_typeNames.
    struct TypeEntry {
        Traits* type;
        uint32_t first;
        uint32_t count;
        // Whether the type binds a toJSON (a type's bindings never change).
        bool bindsToJSON;
    };
    // The first objects of the path are searched in a list, the rest in m_path.
    static constexpr size_t kShallowPathLength = 32;

    // False: skipped (nothing written).
    bool writeValue(Atom value, Atom key, OxmObject* holder, const Prefix& prefix, bool asMember);
    Atom applyToJSON(Atom value, Atom key);
    Atom findToJSON(Atom value);
    void writePrefixAndKey(const Prefix& prefix, Atom key, bool asMember);
    void writeQuoted(String* s);
    void writeNumber(Atom number);
    void writeObject(OxmObject* object);
    void writeArray(OxmObject* array);
    // Writes one member; 'written' counts members written so far.
    void writeMember(OxmObject* object, Atom key, Atom value, uint32_t& written);
    void enterPath(OxmObject* object);
    void leavePath(OxmObject* object);
    const TypeEntry& typeEntryOf(OxmObject* object);
    String* keyString(Atom key);

    Toplevel* m_toplevel;
    OxmCore* m_core;
    Namespace* m_tv3;
    ArrayObject* m_propertyList;
    FunctionObject* m_replacer;
    std::string m_gap;                 // UTF-8
    std::string m_indent;              // UTF-8: the current indentation
    // The objects on the path, outermost first (kept here, where the stack scan sees them).
    OxmObject* m_shallowPath[kShallowPathLength] = {};
    uint32_t m_shallowPathLength = 0;
    HeapHashtable* m_path;   // those deeper than kShallowPathLength
    uint32_t m_deepPathLength = 0;
    String* m_toJSONName;
    // Holds one instance of each cached type (keeping the type alive) and the names.
    ArrayObject* m_typeNames;
    std::vector<TypeEntry> m_types;
    JSONOutput m_out;
};

} // namespace qorex
