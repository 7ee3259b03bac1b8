/*
 * Normalises URL texts for comparison and detects climbing ".." segments. The walks share small
 * matchers that return how many characters a separator or a dot occupies, 0 meaning no match, so
 * the callers can skip plain and escaped spellings alike.
 */
#include "player/core/url/UrlComparison.h"

#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

// The length of a separator at the start of 'text' ('/', '\', "%2f", "%5c"),
// or 0; 'decoded' receives the character it stands for.
size_t separatorLength(std::string_view text, char* decoded = nullptr)
{
    if (text.empty())
        return 0;
    if (text[0] == '/' || text[0] == '\\') {
        if (decoded)
            *decoded = text[0];
        return 1;
    }
    if (startsWithNoCase(text, "%2f") || startsWithNoCase(text, "%5c")) {
        if (decoded)
            *decoded = asciiLower(text[2]) == 'f' ? '/' : '\\';
        return 3;
    }
    return 0;
}

size_t dotLength(std::string_view text)
{
    if (text.starts_with('.'))
        return 1;
    if (startsWithNoCase(text, "%2e"))
        return 3;
    if (startsWithNoCase(text, "%u002e") || startsWithNoCase(text, "%c0%ae"))
        return 6;
    return 0;
}

} // namespace

// One pass over the input, so decoded output is not decoded again: "%252e" comes out unchanged.
std::string unescapeDotsAndSlashes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (startsWithNoCase(text.substr(i), "%2e")) {
            out.push_back('.');
            i += 2;
        } else if (startsWithNoCase(text.substr(i), "%2f")) {
            out.push_back('/');
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool hasParentTraversal(std::string_view text, bool urlMode)
{
    // 'depth' counts the named segments currently open. As a path, "a/b/../c" runs 1, 2, 1, 2 and
    // answers false, while "a/../b" meets ".." at depth 1 and answers true.
    int depth = 0;
    while (true) {
        // One segment: its dots, and whether anything else is in it.
        int dots = 0;
        bool other = false;
        while (!text.empty() && !separatorLength(text)) {
            if (urlMode && text[0] == '?')
                return false;
            if (size_t n = dotLength(text)) {
                ++dots;
                text.remove_prefix(n);
            } else {
                other = true;
                text.remove_prefix(1);
            }
        }
        // Dots count in any mix of spellings, so ".%2e" is a "..". Empty segments and a single "."
        // leave the depth alone; three or more dots count as a name.
        if (!other && dots == 2) {
            if (urlMode || depth < 2)
                return true;
            --depth;
        } else if (other || dots > 2) {
            ++depth;
        }
        if (text.empty())
            return false;
        text.remove_prefix(separatorLength(text));
    }
}

bool canonicalizeURLForComparison(const char* url, std::string& out)
{
    if (!url)
        return false;
    std::string text(url);
    text.resize(std::min(text.find_first_of("?#"), text.size()));
    size_t prefix = 0;
    bool drivePath = text.size() >= 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|');
    if (drivePath) {
        prefix = 0;
    } else if (text.starts_with("\\\\")) {
        prefix = 2;
    } else {
        // Done before the scheme search, so a scheme written with backslashes is found too. An
        // escaped "%5c" is untouched here and is decoded to '\' further down.
        for (char& c : text) {
            if (c == '\\')
                c = '/';
        }
        for (std::string_view scheme : { "file:////", "file:///", "file://" }) {
            if (startsWithNoCase(text, scheme)) {
                prefix = scheme.size();
                break;
            }
        }
        if (!prefix) {
            size_t marker = text.find("://");
            prefix = marker == std::string::npos ? 0 : marker + 3;
        }
    }
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < prefix; ++i)
        out.push_back(asciiLower(text[i]));
    std::string_view rest = std::string_view(text).substr(prefix);
    while (!rest.empty()) {
        char decoded;
        if (size_t n = separatorLength(rest, &decoded)) {
            out.push_back(decoded);
            rest.remove_prefix(n);
            while (size_t more = separatorLength(rest))
                rest.remove_prefix(more);
        } else {
            out.push_back(rest[0]);
            rest.remove_prefix(1);
        }
    }
    return true;
}

} // namespace coreplayer
