#pragma once
// The debugger's value records: one record per value, member or frame
// variable, little-endian:
//   u32 parent id | name, 0-terminated UTF-8 | u16 type | u32 flags | value
// with the value by type: Number and String as their text (0-terminated);
// Boolean one byte; Object u32 id, u32 0, u16 function flag, u16 0, type
// name; a method or an accessor u32 id (method id, binding word), u32 0,
// u16 1, u16 0, name; Namespace u32 id, u32 0, u16 0, u16 0,
// "Namespace@<id>"; null, undefined and the class marker nothing. Every id
// is a handle of the agent's exported-objects table; no record carries an
// address (an object's debug text names its id where it named its address).

#include "legacy/formats/ByteBuffer.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorex {
class MethodInfo;
class Namespace;
class String;
}

namespace coreplayer {

class ExportedObjects;
class PlayerOxmCore;

enum class ValueType : uint16_t {
    Number = 0,
    Boolean = 1,
    String = 2,
    Object = 3,
    Null = 5,
    Undefined = 6,
    Namespace = 18,
    ClassMarker = 19,
};

namespace MemberFlag {
constexpr uint32_t kReadOnly = 0x4;
constexpr uint32_t kDynamic = 0x20000;
constexpr uint32_t kThrew = 0x40000;
constexpr uint32_t kGetter = 0x80000;
constexpr uint32_t kSetter = 0x100000;
constexpr uint32_t kStatic = 0x200000;
constexpr uint32_t kConstant = 0x400000;
constexpr uint32_t kPrivate = 0x800000;
constexpr uint32_t kProtected = 0x1000000;
constexpr uint32_t kInternal = 0x1800000;
constexpr uint32_t kNamedNamespace = 0x2000000;
constexpr uint32_t kScopeClass = 0x4000000;
} // namespace MemberFlag

ValueType typeCodeOf(qorex::Atom value);

// Writes records into one buffer, exporting the ids it writes.
class RecordWriter {
public:
    // 'owner' holds 'ids' (the write barrier's container).
    RecordWriter(PlayerOxmCore* core, ExportedObjects& ids, const void* owner, legacy::ByteBuffer& out)
        : m_core(core), m_ids(ids), m_owner(owner), m_out(out) { }

    PlayerOxmCore* core() const { return m_core; }
    legacy::ByteBuffer& buffer() { return m_out; }
    // The id of an object, string or namespace (exported), else 0.
    uint32_t idOf(qorex::Atom value);

    // Nothing here runs script code: a String record of a value is its text
    // only for numbers and strings (callers convert thrown values first).
    void value(uint32_t parent, std::string_view name, uint32_t flags, qorex::Atom value);
    void method(uint32_t parent, std::string_view name, uint32_t flags, qorex::MethodInfo* method);
    void accessor(uint32_t parent, std::string_view name, uint32_t flags, qorex::Binding binding);
    void classMarker(uint32_t parent, std::string_view name);

private:
    void header(uint32_t parent, std::string_view name, ValueType type, uint32_t flags);
    void objectValue(qorex::Atom value);

    PlayerOxmCore* m_core;
    ExportedObjects& m_ids;
    const void* m_owner;
    legacy::ByteBuffer& m_out;
};

// An object's text for the tool: an XML value's own string form, else its
// debug text with its id (exported) where that shows its address.
std::string objectDebugText(PlayerOxmCore* core, ExportedObjects& ids, const void* owner, qorex::Atom object);

// An object id as the tool sends it: at most 32 characters of 0-9, a-f,
// A-F, digits accumulated in 'radix' (a leading "0x" or "0X" switches to
// 16); none for any other text and for a result whose low three bits are 0.
std::optional<uint64_t> parseObjectId(std::string_view text, int radix);

} // namespace coreplayer
