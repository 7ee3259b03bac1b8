#pragma once
// Recognising and converting texts of a known kind, and the helpers around
// the UTF-16 code pages. Results are new VMPI_alloc blocks, released with
// VMPI_free.

#include "base/text/charsets/TextKind.h"

#include <cstdint>

namespace base {

// FE FF gives UTF16Swapped, FF FE UTF16Native, EF BB BF UTF8; a null or
// empty text, a second byte of 0, or anything else SystemEncoding.
TextKind detectTextEncodingBOM(const char* bytes);

// A new UTF-8 text from 'text' of 'kind'. UTF-16 kinds read zero-terminated
// 16-bit units (at any alignment). A null or empty text, or an unknown kind,
// gives a new empty text. 'windowsLatin1' selects the system encoding.
char* convertToUTF8Alloc(const char* text, TextKind kind, bool windowsLatin1);

// Texts of content version 6 and later are UTF-8; earlier ones are in the
// system encoding. Null for null.
char* convertFromSystemEncodingForVersion(const char* text, int32_t version, TextKind kind, bool windowsLatin1);
char* convertToSystemEncodingForVersion(const char* text, int32_t version, bool windowsLatin1);

// A new text, never null: plain ASCII is copied; from version 6 with
// 'useCodePage' the text is converted from Windows Latin-1 to UTF-8;
// otherwise copied. A null text or a failed conversion gives an empty text.
char* importPlatformText(const char* text, int32_t version, bool useCodePage);

// No byte has the high bit set (true for null).
bool isPlainASCII(const char* text);

// Code pages 1200 (UTF-16LE) and 1201 (UTF-16BE).
bool isUTF16CodePage(int32_t codePage);

// A zero-terminated copy of 'units' (null counts as empty), each unit
// byte-swapped for code page 1201.
uint16_t* utf16CopyForCodePage(const uint16_t* units, int32_t codePage);

} // namespace base
