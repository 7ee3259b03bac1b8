/*
 * Packs bytes of the system code page into 16-bit units and unpacks them again, without converting
 * to Unicode. Both directions size the block for the worst case and may fill less of it.
 */
#include "base/text/charsets/SystemMultiByte.h"

#include "base/text/charsets/SystemCodePage.h"

#include "base/text/unicode/WideString.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cstdint>

namespace base {

bool isLeadByteInSystemCodePage(uint8_t byte)
{
    return isLeadByteInCodePage(systemCodePage(), byte);
}

size_t unitStringLength(const uint16_t* units)
{
    return wideStrLen(units);
}

uint16_t* multiByteToUtf16(const char* text, size_t pos, size_t len)
{
    // Keeps (len + 1) * 2 from wrapping round to a small allocation.
    if (len >= SIZE_MAX / sizeof(uint16_t))
        VMPI_signalObjectTooLarge();
    auto* units = static_cast<uint16_t*>(VMPI_alloc((len + 1) * sizeof(uint16_t)));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text) + pos;
    size_t count = 0;
    for (size_t i = 0; i < len; ++i) {
        uint8_t b = bytes[i];
        if (isLeadByteInSystemCodePage(b)) {
            if (i + 1 == len)
                break;
            // Under the Japanese page the bytes 0x83 0x53 become the single unit 0x8353. The trail
            // byte is taken as it is, without a check.
            units[count++] = static_cast<uint16_t>((b << 8) | bytes[++i]);
        } else {
            units[count++] = b;
        }
    }
    units[count] = 0;
    return units;
}

char* unitsToMultiByte(const uint16_t* units, size_t index, size_t count)
{
    if (count >= (SIZE_MAX - 1) / 2)
        VMPI_signalObjectTooLarge();
    auto* text = static_cast<char*>(VMPI_alloc(2 * count + 1, kAllocZero | kAllocCanFail));
    if (!text)
        return nullptr;
    char* cursor = text;
    // The loop writes no terminator; the zero-filled block supplies it. Unit 0x8353 gives the
    // bytes 0x83 0x53, unit 0x41 gives one byte.
    for (size_t i = index; i < index + count; ++i) {
        uint16_t u = units[i];
        if (u >= 256)
            *cursor++ = static_cast<char>(u >> 8);
        *cursor++ = static_cast<char>(u & 0xFF);
    }
    return text;
}

} // namespace base
