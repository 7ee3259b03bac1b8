#pragma once
// The three text readers of the older content's StyleSheet class: style
// rules, font-family lists and "#RRGGBB" colours. They work on the bytes of
// a C string and never read past it.
//
// Style rules: up to 16 comma-separated selector names (kept as written,
// case and punctuation included) and a block of "name: value" declarations.
// Blanks are tab, line feed, carriage return and space; comments are
// skipped where blanks are, but two comments with nothing between them end
// the skipping at the second. A value runs to a line end, "}" or ";" (blanks
// before the terminator belong to it). Declaration names become camel case
// ("font-size" "fontSize", a trailing "-" kept). Below version 8 a
// declaration's start skips blanks only, so "p{ }" reads "}" as a name and
// fails; from 8 it gives p with no declarations.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace legacy::css {

struct StyleRule {
    std::string selector;
    // In the order first declared; a name declared again keeps its place
    // and takes the later value.
    std::vector<std::pair<std::string, std::string>> declarations;
};

// The selectors in the order they were first named; a selector named again
// in a later rule starts over with that rule's declarations. None on any
// syntax error.
std::optional<std::vector<StyleRule>> parseStyleRules(std::string_view text, int32_t version);

// "font-size" to "fontSize": each "-" followed by a character goes and that
// character is upper-cased (ASCII); a "-" at the end stays.
std::string camelCaseName(std::string_view name);

// The readers' blanks: tab, line feed, carriage return and space.
inline bool isCssBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// The device font a family name stands for: "_sans" for "sans-serif",
// "_serif" for "serif", "_typewriter" for "mono" (ASCII case ignored), any
// other name itself.
std::string_view deviceFamilyName(std::string_view name);

// The names of a font-family list joined by ",", "sans-serif", "serif" and
// "mono" (ASCII case ignored) written "_sans", "_serif" and "_typewriter".
// Unquoted names run to the next "," with their blanks; a quoted name must
// be followed by blanks and a "," or the end, else it is dropped and the
// list ends there.
std::string mapFontFamilies(std::string_view text);

// 0xRRGGBB of "#" and exactly six hexadecimal digits; none otherwise.
std::optional<uint32_t> parseHexColor(std::string_view text);

} // namespace legacy::css
