#include "player/core/url/UrlSchemes.h"

#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlText.h"

#include <string>

namespace coreplayer {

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
    url.remove_prefix(urlWrapperLength(url));
    size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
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
    if (!startsWithNoCase(url, "xmlsocket://"))
        return false;
    std::string_view rest = url.substr(12);
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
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
    host = rest.substr(0, colon);
    port = value;
    return true;
}

} // namespace coreplayer
