#pragma once
// XML escaping of element text and attribute values into a unit buffer.

#include <string>

namespace qorex {

class String;

// '&', '<', '>' and NUL escaped; with 'trim', leading and trailing
// whitespace dropped first.
void appendEscapedText(std::u16string& out, const String* text, bool trim);
// '&', '<', '"', NUL, tab, line feed and carriage return escaped.
void appendEscapedAttributeValue(std::u16string& out, const String* value);
// The units of 'text' unchanged.
void appendUnits(std::u16string& out, const String* text);
void appendAscii(std::u16string& out, const char* text);

} // namespace qorex
