/*
 * Converts between URLVariables text and its name and value pairs, working on strings alone and
 * keeping no state.
 */
#include "net/script/urlvariables/URLVariablesText.h"

namespace coreplayer {

std::string unescapeURLVariable(std::string_view text, CodePageRule rule)
{
    // Plus signs are replaced before the percent escapes are undone, so an escaped plus survives:
    // "a+b%2Bc" becomes "a b+c".
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+')
            c = ' ';
    return unescapeMultiByteText(spaced, rule);
}

URLVariablesPairs decodeURLVariablesText(std::string_view text, CodePageRule rule)
{
    URLVariablesPairs out;
    for (size_t at = 0;;) {
        size_t end = text.find('&', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(at, end - at);
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos) {
            out.malformed = true;
            return out;
        }
        out.pairs.emplace_back(unescapeURLVariable(piece.substr(0, equals), rule),
                               unescapeURLVariable(piece.substr(equals + 1), rule));
        // Only a piece reaching the end of the text finishes here. After "a=1&" one more, empty
        // piece follows, so the result is malformed with one pair kept.
        if (end == text.size())
            return out;
        at = end + 1;
    }
}

std::string encodeURLVariable(std::string_view name, std::string_view value, CodePageRule rule)
{
    return escapeMultiByteText(name, rule) + "=" + escapeMultiByteText(value, rule);
}

} // namespace coreplayer
