#include "storage/shared/Amf0Scalars.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <bit>
#include <cstring>
#include <limits>

namespace storage {

using namespace qorex;

namespace {

enum Marker : uint8_t { kNumber = 0, kBoolean = 1, kString = 2, kNull = 5, kUndefined = 6, kLongString = 12 };

void appendBigEndian(Bytes& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

uint64_t readBigEndian(const uint8_t* p, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

} // namespace

void writeAmf0Scalar(Toplevel* top, Atom value, Bytes& out)
{
    if (isNumberAtom(value)) {
        double number = numberAtomValue(value);
        if (number != number)
            number = std::numeric_limits<double>::quiet_NaN();
        out.push_back(kNumber);
        appendBigEndian(out, std::bit_cast<uint64_t>(number), 8);
    } else if (isBooleanAtom(value)) {
        out.push_back(kBoolean);
        out.push_back(value == kTrueAtom ? 1 : 0);
    } else if (value == kUndefinedAtom) {
        out.push_back(kUndefined);
    } else if (isNullOrUndefinedAtom(value)) {
        out.push_back(kNull);
    } else if (isStringAtom(value)) {
        StringUtf8Copy text(top->core()->atomToString(value));
        const size_t length = size_t(text.length());
        const bool isLong = length > std::numeric_limits<uint16_t>::max();
        out.push_back(isLong ? kLongString : kString);
        appendBigEndian(out, length, isLong ? 4 : 2);
        out.insert(out.end(), text.data(), text.data() + length);
    } else {
        top->throwError(kNotImplemented);
    }
}

bool readAmf0Scalar(Toplevel* top, const uint8_t* data, size_t size, size_t& position, Atom& value)
{
    if (position >= size)
        return false;
    const uint8_t marker = data[position];
    const size_t left = size - position - 1;
    const uint8_t* body = data + position + 1;
    switch (marker) {
    case kNumber:
        if (left < 8)
            return false;
        value = top->core()->doubleToAtom(std::bit_cast<double>(readBigEndian(body, 8)));
        position += 9;
        return true;
    case kBoolean:
        if (left < 1)
            return false;
        value = booleanAtom(body[0] != 0);
        position += 2;
        return true;
    case kNull:
    case kUndefined:
        value = marker == kNull ? kNullObjectAtom : kUndefinedAtom;
        position += 1;
        return true;
    case kString:
    case kLongString: {
        const int countBytes = marker == kString ? 2 : 4;
        if (left < size_t(countBytes))
            return false;
        const uint64_t length = readBigEndian(body, countBytes);
        if (length > left - size_t(countBytes) || length > uint64_t(std::numeric_limits<int32_t>::max()))
            return false;
        String* text = CoreStrings::of(top->core()).newStringUTF8(reinterpret_cast<const char*>(body + countBytes), int32_t(length));
        if (!text)
            return false;
        value = text->toAtom();
        position += 1 + size_t(countBytes) + size_t(length);
        return true;
    }
    default:
        return false;
    }
}

} // namespace storage
