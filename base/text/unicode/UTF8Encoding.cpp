#include "base/text/unicode/UnicodeConversion.h"

#include "base/text/unicode/WideString.h"
#include "base/vmpi/VMPIAlloc.h"

namespace base {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

inline bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

inline size_t encodedLength(uint32_t v)
{
    return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}

} // namespace

void writeUTF8Sequence(uint32_t codePoint, size_t length, char* out)
{
    static constexpr uint8_t kLeadMarks[7] = { 0, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC };
    for (size_t k = length - 1; k > 0; --k) {
        out[k] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    out[0] = static_cast<char>(kLeadMarks[length] | codePoint);
}

size_t encodeUTF8CodePoint(uint16_t unit, uint16_t next, char* out, char* outEnd)
{
    uint32_t v = unit;
    if (isHighSurrogate(unit))
        v = isLowSurrogate(next) ? ((unit - 0xD800u) << 10) + (next - 0xDC00u) + 0x10000 : kReplacement;

    size_t length = encodedLength(v);
    if (outEnd - out < static_cast<ptrdiff_t>(length))
        return 0;
    writeUTF8Sequence(v, length, out);
    return length;
}

size_t utf16ToUTF8Buffer(const uint16_t* units, size_t count, char* out, size_t size)
{
    if (!units || count == 0)
        return 0;
    if (!out) {
        size_t needed = 0;
        for (size_t i = 0; i < count; ++i)
            needed += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
        return needed;
    }

    char* end = out + size;
    char* cursor = out;
    size_t i = 0;
    while (i < count) {
        uint16_t unit = units[i];
        if (unit < 0x80 && cursor < end) {
            *cursor++ = static_cast<char>(unit);
            ++i;
            continue;
        }
        uint16_t next = i + 1 < count ? units[i + 1] : 0;
        size_t written = encodeUTF8CodePoint(unit, next, cursor, end);
        if (written == 0) {
            if (size > 0)
                out[0] = 0;
            return 0;
        }
        cursor += written;
        i += written == 4 ? 2 : 1;
    }
    return static_cast<size_t>(cursor - out);
}

char* utf16ToUTF8Alloc(const uint16_t* units, bool swap)
{
    if (!units || !units[0])
        return static_cast<char*>(VMPI_alloc(1, kAllocZero));

    size_t count = wideStrLen(units);
    uint16_t* swapped = nullptr;
    if (swap) {
        swapped = static_cast<uint16_t*>(VMPI_alloc(count * sizeof(uint16_t)));
        for (size_t i = 0; i < count; ++i)
            swapped[i] = static_cast<uint16_t>((units[i] << 8) | (units[i] >> 8));
        units = swapped;
    }

    size_t size = utf16ToUTF8Buffer(units, count, nullptr, 0) + 1;
    auto* text = static_cast<char*>(VMPI_alloc(size, kAllocZero));
    size_t written = utf16ToUTF8Buffer(units, count, text, size);
    VMPI_free(swapped);
    if (written == 0) {
        VMPI_free(text);
        return nullptr;
    }
    text[written] = 0;
    return text;
}

} // namespace base
