#pragma once
// Conversion between UTF-16 and the bytes of a Windows code page, through
// the C library's iconv, for the script library's multi-byte escapes.
// Code pages 1200 and 1201 are UTF-16 little- and big-endian; a page iconv
// does not know converts as Mac Roman (code page 10000).

#include "base/text/charsets/SystemCodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// The iconv charset of a Windows code page ("CP932", "MACINTOSH", ...).
std::string windowsCodePageCharset(int32_t codePage);

// The bytes of 'count' units in 'codePage' (no terminator). A character the
// page cannot represent, a lone surrogate included, becomes "?". Should the
// page fail to open, the UTF-8 form is returned.
std::string encodeUTF16ToCodePage(const uint16_t* units, size_t count, int32_t codePage);

// The units of 'length' bytes of 'codePage' (no terminator). Bytes that are
// not a valid text of the page are decoded as UTF-8 instead, whole.
std::u16string decodeCodePageToUTF16(const uint8_t* bytes, size_t length, int32_t codePage);

// The Windows code page of the system encoding (SystemCodePage.h): 932, 936,
// 949 or 950 for the double-byte pages, else 10000 (Mac Roman).
int32_t getSystemCodePage();

// The Windows code page of the 8-bit text of older content on a system of
// 'page': its double-byte page, else Windows Latin-1 (1252).
int32_t legacyTextCodePage(SystemCodePage page);
// UTF-8 of 8-bit text of that code page, up to its first zero byte (bytes
// that are no text of the page decode as UTF-8, see decodeCodePageToUTF16).
std::string legacyTextToUTF8(std::string_view bytes, SystemCodePage page);

} // namespace base
