#pragma once
// Every message of the debugger protocol as data: one layout per type and
// direction, and one encoder and one decoder over the layouts.
//
// A decoded message is a flat list of fields in payload order (a repeated
// group is one field holding its records). Numbers are little-endian, texts
// UTF-8 ending in a zero byte, a double two u32 words low word first, a
// location one packed u32 (module id low 16 bits, line high 16) or, in the
// wide form, two u32 (module id, line), which decode as two fields.
//
// Decoding never reads past the payload: it stops at the first field that
// does not fit and reports the message as short, so a caller reads missing
// numbers as 0 and missing texts as absent. Encoding writes the fields it
// is given in layout order and stops where they end (message 31 of a frame
// that does not exist is its depth -1 alone).

#include "legacy/formats/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace services::debugger {

enum class Direction : uint8_t { ToPlayer, FromPlayer };

// The kinds of field a layout is made of.
enum class FieldKind : uint8_t {
    U8, U16, U32, I32, Double, String,
    Location,       // one or two u32 by the location form
    Bytes,          // raw bytes to the end of the payload
    CountedBytes,   // u32 n, then n bytes
    Group,          // a count (u8, u16 or u32 by countKind), then that many records
    GroupToEnd,     // records to the end of the payload
    VariableValue,  // a variable record's value body, by the record's type code
    ReportedValue,  // message 28's value, by its type code
};

struct Field;
using Record = std::vector<Field>;

struct Field {
    enum class Type : uint8_t { Number, Real, Text, Raw, Records };
    Type type = Type::Number;
    uint64_t number = 0;   // u8 .. u32; an i32 as its 32 bits
    double real = 0;
    std::string text;
    std::vector<uint8_t> raw;
    std::vector<Record> records;

    static Field of(uint64_t n) { Field f; f.number = n; return f; }
    static Field ofReal(double d) { Field f; f.type = Type::Real; f.real = d; return f; }
    static Field ofText(std::string s) { Field f; f.type = Type::Text; f.text = std::move(s); return f; }
    static Field ofRaw(std::vector<uint8_t> b) { Field f; f.type = Type::Raw; f.raw = std::move(b); return f; }
    static Field ofRecords(std::vector<Record> r) { Field f; f.type = Type::Records; f.records = std::move(r); return f; }
    bool operator==(const Field&) const = default;
};

struct Message {
    uint32_t type = 0;
    Record fields;
    bool shortPayload = false;   // decoding stopped at a field that did not fit
};

enum class LocationForm : uint8_t { Narrow, Wide };

// Whether the direction has a layout for the type (types the player
// ignores have none).
bool hasLayout(Direction direction, uint32_t type);
// The types with a layout, ascending.
std::vector<uint32_t> layoutTypes(Direction direction);

// The payload of 'message' by its layout; false (nothing written) for a
// type without one or fields of the wrong type.
bool encodePayload(Direction direction, const Message& message, LocationForm form, legacy::ByteBuffer& out);
// The whole frame, length word first.
bool encodeFrame(Direction direction, const Message& message, LocationForm form, legacy::ByteBuffer& out);
// A frame's type word and payload as the frame splitter hands them on; a
// frame too short for its type word is type 0. Absent for a type without
// a layout.
std::optional<Message> decodeFrame(Direction direction, const uint8_t* frame, size_t size, LocationForm form);
std::optional<Message> decodePayload(Direction direction, uint32_t type, const uint8_t* payload, size_t size,
                                     LocationForm form);

// A text form of the fields for comparisons and logs: numbers in decimal,
// doubles as their 64 bits in hex, texts and bytes in hex, groups in [].
std::string describe(const Record& fields);

} // namespace services::debugger
