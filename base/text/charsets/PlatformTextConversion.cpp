/*
 * Converts zero-terminated 8-bit text to UTF-8 and back through one of two single-byte pages, with
 * the flag choosing Windows-1252 or Mac Roman when the system encoding is meant. Both directions
 * answer empty and pure ASCII text first, because those bytes are the same on either side, and
 * only then convert character by character into a zero-filled block.
 */
#include "base/text/charsets/PlatformTextConversion.h"

#include "base/text/charsets/SingleByteCodePages.h"
#include "base/text/charsets/TextEncoding.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cstring>

namespace base {

namespace {

SingleByteCodePage systemCodePage(bool windowsLatin1)
{
    return windowsLatin1 ? SingleByteCodePage::Windows1252 : SingleByteCodePage::MacRoman;
}

char* emptyText()
{
    return static_cast<char*>(VMPI_alloc(1, kAllocZero));
}

char* singleByteToUTF8(const char* text, SingleByteCodePage page)
{
    size_t length = strlen(text);
    size_t size = 3 * length + 1;   // every unit of these pages is below 0x10000
    auto* out = static_cast<char*>(VMPI_alloc(size, kAllocZero));
    char* cursor = out;
    for (const char* p = text; *p; ++p) {
        uint16_t unit = singleByteToUnit(page, static_cast<uint8_t>(*p));
        // The limit stops one byte short of the block's end, so the zero fill terminates the text.
        // Byte 0x80 in Windows-1252 is the euro sign, 0x20AC, which takes the full three bytes.
        cursor += encodeUTF8CodePoint(unit, 0, cursor, out + size - 1);
    }
    return out;
}

} // namespace

char* convertCodePageToUTF8(const char* text, TextKind kind, bool windowsLatin1)
{
    if (!text || !*text)
        return emptyText();
    if (isPlainASCII(text))
        return strdupAlloc(text);
    switch (kind) {
    case TextKind::WindowsLatin1:
    case TextKind::WindowsLatin1Platform:
        return singleByteToUTF8(text, SingleByteCodePage::Windows1252);
    case TextKind::MacRoman:
        return singleByteToUTF8(text, SingleByteCodePage::MacRoman);
    case TextKind::SystemEncoding:
        return singleByteToUTF8(text, systemCodePage(windowsLatin1));
    // Null is returned only for text with non-ASCII bytes; empty and ASCII text of an unlisted
    // kind has been answered above.
    default:
        return nullptr;
    }
}

char* convertUTF8ToSystemEncoding(const char* text, bool windowsLatin1)
{
    if (!text || !*text)
        return emptyText();
    if (isPlainASCII(text))
        return strdupAlloc(text);

    uint16_t* units = utf8ToUTF16Alloc(text);
    if (!units)
        return emptyText();
    SingleByteCodePage page = systemCodePage(windowsLatin1);
    // One byte per character: never more than the units.
    auto* out = static_cast<char*>(VMPI_alloc(strlen(text) + 1, kAllocZero));
    char* cursor = out;
    for (const uint16_t* u = units; *u; ++u) {
        // Reading u[1] stays inside the text because u[0] is not the terminator. A surrogate pair
        // is one character that no single-byte page holds, so it yields one question mark and its
        // second unit is skipped.
        bool pair = u[0] >= 0xD800 && u[0] <= 0xDBFF && u[1] >= 0xDC00 && u[1] <= 0xDFFF;
        int byte = pair ? -1 : unitToSingleByte(page, *u);
        *cursor++ = byte < 0 ? '?' : static_cast<char>(byte);
        if (pair)
            ++u;
    }
    VMPI_free(units);
    return out;
}

} // namespace base
