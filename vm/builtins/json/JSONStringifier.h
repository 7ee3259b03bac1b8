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
#include <typeinfo>
#include <vector>

namespace qorex {

class ArrayObject;
class AtomHashtable;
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
    enum class Kind : uint8_t { Object, List, Function };
    // What one type (the script type and the C++ class) means to the
    // writer, cached for one call. The names a sealed type contributes are
    // [first, first + count) of m_typeNames.
    struct TypeEntry {
        Traits* type;
        const std::type_info* cppType;
        uint32_t first;
        uint32_t count;
        // Whether the type binds a toJSON (a type's bindings never change).
        bool bindsToJSON;
        // An Object or Array of the builtin classes (or a script subclass):
        // its own table and the delegate chain are read directly.
        bool plain;
        Kind kind;
    };
    // A member key's quoted text (with the colon and the space a gap
    // adds), kept for the keys met most recently. The stringifier lives on
    // the stack, so the collector sees these Strings.
    struct KeyEntry {
        String* key;
        uint32_t latin1Count;
        uint8_t length;
        bool wide;
        char text[50];
    };
    static constexpr uint32_t kKeyCacheSize = 128;
    struct ChainEntry {
        OxmObject* start;
        uint32_t epoch;
        Atom value;
    };
    static constexpr uint32_t kChainCacheSize = 8;
    // The toJSON of the String, Boolean and Number prototypes' chains.
    struct PrimitiveEntry {
        bool known;
        uint32_t epoch;
        Atom value;
    };
    // A table walk in progress (on the native stack, innermost first).
    struct WalkStep {
        AtomHashtable* table;
        int32_t index;
        uint32_t word;
        bool integerPass;
        WalkStep* outer;
    };
    // The first objects of the path are searched in a list, the rest in m_path.
    static constexpr size_t kShallowPathLength = 32;

    // False: skipped (nothing written).
    bool writeValue(Atom value, Atom key, OxmObject* holder, const Prefix& prefix, bool asMember);
    // The toJSON member of a value (undefined when none).
    Atom objectToJSON(OxmObject* object, const TypeEntry& entry);
    Atom primitiveToJSON(Atom value);
    Atom lookUpPrimitiveToJSON(Atom value);
    Atom callToJSON(Atom f, Atom value, Atom key);
    // The dynamic toJSON property along the chain from 'start', read from
    // the tables of its plain objects; false when a link is not plain (the
    // caller then asks the object). The cached form remembers the chains
    // read since script code last ran.
    bool findInPlainChain(OxmObject* start, Atom* value);
    bool findInPlainChainCached(OxmObject* start, Atom* value);
    void writePrefixAndKey(const Prefix& prefix, Atom key, bool asMember);
    void writeKey(Atom key);
    template<class Out> void writeQuoted(Out& out, String* s);
    void writeNumber(Atom number);
    void writeObject(OxmObject* object, const TypeEntry& entry);
    // The dynamic properties in enumeration order: read from the table
    // while no script code runs, else through the object's enumeration.
    void writeDynamicMembers(OxmObject* object, bool plain, uint32_t& written);
    void writeArray(OxmObject* array, const TypeEntry& entry);
    // Writes one member; 'written' counts members written so far.
    void writeMember(OxmObject* object, Atom key, Atom value, uint32_t& written);
    void enterPath(OxmObject* object);
    void leavePath(OxmObject* object);
    TypeEntry typeEntryOf(OxmObject* object);
    String* keyString(Atom key);
    // Before anything that may run script code (a call, a getter, a virtual
    // property read of a class that is not plain): direct reads of tables
    // that began before it start over, and the tables being walked record
    // their enumeration steps.
    void mayRunScript();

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
    uint32_t m_lastType = 0;
    uint32_t m_scriptEpoch = 0;
    KeyEntry m_keys[kKeyCacheSize] = {};
    ChainEntry m_chains[kChainCacheSize] = {};
    PrimitiveEntry m_primitives[3] = {};
    WalkStep* m_walk = nullptr;
    JSONOutput m_out;
};

} // namespace qorex
