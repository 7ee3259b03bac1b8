/*
 * Converts single script values to and from AMF0 bytes, each a marker byte followed by its
 * payload, if it has one. Both directions work on a local stream and touch the caller's output
 * only once the whole value has succeeded. Writing raises script errors, while reading answers
 * false for input it can't decode.
 */
#include "storage/shared/Amf0Scalars.h"

#include "legacy/formats/Amf0Markers.h"
#include "legacy/formats/Amf0Stream.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <limits>
#include <string>
#include <string_view>

namespace storage {

using namespace qorex;

void writeAmf0Scalar(Toplevel* top, Atom value, Bytes& out)
{
    legacy::Amf0Stream stream;
    if (isNumberAtom(value)) {
        double number = numberAtomValue(value);
        // Not equal to itself means NaN; the various NaN bit patterns are written as a single one.
        if (number != number)
            number = std::numeric_limits<double>::quiet_NaN();
        stream.writeU8(legacy::kAmf0Number);
        stream.writeDouble(number);
    } else if (isBooleanAtom(value)) {
        stream.writeU8(legacy::kAmf0Boolean);
        stream.writeU8(value == kTrueAtom ? 1 : 0);
    } else if (value == kUndefinedAtom) {
        // Undefined has to be tested before the next branch, whose check accepts it as well and
        // would write it as null.
        stream.writeU8(legacy::kAmf0Undefined);
    } else if (isNullOrUndefinedAtom(value)) {
        stream.writeU8(legacy::kAmf0Null);
    } else if (isStringAtom(value)) {
        StringUtf8Copy text(top->core()->atomToString(value));
        const std::string_view bytes(text.data(), size_t(text.length()));
        // The limit counts UTF-8 bytes, not characters: 65535 bytes still fit the short form's
        // 16-bit length, 65536 take the long form. The kind's value doubles as the marker byte.
        const auto kind = bytes.size() > std::numeric_limits<uint16_t>::max() ? legacy::Amf0StringKind::Long
                                                                               : legacy::Amf0StringKind::Short;
        stream.writeU8(uint8_t(kind));
        stream.writeString(bytes, kind);
    } else {
        top->throwError(kNotImplemented);
    }
    // Only a text past the stream's buffer limit fails it.
    if (stream.failed())
        top->throwError(kOutOfMemory);
    out.insert(out.end(), stream.data(), stream.data() + stream.position());
}

bool readAmf0Scalar(Toplevel* top, const uint8_t* data, size_t size, size_t& position, Atom& value)
{
    if (position >= size)
        return false;
    // The stream covers only what is left, so its own position counts from the marker. A number at
    // position 10 takes 1 + 8 bytes and moves the caller's position to 19.
    legacy::Amf0Stream stream(data + position, size - position);
    const uint8_t marker = stream.readU8();
    switch (marker) {
    case legacy::kAmf0Number: {
        const double number = stream.readDouble();
        if (stream.failed())
            return false;
        value = top->core()->doubleToAtom(number);
        break;
    }
    case legacy::kAmf0Boolean: {
        const uint8_t flag = stream.readU8();
        if (stream.failed())
            return false;
        // Any non-zero byte reads as true, though the writer emits only 1.
        value = booleanAtom(flag != 0);
        break;
    }
    case legacy::kAmf0Null:
    case legacy::kAmf0Undefined:
        value = marker == legacy::kAmf0Null ? kNullObjectAtom : kUndefinedAtom;
        break;
    case legacy::kAmf0String:
    case legacy::kAmf0LongString: {
        const std::string text = stream.readString(legacy::Amf0StringKind(marker));
        // The string factory takes a signed 32-bit length, so a longer text is refused before the
        // cast.
        if (stream.failed() || text.size() > size_t(std::numeric_limits<int32_t>::max()))
            return false;
        String* string = CoreStrings::of(top->core()).newStringUTF8(text.data(), int32_t(text.size()));
        if (!string)
            return false;
        value = string->toAtom();
        break;
    }
    default:
        return false;
    }
    // Reached only on success; the failing branches return with position and value unchanged.
    position += size_t(stream.position());
    return true;
}

} // namespace storage
