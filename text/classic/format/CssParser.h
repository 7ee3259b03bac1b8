#pragma once
// The style sheet text that StyleSheet.parseCSS accepts: rules of 1 to 16
// comma-separated selector names with a block of "name: value"
// declarations. Names are lower-cased, declaration names turned from
// "font-size" into "fontSize", values kept as written up to ";", a line
// end or "}". Any syntax error rejects the whole text. Also the two value
// readers of StyleSheet's transform: font lists and "#RRGGBB" colours.
//
// Everything works on UTF-8 bytes and never reads past the text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer::text {

struct CssRule {
    std::string selector;
    // In text order; a name declared twice keeps its place and its last value.
    std::vector<std::pair<std::string, std::string>> declarations;
    void declare(const std::string& name, const std::string& value);
};

// The rules in the order their selectors first appear; a later rule for a
// selector replaces the declarations of the earlier one. None on a syntax
// error.
std::optional<std::vector<CssRule>> parseCss(std::string_view text);

// A CSS font list as TextFormat.font takes it: items joined with "," and
// the generic names sans-serif, serif and mono written "_sans", "_serif"
// and "_typewriter". None when no item is left.
std::optional<std::string> parseCssFontFamily(std::string_view text);

// "#" and up to six hexadecimal digits, only blanks after them; else 0.
uint32_t parseCssColor(std::string_view text);

} // namespace coreplayer::text
