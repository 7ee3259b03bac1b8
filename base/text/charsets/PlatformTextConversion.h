#pragma once
// The platform's conversions between its 8-bit system encoding and UTF-8.
// The system encoding is Mac Roman, or Windows Latin-1 when 'windowsLatin1'
// is set. Results are new VMPI_alloc texts, released with VMPI_free.

#include "base/text/charsets/TextKind.h"

namespace base {

// A new UTF-8 text from 'text' of the given 8-bit kind (WindowsLatin1,
// MacRoman, WindowsLatin1Platform or SystemEncoding). Plain ASCII is copied;
// a null or empty text gives a new empty text; any other kind gives null.
char* convertCodePageToUTF8(const char* text, TextKind kind, bool windowsLatin1);

// A new text in the system encoding from UTF-8 'text'; characters the
// encoding lacks become '?'. Plain ASCII is copied; a null or empty text
// gives a new empty text.
char* convertUTF8ToSystemEncoding(const char* text, bool windowsLatin1);

} // namespace base
