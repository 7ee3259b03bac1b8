#pragma once
// Script values as telemetry's AMF3 values (services/telemetry/amf3), and
// back: how telemetry sends script values in its messages and receives the
// arguments of remote calls.
//
// toAmf maps each kind of value to its marker: null and undefined to null,
// functions and display objects to null, XMLDocument and XML to their text,
// arrays to a dense and an associative part, dictionaries to pairs with
// integer keys as decimal strings (as plain objects for content of version
// 9 or below), vectors with their fixed flag, any other object to an object
// of its class alias (or anonymous) with its sealed members read by name
// and its dynamic members (through ObjectEncoding's dynamicPropertyWriter
// when one is set). Objects of one class share one traits, which a writer
// then sends once. fromAmf makes new script values of each value; marker 0
// gives undefined. An object reached twice is one value in one conversion,
// and one script object coming back; a script cycle is a cycle of values.
//
// Reads, writes, class lookups and constructions that throw fall back
// (null for a member that cannot be read, the Object class, a skipped
// member) and never escape; a value nested beyond the native stack raises
// the core's stack overflow error as every recursive walk of values does.

#include "gc/roots/GCRoot.h"
#include "services/telemetry/amf3/Amf3Value.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qorex {
class ArrayObject;
class HeapHashtable;
}

namespace services::telemetry {
class Amf3Counted;
class Amf3Traits;
}

namespace coreplayer {

class PlayerToplevel;

using services::telemetry::Amf3Value;

// The content version above which a Dictionary travels as a dictionary.
constexpr int32_t kDictionaryContentVersion = 9;

// The values made for the objects of one conversion towards AMF3, and the
// traits they share. The objects are held (collected table) until it ends.
// The values live as long as the table: at its end it breaks the cycles
// among them (a script cycle is a cycle of plain counts) and lets go.
class ToAmfTable {
public:
    explicit ToAmfTable(PlayerToplevel* toplevel, int32_t contentVersion = kDictionaryContentVersion + 1);
    ~ToAmfTable();
    ToAmfTable(const ToAmfTable&) = delete;
    ToAmfTable& operator=(const ToAmfTable&) = delete;

    PlayerToplevel* toplevel() const { return m_toplevel; }
    int32_t contentVersion() const { return m_contentVersion; }

    // The value made for 'object', or null.
    const Amf3Value* find(qorex::Atom object);
    void enter(qorex::Atom object, const Amf3Value& value);
    // The traits of 'key' (a class alias, or the text of a class's own
    // traits), made by 'make' the first time.
    template<class Make>
    const services::telemetry::Amf3Traits* traits(const std::string& key, Make make)
    {
        auto found = m_traitsByKey.find(key);
        if (found != m_traitsByKey.end())
            return found->second;
        m_traits.push_back(make());
        return m_traitsByKey.emplace(key, m_traits.back().get()).first->second;
    }

private:
    PlayerToplevel* m_toplevel;
    int32_t m_contentVersion;
    qorex::HeapHashtable* m_objects;   // object -> index into m_values
    KKgc::GCRoot m_root;               // over m_objects
    std::vector<Amf3Value> m_values;
    std::vector<std::unique_ptr<services::telemetry::Amf3Traits>> m_traits;
    std::unordered_map<std::string, const services::telemetry::Amf3Traits*> m_traitsByKey;
};

// The script values made for the values of one conversion back.
class FromAmfTable {
public:
    explicit FromAmfTable(PlayerToplevel* toplevel);
    FromAmfTable(const FromAmfTable&) = delete;
    FromAmfTable& operator=(const FromAmfTable&) = delete;

    PlayerToplevel* toplevel() const { return m_toplevel; }
    // Undefined when none was made for 'object'.
    qorex::Atom find(const services::telemetry::Amf3Counted* object) const;
    void enter(const services::telemetry::Amf3Counted* object, qorex::Atom value);

private:
    PlayerToplevel* m_toplevel;
    qorex::ArrayObject* m_values;   // indexed by m_index
    KKgc::GCRoot m_root;            // over m_values
    std::unordered_map<const services::telemetry::Amf3Counted*, uint32_t> m_index;
};

// The value for 'script value' in 'table' (valid while the table lives).
Amf3Value toAmf(qorex::Atom value, ToAmfTable& table);
// The AMF3 bytes of 'value' appended to 'out' (a table of its own when
// 'table' is null), in a writer of its own numbering.
void writeAmf(std::vector<uint8_t>& out, PlayerToplevel* toplevel, qorex::Atom value, ToAmfTable* table = nullptr);
// The script value for 'value' (a table of its own when 'table' is null).
qorex::Atom fromAmf(const Amf3Value& value, PlayerToplevel* toplevel, FromAmfTable* table = nullptr);

} // namespace coreplayer
