#include "player/core/url/UrlSchemes.h"

#include "player/core/url/UrlText.h"

#include <string>

namespace coreplayer {

size_t urlPrefixLength(std::string_view text, bool* blob)
{
    static constexpr std::string_view kWrappers[] = { "pcast:", "feed:", "jar:", "mhtml:" };
    size_t skipped = 0;
    if (blob)
        *blob = false;
    for (bool found = true; found;) {
        found = false;
        for (std::string_view wrapper : kWrappers) {
            if (startsWithNoCase(text.substr(skipped), wrapper)) {
                skipped += wrapper.size();
                found = true;
            }
        }
        if (!found && startsWithNoCase(text.substr(skipped), "blob:")) {
            skipped += 5;
            found = true;
            if (blob)
                *blob = true;
        }
    }
    return skipped;
}

std::string urlScheme(std::string_view text)
{
    if (text.empty() || !isAsciiAlpha(text[0]))
        return {};
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') {
            std::string scheme;
            for (char s : text.substr(0, i))
                scheme.push_back(asciiLower(s));
            return scheme;
        }
        if (!isAsciiAlnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

bool isNetworkSchemeURL(std::string_view url)
{
    for (std::string_view scheme : { "http://", "https://", "ftp://", "rtmp://" }) {
        if (startsWithNoCase(url, scheme))
            return true;
    }
    return false;
}

bool isScriptURL(std::string_view url)
{
    url.remove_prefix(urlPrefixLength(url));
    size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    // Dropping all other characters makes "java script:" read as "javascript", so blanks or signs
    // between the letters do not change the answer.
    std::string reduced;
    for (char c : url.substr(0, colon)) {
        if (isAsciiAlnum(c))
            reduced.push_back(c);
    }
    if (reduced.size() >= 6 && endsWithNoCase(reduced, "script"))
        return true;
    return startsWithNoCase(reduced, "data") || startsWithNoCase(reduced, "didareruv");
}

bool isSameWindowTarget(std::string_view target)
{
    return target.empty() || equalsNoCase(target, "_self") || equalsNoCase(target, "_parent")
        || equalsNoCase(target, "_top");
}

bool parseSocketURL(std::string_view url, std::string_view& host, int& port)
{
    // Both schemes are 12 characters long.
    if (!startsWithNoCase(url, "xmlsocket://") && !startsWithNoCase(url, "tlssocket://"))
        return false;
    std::string_view rest = url.substr(12);
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    // The last ':' marks the port, so "[::1]:843" splits into "[::1]" and 843; a ':' at position 0
    // would leave no host.
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    // Five digits at most keep 'value' far from overflow; the range is checked after the loop.
    std::string_view digits = rest.substr(colon + 1);
    if (digits.empty() || digits.size() > 5)
        return false;
    int value = 0;
    for (char c : digits) {
        if (!isAsciiDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    // 'host' is a view into the caller's URL text, and both results are written only on success.
    host = rest.substr(0, colon);
    port = value;
    return true;
}

} // namespace coreplayer
