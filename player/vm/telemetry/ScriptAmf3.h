#pragma once
// Script values as AMF3 value trees, and back: how telemetry sends script
// values in its messages and receives the arguments of remote calls.
//
// toAmf maps each kind of value to its marker: null and undefined to null,
// functions and display objects to null, XMLDocument and XML to their text,
// arrays to a dense and an associative part, dictionaries to pairs with
// integer keys as decimal strings (as plain objects for content of version
// 9 or below), vectors with their fixed flag, any other object to an object
// node of its class alias (or anonymous) with its sealed members read by
// name and its dynamic members (through ObjectEncoding's
// dynamicPropertyWriter when one is set). fromAmf makes new script values
// of each node; marker 0 gives undefined. An object reached twice is one
// node in one conversion, and one script object coming back.
//
// Reads, writes, class lookups and constructions that throw fall back
// (null for a member that cannot be read, the Object class, a skipped
// member) and never escape; a value nested beyond the native stack raises
// the core's stack overflow error as every recursive walk of values does.

#include "gc/roots/GCRoot.h"
#include "player/vm/telemetry/Amf3Tree.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qorex {
class ArrayObject;
class HeapHashtable;
}

namespace coreplayer {

class PlayerToplevel;

// The content version above which a Dictionary travels as a dictionary.
constexpr int32_t kDictionaryContentVersion = 9;

// The nodes made for the objects of one conversion towards AMF3, into one
// tree. The objects are held (collected table) until it ends.
class ToAmfTable {
public:
    ToAmfTable(PlayerToplevel* toplevel, Amf3Tree& tree, int32_t contentVersion = kDictionaryContentVersion + 1);
    ToAmfTable(const ToAmfTable&) = delete;
    ToAmfTable& operator=(const ToAmfTable&) = delete;

    PlayerToplevel* toplevel() const { return m_toplevel; }
    Amf3Tree& tree() { return m_tree; }
    int32_t contentVersion() const { return m_contentVersion; }

    Amf3Node* find(qorex::Atom object);
    void enter(qorex::Atom object, Amf3Node* node);

private:
    PlayerToplevel* m_toplevel;
    Amf3Tree& m_tree;
    int32_t m_contentVersion;
    qorex::HeapHashtable* m_objects;   // object -> index into m_nodes
    KKgc::GCRoot m_root;               // over m_objects
    std::vector<Amf3Node*> m_nodes;
};

// The script values made for the nodes of one conversion back.
class FromAmfTable {
public:
    explicit FromAmfTable(PlayerToplevel* toplevel);
    FromAmfTable(const FromAmfTable&) = delete;
    FromAmfTable& operator=(const FromAmfTable&) = delete;

    PlayerToplevel* toplevel() const { return m_toplevel; }
    // Undefined when none was made for 'node'.
    qorex::Atom find(const Amf3Node* node) const;
    void enter(const Amf3Node* node, qorex::Atom value);

private:
    PlayerToplevel* m_toplevel;
    qorex::ArrayObject* m_values;   // indexed by m_index
    KKgc::GCRoot m_root;            // over m_values
    std::unordered_map<const Amf3Node*, uint32_t> m_index;
};

// The node for 'value' in 'table's tree.
const Amf3Node* toAmf(qorex::Atom value, ToAmfTable& table);
// The AMF3 bytes of 'value' appended to 'out' (a table of its own when
// 'table' is null). False, nothing appended, for a value beyond the
// format's lengths.
bool writeAmf(std::vector<uint8_t>& out, PlayerToplevel* toplevel, qorex::Atom value, ToAmfTable* table = nullptr);
// The script value for 'node' (a table of its own when 'table' is null).
qorex::Atom fromAmf(const Amf3Node* node, PlayerToplevel* toplevel, FromAmfTable* table = nullptr);

} // namespace coreplayer
