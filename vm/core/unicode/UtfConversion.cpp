#include "vm/core/unicode/UtfConversion.h"

#include "base/text/unicode/UnicodeConversion.h"

namespace qorex {

namespace {

constexpr bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

int32_t utf8Length(uint32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint <= 0xFFFF)
        return 3;
    if (codePoint <= 0x1FFFFF)
        return 4;
    if (codePoint <= 0x3FFFFFF)
        return 5;
    if (codePoint <= 0x7FFFFFFF)
        return 6;
    return 0;
}

// One well-formed sequence at bytes[0..left): its length and value, or 0.
int32_t readSequence(const uint8_t* b, int32_t left, bool strict, uint32_t& value)
{
    uint32_t lead = b[0];
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if (lead >= 0xC0 && lead <= 0xDF) {
        if (left < 2 || !isContinuation(b[1]))
            return 0;
        value = ((lead & 0x1F) << 6) | (b[1] & 0x3Fu);
        return value >= 0x80 ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(b[1]) || !isContinuation(b[2]))
            return 0;
        value = ((lead & 0x0F) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
        return value >= 0x800 ? 3 : 0;
    }
    if (lead >= 0xF0) {
        if ((strict && (lead & 0x08)) || left < 4 || !isContinuation(b[1]) || !isContinuation(b[2])
            || !isContinuation(b[3]))
            return 0;
        value = ((lead & 0x07) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu);
        return value >= 0x10000 && value <= kMaxCodePoint ? 4 : 0;
    }
    return 0;   // a continuation byte as lead
}

} // namespace

int32_t convertUtf16ToUtf8(const char16_t* units, int32_t count, char* out, int32_t capacity)
{
    int64_t needed = 0;
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t codePoint = units[i];
        if (isHighSurrogate(codePoint)) {
            if (i + 1 < count && isLowSurrogate(units[i + 1])) {
                codePoint = ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00u) + 0x10000;
                ++i;
            } else {
                codePoint = kReplacementCharacter;
            }
        } else if (isLowSurrogate(codePoint)) {
            codePoint = kReplacementCharacter;
        }
        int32_t length = utf8Length(codePoint);
        if (!out) {
            needed += length;
            continue;
        }
        if (capacity - written < length)
            return -1;
        base::writeUTF8Sequence(codePoint, size_t(length), out + written);
        written += length;
    }
    if (!out)
        return needed > INT32_MAX ? -1 : static_cast<int32_t>(needed);
    return written;
}

int32_t convertUtf8ToUtf16(const char* bytes, int32_t count, char16_t* out, int32_t capacity, bool strict)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes);
    int32_t units = 0;
    for (int32_t i = 0; i < count;) {
        uint32_t value = 0;
        int32_t length = readSequence(b + i, count - i, strict, value);
        if (length == 0) {
            if (strict)
                return -1;
            value = b[i];
            length = 1;
        }
        i += length;

        int32_t unitCount = value >= 0x10000 ? 2 : 1;
        if (out) {
            if (capacity - units < unitCount)
                return -1;
            if (unitCount == 2) {
                out[units] = static_cast<char16_t>(0xD800 | (((value - 0x10000) >> 10) & 0x3FF));
                out[units + 1] = static_cast<char16_t>(0xDC00 | ((value - 0x10000) & 0x3FF));
            } else {
                out[units] = static_cast<char16_t>(value);
            }
        }
        units += unitCount;
    }
    return units;
}

int32_t decodeUtf8Char(const char* bytes, int32_t count, uint32_t* codePoint, bool allowLongForms)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes);
    if (count < 1)
        return 0;
    uint32_t lead = b[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }

    int32_t length;
    uint32_t value;
    uint32_t smallest;
    if (lead < 0xC0) {
        return 0;
    } else if (lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (!allowLongForms) {
        return 0;
    } else if (lead <= 0xF7) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else if (lead <= 0xFB) {
        length = 5, value = lead & 0x03, smallest = 0x200000;
    } else {
        length = 6, value = lead & 0x01, smallest = 0x4000000;
    }

    if (count < length)
        return 0;
    for (int32_t i = 1; i < length; ++i) {
        if (!isContinuation(b[i]))
            return 0;
        value = (value << 6) | (b[i] & 0x3Fu);
    }
    if (value < smallest)
        return 0;
    *codePoint = value;
    return length;
}

int32_t encodeUtf8Char(uint32_t codePoint, char* out)
{
    int32_t length = utf8Length(codePoint);
    if (length > 0)
        base::writeUTF8Sequence(codePoint, size_t(length), out);
    return length;
}

} // namespace qorex
