#include "player/core/urlvars/URLVariables.h"

#include "player/core/url/UrlText.h"
#include "player/core/urlvars/VariableUnescape.h"

namespace coreplayer {

namespace {

bool switchesCodePageOn(std::string_view text)
{
    constexpr std::string_view kKey = "useCodepage";
    for (size_t at = 0; at + kKey.size() + 1 + 4 <= text.size(); ++at) {
        if (startsWithNoCase(text.substr(at), kKey) && startsWithNoCase(text.substr(at + kKey.size() + 1), "true"))
            return true;
    }
    return false;
}

bool hasHighByte(const std::string& text)
{
    for (char c : text) {
        if (uint8_t(c) >= 0x80)
            return true;
    }
    return false;
}

// Ends at a decoded zero byte, then proper UTF-8.
std::string properText(std::string text, bool fromCodePage)
{
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (!hasHighByte(text))
        return text;
    return fromCodePage ? codePageToUTF8(text) : repairUTF8(text);
}

} // namespace

bool hasClickTag(std::string_view text)
{
    std::string lower;
    lower.reserve(text.size());
    for (char c : text)
        lower.push_back(asciiLower(c));
    size_t at = lower.find("clicktag");
    return at != std::string::npos && (at == 0 || lower[at - 1] == '&' || lower[at - 1] == ';');
}

bool decodeURLVariablePairs(std::string_view text, const URLVariablesOptions& options, URLVariablesSink& sink)
{
    // A text that asks for it switches to the code page.
    bool codePage = options.codePage;
    bool switched = false;
    if ((text.find('%') != std::string_view::npos || !options.scanOnlyWhenEscaped) && switchesCodePageOn(text)) {
        codePage = true;
        switched = true;
    }
    // Name=value pairs split on '&'.
    UnescapeOptions unescape;
    unescape.version = options.version;
    unescape.codePage = codePage;
    unescape.codePageRuns = options.escapesInCodePage;
    auto ends = [&](size_t pos) { return pos >= text.size() || (options.stopAtHash && text[pos] == '#'); };
    size_t pos = 0;
    while (!ends(pos)) {
        std::string name;
        std::string value;
        while (!ends(pos) && text[pos] != '=' && text[pos] != '&')
            pos = unescapeVariableChar(text, pos, name, unescape);
        if (!ends(pos) && text[pos] == '=') {
            ++pos;
            while (!ends(pos) && text[pos] != '&')
                pos = unescapeVariableChar(text, pos, value, unescape);
        }
        if (!ends(pos) && text[pos] == '&')
            ++pos;
        // Unnamed pairs are dropped.
        bool fromCodePage = options.version < 6 || codePage;
        name = properText(std::move(name), fromCodePage);
        if (name.empty())
            continue;
        sink.variable(name, properText(std::move(value), fromCodePage));
    }
    return switched;
}

} // namespace coreplayer
