#pragma once
// The diagnostic XML of laid-out lines (TextBlock.dump, TextLine.dump):
// every glyph with its font, size, place, rotation and colour, every
// inline graphic, every nested rotated run and every cluster, in a fixed
// text so that dumps can be compared byte for byte.
//
// Values: attributes in single quotes; lengths in engine units written as
// the exact decimal of v / 2048 with 11 fraction digits; flags y or n;
// colours as # and eight upper-case hex digits, alpha first; rotations in
// degrees (360 - 90 * code, 0 for code 0). Font names are cut to at most 99
// bytes at a character boundary, and ', & and < are written as entities.

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

class TextLineObject;

namespace textengine {

// v / 2048 as text: "0.00048828125" for 1, "-1.50000000000" for -3072.
std::string fixedText(int64_t v);
// A font name as an attribute value: cut to at most 99 bytes without
// splitting a UTF-8 sequence, then escaped.
std::string fontNameText(std::string_view utf8);

constexpr const char* kXmlDeclaration = "<?xml version='1.0' encoding='UTF-8'?>\n";

// The line's element and everything in it at indentation 'level'.
void dumpLine(TextLineObject& line, int32_t level, std::string& out);

} // namespace textengine
} // namespace coreplayer
