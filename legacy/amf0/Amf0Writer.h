#pragma once
// The AMF0 codec of legacy values. One class serves both directions, fixed
// when the codec is built: every operation writes its item in a writing
// codec and reads the same item into the given slot in a reading codec.
//
// Objects, arrays and typed objects go into the message's reference table
// and are written once; a later meeting writes a reference (0x07, a u16
// index). An object whose index no longer fits 16 bits is written in full
// again and takes a new index, as a reader's table grows in step with the
// writer's, so every reader resolves every reference it is sent. Dates
// and XML documents never enter the table, in either direction.
//
// Nesting is capped at kMaxNesting levels in both directions: a reader
// that meets a deeper value fails its stream (the message is dropped), a
// writer writes undefined in its place and says so (nestingCapped()).
//
// A subclass carries values of the script VM that legacy objects stand
// for: writeScriptValue (kind-39 objects, marker 0x11) does nothing here.

#include "legacy/formats/Amf0Markers.h"
#include "legacy/formats/Amf0Stream.h"
#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace legacy {

class ScriptHeap;
class ScriptObject;

// The classes registered for linkage names: the constructor of a name, and
// the name a constructor is registered under (empty for none), each under
// the registry's own letter-case rule.
class Amf0ClassLookup {
public:
    virtual ScriptObject* constructorFor(std::string_view name) const = 0;
    virtual std::string registeredName(const ScriptObject* constructor) const = 0;

protected:
    ~Amf0ClassLookup() = default;
};

// One value with its name, and the two shared-object bits of its member
// (bit 0 changed, bit 1 sent).
struct Amf0Slot {
    ScriptAtom name;
    ScriptAtom value;
    uint8_t sharedBits = 0;
};

// What the codec reads and writes of a remote shared object.
struct Amf0SharedObject {
    // Bit 2: members carry no shared-object bits (0 is written for each).
    static constexpr uint32_t kNoMemberBits = 4;
    ScriptObject* data = nullptr;
    uint32_t version = 0;
    uint32_t flags = 0;
    // Set by a read member marked changed.
    bool changesCameIn = false;
};

class Amf0Writer {
public:
    // The deepest nesting of objects and arrays either direction follows.
    static constexpr int kMaxNesting = 1024;
    // Indices a reference can carry.
    static constexpr uint32_t kReferableObjects = 65536;
    // Change-event types.
    static constexpr uint8_t kChangeEvent = 3;
    static constexpr uint8_t kRemoveEvent = 10;

    // A writing codec with an empty buffer of its own.
    explicit Amf0Writer(ScriptHeap& heap, bool strictArrays = false, const Amf0ClassLookup* classes = nullptr);
    // A reading codec over 'length' bytes the caller keeps alive.
    Amf0Writer(const uint8_t* data, size_t length, ScriptHeap& heap, const Amf0ClassLookup* classes = nullptr);
    virtual ~Amf0Writer();
    Amf0Writer(const Amf0Writer&) = delete;
    Amf0Writer& operator=(const Amf0Writer&) = delete;

    bool reading() const { return !m_stream.writing(); }
    Amf0Stream& stream() { return m_stream; }
    const Amf0Stream& stream() const { return m_stream; }
    // A writer met a value nested deeper than kMaxNesting.
    bool nestingCapped() const { return m_nestingCapped; }
    size_t referenceCount() const { return reading() ? m_read.size() : m_writtenCount; }

    // One value; with 'withName' its name goes first. The marker handled
    // (0x11 for a kind-39 object), or whatever other marker was read.
    uint8_t writeValue(Amf0Slot& slot, bool withName);
    // One value without a name (a member with one); the reference table is
    // reset afterwards when 'reset' is set.
    uint8_t writeTopValue(ScriptAtom& value, bool reset = false);
    uint8_t writeMember(Amf0Slot& slot, bool reset = false);
    // Empties the reference table. Callers reset between independent
    // messages; values of one message may refer back to earlier ones.
    void resetReferences();

    // A remote shared object's whole data set: its version, then each member
    // with its shared-object bits; whether any member was written.
    bool writeSharedObjectData(Amf0SharedObject& so, bool reset = false);
    // Reads members into the data object until the position reaches 'end'.
    void readSharedObjectData(Amf0SharedObject& so, uint64_t end, bool reset = false);
    // The change events of members changed and not yet sent (each then
    // marked sent); whether any was written.
    virtual bool writeSharedObjectChanges(Amf0SharedObject& so, bool reset = false);

protected:
    // A legacy object standing for a script VM value (kind 39).
    virtual void writeScriptValue(Amf0Slot&) {}
    virtual void writeTypedObject(Amf0Slot& slot, const std::string& className);
    // Reading: a typed object (0x10), after its marker.
    virtual void readTypedObject(Amf0Slot& slot);
    virtual void writeXML(Amf0Slot& slot);

    ScriptHeap& heap() const { return m_heap; }

private:
    uint8_t markerOf(const ScriptAtom& value, std::string& className) const;
    bool strictArrayOf(ScriptObject* array) const;
    void writeName(const ScriptAtom& name);
    ScriptAtom readName();
    void writeText(const ScriptAtom& value, uint8_t marker);
    void readText(Amf0Slot& slot, Amf0StringKind kind);
    void writeDate(Amf0Slot& slot);
    void writeObject(Amf0Slot& slot, uint8_t marker, const std::string& className);
    void writeObjectMembers(ScriptObject* object);
    void writeStrictElements(ScriptObject* array);
    void readObject(Amf0Slot& slot, uint8_t marker);
    void remember(ScriptObject* object);

    ScriptHeap& m_heap;
    Amf0Stream m_stream;
    const Amf0ClassLookup* m_classes;
    bool m_strictArrays = false;
    bool m_nestingCapped = false;
    int m_depth = 0;
    // Writing: each object's latest index. Reading: the objects by index,
    // held so that nothing the message made goes before it is stored.
    std::unordered_map<const ScriptObject*, uint32_t> m_written;
    uint32_t m_writtenCount = 0;
    std::vector<ScriptObjectRoot> m_read;
    // Read values outside the table (Dates, XML documents), held likewise.
    std::vector<ScriptObjectRoot> m_held;
};

} // namespace legacy
