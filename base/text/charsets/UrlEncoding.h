#pragma once
// %-encoding of form and query text into a player string, in UTF-8 or in the
// system code page.

namespace base {

class ZolvoString;

// Appends text %-encoded to out: ASCII letters and digits stay, a space
// becomes '+' when spaceAsPlus, every other byte "%XX" (upper-case
// hexadecimal). With a version above 5 and useCodePage, the UTF-8 text is
// converted to Windows Latin-1 first and those bytes are encoded. A null text
// appends nothing.
void appendURLEncoded(ZolvoString& out, const char* text, int version, bool spaceAsPlus, bool useCodePage);

} // namespace base
