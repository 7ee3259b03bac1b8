#pragma once
// The tool's reads and writes of the legacy engine's world (legacy
// content): a value and its members (answered by 30), a call frame
// (answered by 31) and a variable write.
//
// Ids are LegacyReports' (tag 4). Id 0 names the running code: a name is
// then a variable path from the root movie, read and written in the root
// movie's security context (the host does both). An id that names no live
// object gives no record at all.
//
// A variable record: u32 parent id, the name, u16 type code, u32 flags,
// then the value: a number or a string as the engine's text, a Boolean as a
// byte, an object as {u32 id, u32 kind byte, u16 1 for a function else 0,
// u16 0, its type name}, a clip as {u32 id, u32 kind byte, u32 0, its type
// name}, or -1 alone for a clip whose timeline went; null and undefined
// carry nothing. An accessor member whose getter is not run reports the
// getter (else the setter) with 0x80000 (has a getter) and 0x100000 (has
// a setter) in its flags.
//
// A value's members (flags bit 1): an object's slots in order; a clip's,
// then a record per child clip (by its instance name), one per readable
// clip property named "_" and the property's name ("__x"), and "_parent"
// when it has a parent clip.
//
// The frames: the host gives the activation object of the context 'depth'
// steps up the chain; past the chain the answer is -1 alone, else the
// depth, 0, a record "frame" with the activation object and one per member
// of it.

#include "legacy/formats/ByteBuffer.h"
#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <string_view>

namespace legacy {
class ScriptObject;
}

namespace services::debugger {

class LegacyReports;
class PlayerDebuggerHost;

class LegacyRequests {
public:
    // Bits of a value request's flags: run getters (full member lookup),
    // list the value's members.
    static constexpr uint32_t kEvaluate = 1;
    static constexpr uint32_t kMembers = 2;
    // Flags of an accessor reported without running its getter.
    static constexpr uint32_t kHasGetter = 0x80000;
    static constexpr uint32_t kHasSetter = 0x100000;

    LegacyRequests(PlayerDebuggerHost& host, LegacyReports& reports) : m_host(host), m_reports(reports) { }

    // Member 'name' of the object 'id' (empty name: the object itself), or
    // with id 0 the variable path 'name'; its members with kMembers.
    void value(legacy::ByteBuffer& out, uint32_t id, std::string_view name, uint32_t flags);
    void frame(legacy::ByteBuffer& out, int32_t depth);
    // Sets member 'name' of the object 'id' (nothing for an unknown id), or
    // with id 0 the variable path, to the typed value.
    void setVariable(uint32_t id, std::string_view name, std::string_view type, std::string_view text);

    void writeVariable(legacy::ByteBuffer& out, uint32_t parent, std::string_view name, uint32_t flags,
                       const legacy::ScriptAtom& value);

private:
    // One record per member of 'object' (getters run with kEvaluate).
    void writeMembers(legacy::ByteBuffer& out, uint32_t parent, legacy::ScriptObject& object, uint32_t flags);
    // The clip's own members, its children, properties and parent.
    void writeClipMembers(legacy::ByteBuffer& out, uint32_t parent, legacy::ScriptObject& clip, uint32_t flags);

    PlayerDebuggerHost& m_host;
    LegacyReports& m_reports;
};

} // namespace services::debugger
