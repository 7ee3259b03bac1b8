/*
 * Converts between script strings and bytes in a given character set. A name is first resolved to
 * a code page number through a process-wide table, and that number then selects the conversion in
 * decodeMultiByte or encodeMultiByte. Encoding to UTF-16 and Latin-1 works on the string's UTF-16
 * units directly, while Windows Latin-1 and Mac Roman go through UTF-8 and the platform's
 * converters. A code page without a case of its own is treated as UTF-8.
 */
#include "vm/builtins/bytes/MultiByteText.h"

#include "base/text/charsets/CharsetTable.h"
#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/charsets/TextEncoding.h"
#include "base/text/charsets/TextKind.h"
#include "vm/builtins/bytes/ByteArrayText.h"
#include "vm/builtins/bytes/VMPIOwned.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>
#include <memory>
#include <string>

namespace qorex {

namespace {

constexpr int32_t kCodePageUTF16LE = 1200;
constexpr int32_t kCodePageUTF16BE = 1201;
constexpr int32_t kCodePageLatin1 = 28591;
constexpr int32_t kCodePageWindows1252 = 1252;
constexpr int32_t kCodePageMacRoman = 10000;

using VMPIText = VMPIOwned<char>;

// Immutable once built; shared by every core of the process.
const base::CharsetTable& charsetTable()
{
    // Built on the first call. C++ makes the initialization of a local static thread-safe, so
    // cores on different threads may arrive here together.
    static const base::CharsetTable table;
    return table;
}

// Up to the first 0 unit.
String* decodeUTF16(OxmCore* core, const char* bytes, uint32_t length, bool bigEndian)
{
    // Counts 16-bit units, not bytes. Halving the length drops an odd last byte, so 5 bytes give
    // at most 2 units. A unit ends the text when both its bytes are 0; 41 00, a little-endian "A",
    // does not.
    uint32_t count = 0;
    while (count < length / 2 && (bytes[2 * count] || bytes[2 * count + 1]))
        ++count;
    return decodeUTF16Bytes(core, reinterpret_cast<const uint8_t*>(bytes), count, bigEndian);
}

// Through the platform's 8-bit conversions, which read up to a 0 byte.
String* decodeSingleByte(OxmCore* core, base::TextKind kind, const char* bytes, uint32_t length)
{
    // The bytes need not end in 0: strnlen bounds the scan by 'length', and the copy supplies the
    // terminator that the converter needs.
    std::string text(bytes, strnlen(bytes, length));
    VMPIText utf8(base::convertToUTF8Alloc(text.c_str(), kind, false));
    return CoreStrings::of(core).newStringUTF8(utf8.get());
}

std::string encodeUTF16(String* value, bool bigEndian)
{
    StringUtf16Copy units(value);
    std::string bytes(size_t(units.length()) * 2, '\0');
    for (int32_t i = 0; i < units.length(); ++i) {
        char16_t u = units.data()[i];
        // U+20AC becomes AC 20 in little-endian order and 20 AC in big-endian order. No byte order
        // mark is added.
        bytes[2 * i + (bigEndian ? 0 : 1)] = char(u >> 8);
        bytes[2 * i + (bigEndian ? 1 : 0)] = char(u & 0xFF);
    }
    return bytes;
}

std::string encodeLatin1(String* value)
{
    StringUtf16Copy units(value);
    std::string bytes(size_t(units.length()), '\0');
    for (int32_t i = 0; i < units.length(); ++i) {
        char16_t u = units.data()[i];
        // Decided per UTF-16 unit: U+00E9 becomes the byte E9, U+20AC one '?', and a character
        // stored as a surrogate pair two.
        bytes[i] = u < 256 ? char(u) : '?';
    }
    return bytes;
}

std::string encodeSingleByte(String* value, bool windowsLatin1)
{
    StringUtf8Copy utf8(value);
    VMPIText text(base::convertUTF8ToSystemEncoding(utf8.data(), windowsLatin1));
    // A null result from the converter gives an empty string, not an error.
    return text ? std::string(text.get()) : std::string();
}

} // namespace

int32_t codePageForCharSet(String* charSet)
{
    StringUtf8Copy name(charSet);
    return charsetTable().codePageForName(name.data());
}

String* decodeMultiByte(OxmCore* core, int32_t codePage, const char* bytes, uint32_t length)
{
    switch (codePage) {
    case kCodePageUTF16LE:
    case kCodePageUTF16BE:
        return decodeUTF16(core, bytes, length, codePage == kCodePageUTF16BE);
    case kCodePageLatin1:
        return CoreStrings::of(core).newStringLatin1(bytes, int32_t(strnlen(bytes, length)));
    case kCodePageWindows1252:
        return decodeSingleByte(core, base::TextKind::WindowsLatin1, bytes, length);
    case kCodePageMacRoman:
        return decodeSingleByte(core, base::TextKind::MacRoman, bytes, length);
    // Also reached with the -1 that codePageForCharSet returns for an unknown name.
    default:
        return CoreStrings::of(core).newStringUTF8(bytes, int32_t(strnlen(bytes, length)));
    }
}

std::string encodeMultiByte(int32_t codePage, String* value)
{
    switch (codePage) {
    case kCodePageUTF16LE:
    case kCodePageUTF16BE:
        return encodeUTF16(value, codePage == kCodePageUTF16BE);
    case kCodePageLatin1:
        return encodeLatin1(value);
    case kCodePageWindows1252:
        return encodeSingleByte(value, true);
    case kCodePageMacRoman:
        return encodeSingleByte(value, false);
    default: {
        StringUtf8Copy utf8(value);
        return std::string(utf8.data(), size_t(utf8.length()));
    }
    }
}

} // namespace qorex
