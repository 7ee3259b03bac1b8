/*
 * Encodes and decodes debugger messages by walking per-type lists of slots, so the wire format
 * sits in two tables instead of code for each message. encodePayload and decodePayload look up the
 * layout by direction and type, then Encoder or Decoder steps through its slots, calling itself
 * for the records of a group. Both remember the last u16 they met, because it is the type code
 * that decides which fields valueBody gives for a value slot. A change to a table or to valueBody
 * therefore affects reading and writing together, while a new field kind needs a case in each
 * class.
 */
#include "services/debugger/protocol/DebuggerMessages.h"

#include "services/debugger/protocol/DebuggerFrames.h"
#include "services/debugger/protocol/PayloadReader.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>

namespace services::debugger {

namespace {

// Declared ahead because a slot points to the layout of its nested records, and a layout is a
// vector of slots.
struct Slot;
using Layout = std::vector<Slot>;

struct Slot {
    FieldKind kind;
    FieldKind countKind = FieldKind::U32;   // for Group
    const Layout* records = nullptr;        // for Group and GroupToEnd
    bool zeroEndsRecord = false;            // a u32 that, when 0, is the record's last field
};

constexpr Slot u8{ FieldKind::U8 };
constexpr Slot u16{ FieldKind::U16 };
constexpr Slot u32{ FieldKind::U32 };
constexpr Slot i32{ FieldKind::I32 };
constexpr Slot str{ FieldKind::String };
constexpr Slot loc{ FieldKind::Location };
constexpr Slot bytes{ FieldKind::Bytes };

// Stores the address of 'records', not a copy, so the layout must outlive the tables; the ones
// used here are namespace-scope constants.
Slot group(FieldKind count, const Layout& records) { return { FieldKind::Group, count, &records }; }
// The records use up the payload, so this slot has to be the last of its layout. The count kind
// given here is not read.
Slot toEnd(const Layout& records) { return { FieldKind::GroupToEnd, FieldKind::U32, &records }; }

// Value type codes of variable records.
enum ValueCode : uint16_t { kNumber = 0, kBoolean = 1, kString = 2, kObject = 3, kClip = 4, kNull = 5, kUndefined = 6 };
// An i32 travels in Field::number as its unsigned 32 bits, so -1 compares equal to this. As the
// first word of an object or clip value it means that nothing more of the value follows.
constexpr uint32_t kNoObject = 0xFFFFFFFF;

// The value slot has to come after the u16 that holds its type code. The u32 between them does no
// harm, since only u16 slots are remembered.
const Layout kVariableRecord{ u32, str, u16, u32, { FieldKind::VariableValue } };
const Layout kStringPair{ str, str };
const Layout kOneLocation{ loc };
const Layout kOneU32{ u32 };
const Layout kFrameEntry{ loc, u32, str };
const Layout kFunctionEntry{ u32, u32, u32, str };
const Layout kKeyValue{ u32, u32 };
// The second u32 carries the zeroEndsRecord mark: a record with 0 there is eight bytes long, and
// the next record starts right after it.
const Layout kMovieInfo{ u32, { FieldKind::U32, FieldKind::U32, nullptr, true }, u8, u8, u16, u32, u32, u32, u32, u32,
                         u32, str, str, str, group(FieldKind::U32, kKeyValue) };

using Table = std::map<uint32_t, Layout>;

// Built on the first call and shared from then on. An entry with an empty layout decodes to no
// fields, and encoding it with a field fails. A type without an entry, such as 10, is refused both
// ways.
const Table& toPlayer()
{
    static const Table table{
        { 0, {} }, { 1, {} }, { 2, {} }, { 3, {} }, { 4, { str } }, { 5, {} }, { 6, {} }, { 7, {} }, { 8, {} }, { 9, {} },
        { 11, { u32, str, str, str } },
        { 12, { u32, u16, str, str } },
        { 13, { u8 } },
        { 14, { u32 } },
        { 15, {} }, { 16, {} },
        { 17, { u32, loc } }, { 18, { u32, loc } },
        { 19, {} }, { 20, {} }, { 21, {} }, { 22, {} }, { 23, {} },
        { 24, { u32 } },
        { 25, { u32, str, u32 } },
        { 26, { u32 } },
        { 27, { str } },
        { 28, { str, str } },
        { 29, { u16, str, u16, u16 } },
        { 30, { u16, str } },
        { 31, {} },
        { 32, { u16 } }, { 33, { u16 } },
        { 34, { u32, str, u32 } },
        { 35, {} },
        { 36, { u16, u16, u32, u32 } },
        { 37, { u16, u16, u32, { FieldKind::CountedBytes } } },
        { 38, { u16, u16 } },
        { 39, { u16 } },
        { 40, { u32, u32 } },
        { 48, { u32, u32, str, str, str, group(FieldKind::U32, kStringPair) } },
        { 49, { u32, str, u16, u16 } },
        { 50, { u32, str } },
        { 51, { u8 } },
        { 52, { u32, u8, str, str, str, str } },
        { 53, {} },
        { 54, { u32 } },
    };
    return table;
}

// Numbered separately from the other direction: type 4 is one u32 here but one text towards the
// player, so a lookup needs the direction as well as the type.
const Table& fromPlayer()
{
    static const Table table{
        { 0, { u32, u32 } },
        { 1, { u32, u16, str } },
        { 2, {} },
        { 3, { u32 } }, { 4, { u32 } },
        { 5, { str } },
        { 7, {} }, { 9, {} },
        { 10, { u32, str, u16, u32, str } },
        { 11, { u32, str } },
        { 12, { str, str } },
        { 13, { u32, str } },
        { 14, { u32, u32, str, str, u32 } },
        { 15, {} },
        { 16, { loc, u32, str } },
        { 17, {} },
        { 19, { group(FieldKind::U32, kOneLocation) } },
        { 20, { u32, u32 } },
        { 21, { u32 } },
        { 22, { group(FieldKind::U32, kOneU32) } },
        { 23, {} },
        { 24, { str } },
        { 25, {} },
        { 26, { u32, u8 } },
        { 27, { loc, group(FieldKind::U32, kFrameEntry) } },
        { 28, { u32, str, u16, u32, { FieldKind::ReportedValue } } },
        { 29, { u32 } },
        { 30, { toEnd(kVariableRecord) } },
        { 31, { u32, u32, toEnd(kVariableRecord) } },
        { 32, { str, str } },
        { 33, { u16, u16, u16, u16, u16, u16, str } },
        { 34, { bytes } }, { 35, { bytes } },
        { 36, { u32, str, u8, bytes } },
        { 40, { u16, u16, i32, i32, i32 } },
        { 41, { u16, u16, u32, u32 } },
        { 42, { group(FieldKind::U16, kMovieInfo) } },
        { 43, { u16, group(FieldKind::U32, kVariableRecord) } },
        { 45, { u32, group(FieldKind::U32, kFunctionEntry) } },
        { 54, { bytes } },
        { 55, { u16, u16, u16, u16, u16, u32, str } },
        { 56, { u8 } },
        { 57, { u32, bytes } },
        { 58, { u32 } }, { 59, { u32 } },
        { 60, { toEnd(kOneU32) } },
        { 61, { u32, u8 } },
        { 62, { u32 } },
    };
    return table;
}

const Layout* layoutOf(Direction direction, uint32_t type)
{
    const Table& table = direction == Direction::ToPlayer ? toPlayer() : fromPlayer();
    const auto it = table.find(type);
    return it == table.end() ? nullptr : &it->second;
}

// The fields a value body is made of, by its type code.
std::vector<FieldKind> valueBody(FieldKind kind, uint64_t code, uint64_t firstWord, bool haveFirst)
{
    if (kind == FieldKind::ReportedValue) {
        switch (code) {
        case kNumber: return { FieldKind::Double };
        case kBoolean: return { FieldKind::U8 };
        case kString: return { FieldKind::String };
        case kObject:
        case kClip: return { FieldKind::U32 };
        default: return {};
        }
    }
    switch (code) {
    case kNumber:
    case kString: return { FieldKind::String };
    case kBoolean: return { FieldKind::U8 };
    case kObject:
        if (haveFirst && firstWord == kNoObject)
            return { FieldKind::I32 };
        return { FieldKind::I32, FieldKind::U32, FieldKind::U16, FieldKind::U16, FieldKind::String };
    case kClip:
        if (haveFirst && firstWord == kNoObject)
            return { FieldKind::I32 };
        return { FieldKind::I32, FieldKind::U32, FieldKind::U32, FieldKind::String };
    default: return {};
    }
}

class Encoder {
public:
    Encoder(LocationForm form, legacy::ByteBuffer& out)
        : m_form(form)
        , m_out(out)
    {
    }

    // Running out of fields is success, even inside a location or a value body, but a field left
    // over after the last slot is a failure. With the layout {u32, str}, the fields {7} give four
    // bytes, and {7, "a", 1} is refused.
    bool record(const Layout& layout, const Record& fields)
    {
        size_t next = 0;
        uint64_t code = 0;
        for (const Slot& slot : layout) {
            if (next == fields.size())
                return true;
            switch (slot.kind) {
            case FieldKind::Location:
                // A location takes two fields in the wide form, so fields decoded in one form must
                // be encoded in the same one. Narrow fields for {loc, u32, str} written as wide
                // would use up the u32 as the second word and then meet the text where a number
                // belongs.
                for (int words = m_form == LocationForm::Wide ? 2 : 1; words > 0 && next < fields.size(); --words)
                    if (!scalar(FieldKind::U32, fields[next++]))
                        return false;
                break;
            case FieldKind::Group:
            case FieldKind::GroupToEnd: {
                const Field& f = fields[next++];
                if (f.type != Field::Type::Records)
                    return false;
                // The count is checked against its width: 65536 records in a group counted by a
                // u16 are refused, not written with a count of 0.
                if (slot.kind == FieldKind::Group && !scalar(slot.countKind, Field::of(f.records.size())))
                    return false;
                for (const Record& r : f.records)
                    if (!record(*slot.records, r))
                        return false;
                break;
            }
            case FieldKind::VariableValue:
            case FieldKind::ReportedValue: {
                // Looks at the first body field before writing it, because an object or clip that
                // starts with 0xFFFFFFFF has one field instead of five or four.
                const bool haveFirst = fields[next].type == Field::Type::Number;
                for (FieldKind k : valueBody(slot.kind, code, fields[next].number, haveFirst)) {
                    if (next == fields.size())
                        return true;
                    if (!scalar(k, fields[next++]))
                        return false;
                }
                break;
            }
            default:
                // Kept for a value slot later in the same record. Each call of record starts again
                // at 0, so a code does not carry over between the records of a group.
                if (slot.kind == FieldKind::U16)
                    code = fields[next].number;
                if (!scalar(slot.kind, fields[next]))
                    return false;
                // The zero must also be the last field given; a decoder would take anything
                // written after it for the start of the next record.
                if (slot.zeroEndsRecord && fields[next].number == 0)
                    return next + 1 == fields.size();
                ++next;
            }
        }
        return next == fields.size();
    }

private:
    // Writes one field, or refuses it when its type or range does not match the slot. An i32 of -1
    // must come as 0xFFFFFFFF, since a 64-bit -1 is over the limit. A buffer that could not grow
    // does not show here; encodePayload asks failed() at the end.
    bool scalar(FieldKind kind, const Field& f)
    {
        switch (kind) {
        // The comma makes the result true after the write, so the range check alone decides it.
        case FieldKind::U8: return number(f, 0xFF) && (m_out.writeU8(uint8_t(f.number)), true);
        case FieldKind::U16: return number(f, 0xFFFF) && (m_out.writeU16LE(uint16_t(f.number)), true);
        case FieldKind::U32:
        case FieldKind::I32: return number(f, 0xFFFFFFFF) && (m_out.writeU32LE(uint32_t(f.number)), true);
        case FieldKind::Double: {
            if (f.type != Field::Type::Real)
                return false;
            uint64_t bits;
            std::memcpy(&bits, &f.real, sizeof bits);
            // 1.0 has the bits 0x3FF0000000000000, so the words written are 0 and then 0x3FF00000,
            // the order readDouble expects.
            m_out.writeU32LE(uint32_t(bits));
            m_out.writeU32LE(uint32_t(bits >> 32));
            return true;
        }
        case FieldKind::String:
            // A text with a zero byte inside would end early and shift the
            // fields after it.
            if (f.type != Field::Type::Text || f.text.find('\0') != std::string::npos)
                return false;
            m_out.writeCString(f.text.c_str());
            return true;
        case FieldKind::Bytes:
        case FieldKind::CountedBytes:
            if (f.type != Field::Type::Raw)
                return false;
            if (kind == FieldKind::CountedBytes)
                m_out.writeU32LE(uint32_t(f.raw.size()));
            m_out.writeBytes(f.raw.data(), f.raw.size());
            return true;
        default: return false;
        }
    }

    static bool number(const Field& f, uint64_t max) { return f.type == Field::Type::Number && f.number <= max; }

    LocationForm m_form;
    legacy::ByteBuffer& m_out;
};

class Decoder {
public:
    Decoder(LocationForm form, PayloadReader& in)
        : m_form(form)
        , m_in(in)
    {
    }

    // False once a field did not fit; what was read stays in 'out'.
    bool record(const Layout& layout, Record& out)
    {
        uint64_t code = 0;
        for (const Slot& slot : layout) {
            switch (slot.kind) {
            case FieldKind::Location:
                for (int words = m_form == LocationForm::Wide ? 2 : 1; words > 0; --words)
                    if (!scalar(FieldKind::U32, out))
                        return false;
                break;
            case FieldKind::Group:
            case FieldKind::GroupToEnd: {
                // Added before its records are read, so that those already decoded survive a short
                // payload; only a missing count removes it again. The reference below stays valid
                // because nested calls append to the inner records, not to 'out'.
                out.push_back(Field::ofRecords({}));
                std::vector<Record>& records = out.back().records;
                uint64_t count = 0;
                if (slot.kind == FieldKind::Group) {
                    Record counted;
                    if (!scalar(slot.countKind, counted)) {
                        out.pop_back();
                        return false;
                    }
                    count = counted[0].number;
                }
                // The count is outside input: records are read one at a
                // time, never allocated from it.
                for (uint64_t i = 0; slot.kind == FieldKind::GroupToEnd ? !m_in.atEnd() : i < count; ++i) {
                    records.emplace_back();
                    if (!record(*slot.records, records.back()))
                        return false;
                }
                break;
            }
            case FieldKind::VariableValue:
            case FieldKind::ReportedValue: {
                // The first word is not read yet, so this is the full body; the loop leaves it
                // early when that word turns out to be 0xFFFFFFFF.
                const std::vector<FieldKind> body = valueBody(slot.kind, code, 0, false);
                for (size_t i = 0; i < body.size(); ++i) {
                    if (!scalar(body[i], out))
                        return false;
                    if (i == 0 && body[0] == FieldKind::I32 && out.back().number == kNoObject)
                        break;
                }
                break;
            }
            default:
                if (!scalar(slot.kind, out))
                    return false;
                if (slot.kind == FieldKind::U16)
                    code = out.back().number;
                // The remaining slots are absent by design here, so the record counts as complete,
                // not short.
                if (slot.zeroEndsRecord && out.back().number == 0)
                    return true;
            }
        }
        return true;
    }

private:
    // Adds a field to 'out' only when all of it was there. The reader does not clear its underrun
    // flag, so after one miss later reads fail too.
    bool scalar(FieldKind kind, Record& out)
    {
        Field f;
        switch (kind) {
        case FieldKind::U8: f.number = m_in.readU8(); break;
        case FieldKind::U16: f.number = m_in.readU16(); break;
        case FieldKind::U32:
        case FieldKind::I32: f.number = m_in.readU32(); break;
        case FieldKind::Double: f = Field::ofReal(m_in.readDouble()); break;
        case FieldKind::String: {
            std::optional<std::string> text = m_in.readString();
            if (!text)
                return false;
            f = Field::ofText(std::move(*text));
            break;
        }
        case FieldKind::Bytes: {
            // Takes whatever is left, possibly nothing, so it cannot run short; a slot placed
            // after it would find no bytes.
            const size_t n = m_in.remaining();
            const uint8_t* at = m_in.readBytes(n);
            f = Field::ofRaw(std::vector<uint8_t>(at, at + n));
            break;
        }
        case FieldKind::CountedBytes: {
            const uint32_t n = m_in.readU32();
            if (m_in.underrun())
                return false;
            const uint8_t* at = m_in.readBytes(n);
            // readBytes compares the count with what is left before the vector is made, so an
            // oversized count allocates nothing.
            if (!at)
                return false;
            f = Field::ofRaw(std::vector<uint8_t>(at, at + n));
            break;
        }
        default: return false;
        }
        if (m_in.underrun())
            return false;
        out.push_back(std::move(f));
        return true;
    }

    LocationForm m_form;
    PayloadReader& m_in;
};

// Two digits for each byte, high half first, so 0x0a becomes 0a and byte boundaries stay readable.
void appendHex(std::string& out, const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
}

} // namespace

bool hasLayout(Direction direction, uint32_t type)
{
    return layoutOf(direction, type) != nullptr;
}

std::vector<uint32_t> layoutTypes(Direction direction)
{
    // The map keeps its keys sorted, which gives the ascending order.
    std::vector<uint32_t> types;
    for (const auto& entry : direction == Direction::ToPlayer ? toPlayer() : fromPlayer())
        types.push_back(entry.first);
    return types;
}

bool encodePayload(Direction direction, const Message& message, LocationForm form, legacy::ByteBuffer& out)
{
    const Layout* layout = layoutOf(direction, message.type);
    if (!layout)
        return false;
    // Encoding goes to a separate buffer first, so a field refused halfway leaves 'out' as it was.
    legacy::ByteBuffer payload;
    if (!Encoder(form, payload).record(*layout, message.fields) || payload.failed())
        return false;
    out.writeBytes(payload.data(), size_t(payload.length()));
    return !out.failed();
}

bool encodeFrame(Direction direction, const Message& message, LocationForm form, legacy::ByteBuffer& out)
{
    // The length word comes before the payload, so the payload is finished and measured first. The
    // cap is the one FrameSplitter applies, so a frame it would refuse is not built.
    legacy::ByteBuffer payload;
    if (!encodePayload(direction, message, form, payload) || payload.length() > kMaxFrameLength)
        return false;
    appendFrame(out, message.type, payload.data(), size_t(payload.length()));
    return !out.failed();
}

std::optional<Message> decodePayload(Direction direction, uint32_t type, const uint8_t* payload, size_t size,
                                     LocationForm form)
{
    const Layout* layout = layoutOf(direction, type);
    if (!layout)
        return std::nullopt;
    Message message;
    message.type = type;
    PayloadReader in(payload, size);
    // A payload that ends early still gives a message with the fields read so far. Bytes left
    // after the last slot are ignored.
    message.shortPayload = !Decoder(form, in).record(*layout, message.fields);
    return message;
}

std::optional<Message> decodeFrame(Direction direction, const uint8_t* frame, size_t size, LocationForm form)
{
    // The outcome depends on the direction: type 0 towards the player has no fields and is
    // complete, while type 0 from the player wants two u32 and comes back short and empty.
    if (size < 4)
        return decodePayload(direction, 0, nullptr, 0, form);
    PayloadReader in(frame, size);
    const uint32_t type = in.readU32();
    return decodePayload(direction, type, frame + 4, size - 4, form);
}

// The number 5 and the text "Hi" give 5 s'4869', and the same two bytes as raw give b'4869'. Hex
// keeps spaces, quotes and brackets inside a text from looking like separators.
std::string describe(const Record& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += ' ';
        const Field& f = fields[i];
        switch (f.type) {
        case Field::Type::Number: out += std::to_string(f.number); break;
        case Field::Type::Real: {
            // The bits keep differences that a decimal form or == could hide, such as 0.0 against
            // -0.0. The output needs 18 of the 24 bytes: the letter, 16 digits and the ending
            // zero.
            uint64_t bits;
            std::memcpy(&bits, &f.real, sizeof bits);
            char text[24];
            std::snprintf(text, sizeof text, "d%016llx", static_cast<unsigned long long>(bits));
            out += text;
            break;
        }
        case Field::Type::Text:
            out += "s'";
            appendHex(out, reinterpret_cast<const uint8_t*>(f.text.data()), f.text.size());
            out += '\'';
            break;
        case Field::Type::Raw:
            out += "b'";
            appendHex(out, f.raw.data(), f.raw.size());
            out += '\'';
            break;
        case Field::Type::Records:
            out += '[';
            for (size_t r = 0; r < f.records.size(); ++r) {
                if (r)
                    out += " | ";
                out += describe(f.records[r]);
            }
            out += ']';
            break;
        }
    }
    return out;
}

} // namespace services::debugger
