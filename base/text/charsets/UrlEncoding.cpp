/*
 * Percent-encodes a text byte by byte, after an optional change from UTF-8 to Windows Latin-1.
 */
#include "base/text/charsets/UrlEncoding.h"

#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/strings/ZolvoString.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cstdint>

namespace base {

void appendURLEncoded(ZolvoString& out, const char* text, int version, bool spaceAsPlus, bool useCodePage)
{
    if (!text)
        return;
    char* converted = nullptr;
    if (version > 5 && useCodePage) {
        // The UTF-8 bytes C3 A9 become the one byte E9, so that character is written "%E9" rather
        // than "%C3%A9". A failed conversion is encoded as an empty text.
        converted = convertUTF8ToSystemEncoding(text, true);
        text = converted ? converted : "";
    }
    for (const char* p = text; *p; ++p) {
        auto b = static_cast<uint8_t>(*p);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            out.appendChar(static_cast<char>(b));
        } else if (b == ' ' && spaceAsPlus) {
            out.appendChar('+');
        } else {
            // Punctuation is escaped too: a literal '+' becomes "%2B" and stays distinct from a
            // space.
            const char escape[3] = { '%', hexDigitUpper(b >> 4), hexDigitUpper(b) };
            out.appendN(escape, 3);
        }
    }
    VMPI_free(converted);
}

} // namespace base
