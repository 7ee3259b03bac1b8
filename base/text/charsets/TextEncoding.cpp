/*
 * Recognises a text's encoding from its first bytes and routes conversions to the UTF-16 or the
 * 8-bit converter. The content version picks between converting and copying: reading converts from
 * version 6 on, writing converts below it. Even an unchanged text is returned as a fresh copy, so
 * the caller's duty to free it does not depend on the path taken.
 */
#include "base/text/charsets/TextEncoding.h"

#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/text/unicode/WideString.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cstring>

namespace base {

namespace {

constexpr int32_t kUTF16LECodePage = 1200;
constexpr int32_t kUTF16BECodePage = 1201;
constexpr int32_t kFirstUTF8Version = 6;

char* emptyText()
{
    return static_cast<char*>(VMPI_alloc(1, kAllocZero));
}

// The operand is widened to int, so the cast is what drops the bits shifted above 16: 0xFEFF
// becomes 0xFFFE.
inline uint16_t swapBytes(uint16_t u) { return static_cast<uint16_t>((u << 8) | (u >> 8)); }

// Zero-terminated UTF-16 read from bytes of any alignment into a new block.
uint16_t* copyUnits(const char* bytes, bool swap)
{
    // The text must end in a zero unit at an even offset from 'bytes'; a single zero byte does not
    // stop the scan. A leading byte-order mark is copied like any other unit.
    size_t count = 0;
    for (;;) {
        uint16_t u;
        memcpy(&u, bytes + 2 * count, 2);
        if (!u)
            break;
        ++count;
    }
    auto* units = static_cast<uint16_t*>(VMPI_alloc((count + 1) * sizeof(uint16_t)));
    memcpy(units, bytes, (count + 1) * sizeof(uint16_t));
    if (swap) {
        // The terminator is left out because zero reads the same in either byte order.
        for (size_t i = 0; i < count; ++i)
            units[i] = swapBytes(units[i]);
    }
    return units;
}

} // namespace

TextKind detectTextEncodingBOM(const char* bytes)
{
    if (!bytes || !bytes[0] || !bytes[1])
        return TextKind::SystemEncoding;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    if (b[0] == 0xFE && b[1] == 0xFF)
        return TextKind::UTF16Swapped;
    if (b[0] == 0xFF && b[1] == 0xFE)
        return TextKind::UTF16Native;
    // b[2] is read only after b[1] matched 0xBB, so at worst it is the terminator and the read
    // stays inside the text.
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return TextKind::UTF8;
    return TextKind::SystemEncoding;
}

char* convertToUTF8Alloc(const char* text, TextKind kind, bool windowsLatin1)
{
    if (!text || !text[0]) {
        // A first byte of zero does not mean empty in UTF-16: a swapped 'A' is 00 41. Only two
        // zero bytes, the terminating unit, count as empty there.
        bool wide = kind == TextKind::UTF16Swapped || kind == TextKind::UTF16Native;
        if (!text || !wide || !text[1])
            return emptyText();
    }
    switch (kind) {
    case TextKind::UTF8:
        return strdupAlloc(text);
    case TextKind::UTF16Swapped:
    case TextKind::UTF16Native: {
        uint16_t* units = copyUnits(text, kind == TextKind::UTF16Swapped);
        char* utf8 = utf16ToUTF8Alloc(units, false);
        VMPI_free(units);
        return utf8;
    }
    case TextKind::WindowsLatin1:
    case TextKind::MacRoman:
    case TextKind::WindowsLatin1Platform:
    case TextKind::SystemEncoding:
        return convertCodePageToUTF8(text, kind, windowsLatin1);
    }
    // Reached only by a value outside the enumerators, such as an integer cast to TextKind.
    return emptyText();
}

char* convertFromSystemEncodingForVersion(const char* text, int32_t version, TextKind kind, bool windowsLatin1)
{
    // Null is answered here because convertToUTF8Alloc would turn it into an empty text.
    if (!text)
        return nullptr;
    if (version < kFirstUTF8Version)
        return strdupAlloc(text);
    return convertToUTF8Alloc(text, kind, windowsLatin1);
}

char* convertToSystemEncodingForVersion(const char* text, int32_t version, bool windowsLatin1)
{
    if (!text)
        return nullptr;
    if (version >= kFirstUTF8Version)
        return strdupAlloc(text);
    return convertUTF8ToSystemEncoding(text, windowsLatin1);
}

char* importPlatformText(const char* text, int32_t version, bool useCodePage)
{
    if (!text)
        return emptyText();
    char* result = nullptr;
    // ASCII reads the same in both encodings, so a copy is enough. The fixed 'true' makes Windows
    // Latin-1 the source encoding; callers cannot choose Mac Roman here.
    if (!isPlainASCII(text) && version >= kFirstUTF8Version && useCodePage)
        result = convertToUTF8Alloc(text, TextKind::SystemEncoding, true);
    else
        result = strdupAlloc(text);
    return result ? result : emptyText();
}

bool isPlainASCII(const char* text)
{
    if (!text)
        return true;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
        if (*p & 0x80)
            return false;
    }
    return true;
}

bool isUTF16CodePage(int32_t codePage)
{
    return codePage == kUTF16LECodePage || codePage == kUTF16BECodePage;
}

// A page other than 1201 gives a plain copy. For 1201 the unit 0x0041 is stored as 0x4100, which
// little-endian memory holds as 00 41.
uint16_t* utf16CopyForCodePage(const uint16_t* units, int32_t codePage)
{
    static const uint16_t kEmpty[1] = { 0 };
    if (!units)
        units = kEmpty;
    size_t count = wideStrLen(units);
    auto* copy = static_cast<uint16_t*>(VMPI_alloc((count + 1) * sizeof(uint16_t)));
    bool swap = codePage == kUTF16BECodePage;
    for (size_t i = 0; i < count; ++i)
        copy[i] = swap ? swapBytes(units[i]) : units[i];
    copy[count] = 0;
    return copy;
}

} // namespace base
