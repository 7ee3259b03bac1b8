#pragma once
// Text in a named character set, for readMultiByte and writeMultiByte.
// The names are those of the process's character-set table. UTF-8, UTF-16
// in either order, ISO Latin-1, Windows Latin-1 and Mac Roman are converted
// here; every other set (and an unknown name) is read and written as UTF-8.
// Decoding stops at the first 0 character.

#include <cstdint>
#include <string>

namespace qorex {

class OxmCore;
class String;

// The code page of a character-set name, ignoring ASCII case; -1 when unknown.
int32_t codePageForCharSet(String* charSet);

// 'length' bytes of code page 'codePage' as a String.
String* decodeMultiByte(OxmCore* core, int32_t codePage, const char* bytes, uint32_t length);

// The bytes of 'value' in code page 'codePage'; characters the set lacks become '?'.
std::string encodeMultiByte(int32_t codePage, String* value);

} // namespace qorex
