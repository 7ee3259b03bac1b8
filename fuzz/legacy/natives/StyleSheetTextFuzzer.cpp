// The StyleSheet class's three text readers on any bytes. What must hold:
// - style rules: selectors are distinct and hold no blank, "," or "{";
//   declaration names hold no blank or ":" and are distinct within a rule;
//   values hold no line end, "}" or ";";
// - a font-family list of names with no quote, blank or comma in them
//   maps them one for one: as many names out as in;
// - a colour is read only from "#" and six hexadecimal digits, and
//   written back as such it gives the same text (case aside).
// The first byte picks the content version (7 or 8); the rest is the text.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/natives/StyleSheetText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

namespace {

bool hasAny(std::string_view text, std::string_view bytes) { return text.find_first_of(bytes) != std::string_view::npos; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const int32_t version = data[0] & 1 ? 8 : 7;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (const auto rules = legacy::css::parseStyleRules(text, version)) {
        std::set<std::string> selectors;
        for (const auto& rule : *rules) {
            fuzz::fuzzCheck(selectors.insert(rule.selector).second);
            fuzz::fuzzCheck(!hasAny(rule.selector, std::string_view("\t\n\r ,{", 6)));
            std::set<std::string> names;
            for (const auto& [name, value] : rule.declarations) {
                fuzz::fuzzCheck(names.insert(name).second);
                fuzz::fuzzCheck(!hasAny(name, "\t\n\r :"));
                fuzz::fuzzCheck(!hasAny(value, "\n\r};"));
            }
        }
    }

    const std::string families = legacy::css::mapFontFamilies(text);
    if (!hasAny(text, "\"\t\n\r ") && !text.empty()) {
        // Each comma ends a name (a trailing one starts none).
        const size_t commas = size_t(std::count(text.begin(), text.end(), ','));
        const size_t names = commas + (text.back() == ',' ? 0 : 1);
        fuzz::fuzzCheck(size_t(std::count(families.begin(), families.end(), ',')) + 1 == names);
    }

    if (const auto color = legacy::css::parseHexColor(text)) {
        fuzz::fuzzCheck(*color <= 0xffffff);
        char written[8];
        std::snprintf(written, sizeof written, "#%06x", unsigned(*color));
        fuzz::fuzzCheck(text.size() == 7);
        for (size_t i = 0; i < 7; ++i)
            fuzz::fuzzCheck(lower(text[i]) == written[i]);
    }
    return 0;
}
