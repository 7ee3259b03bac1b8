/*
 * Turns the headers a script sets on a request into one block of text, and separately tells
 * whether a set of headers stays within a short list of simple ones. The builder checks each pair,
 * merges repeated names, then puts the content type in front of the remaining header lines. In
 * strict mode the first unacceptable name or value stops the build and is returned in 'refused';
 * otherwise it is dropped and the build goes on. The simple-header test reads the pairs as given
 * and applies none of the builder's checks.
 */
#include "net/script/headers/CustomRequestHeaders.h"

#include "player/core/url/UrlText.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace coreplayer {

namespace {

// Matched without regard to case after '_' has become '-', so "user_agent" is caught by
// "User-Agent". Entries must be spelled with dashes, as one with an underscore would never match.
constexpr std::string_view kReservedNames[] = {
    "Accept-Ranges", "Age", "Allow", "Allowed", "Connection", "Content-Length", "Content-Location",
    "Content-Range", "ETag", "Host", "Last-Modified", "Location", "Max-Forwards", "Proxy-Authenticate",
    "Proxy-Authorization", "Public", "Range", "Retry-After", "Server", "TE", "Trailer", "Transfer-Encoding",
    "Upgrade", "URI", "Vary", "Via", "Warning", "WWW-Authenticate", "Referer", "GET", "POST", "PUT", "DELETE",
    "OPTIONS", "TRACE", "x-zolvo-version", "Accept-Charset", "Accept-Encoding", "Date", "Expect", "Keep-Alive",
    "User-Agent", "CONNECT", "Cookie", "HEAD", "Request-Range", "Proxy-Connection", "Origin", "If-Modified-Since",
};

constexpr std::string_view kSimpleNames[] = {"Accept", "Accept-Language", "Content-Language", "Content-Type"};
constexpr std::string_view kSimpleContentTypes[] = {"application/x-www-form-urlencoded", "multipart/form-data", "text/plain"};

// Values pass 0x20 as 'low' and may hold spaces; names pass 0x21 and may not. Carriage return and
// line feed fail both, so neither can break a header line in two. The cast makes bytes from 0x80
// up compare as large numbers, not negative ones.
bool printable(std::string_view text, unsigned char low)
{
    return std::all_of(text.begin(), text.end(), [low](char c) { return uint8_t(c) >= low && uint8_t(c) <= 0x7E; });
}

// A colon is refused because it would end the name early in the "name: value" line.
bool validName(const std::string& dashed) { return printable(dashed, 0x21) && dashed.find(':') == std::string::npos; }

bool reserved(const std::string& dashed)
{
    if (startsWithNoCase(dashed, "Sec-"))
        return true;
    return std::any_of(std::begin(kReservedNames), std::end(kReservedNames), [&](std::string_view r) { return equalsNoCase(dashed, r); });
}

// The media type before any parameters, trimmed.
std::string_view mediaType(std::string_view value)
{
    // Without a semicolon, find gives npos and the whole value is kept. " text/plain ;
    // charset=utf-8" is cut to " text/plain " here and trimmed to "text/plain" below.
    value = value.substr(0, value.find(';'));
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    return value;
}

bool simpleContentType(std::string_view value)
{
    const std::string_view type = mediaType(value);
    return std::any_of(std::begin(kSimpleContentTypes), std::end(kSimpleContentTypes), [&](std::string_view s) { return equalsNoCase(type, s); });
}

}

CustomHeaderText buildCustomRequestHeaders(const std::string* contentType,
    const std::vector<std::pair<std::string, std::string>>& pairs, bool strict,
    const std::function<bool(const std::string& name)>& filter)
{
    CustomHeaderText out;
    // Front first: a new name goes to the front.
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& [name, value] : pairs) {
        // A pair with an empty half is skipped even in strict mode and is not reported as refused.
        if (name.empty() || value.empty())
            continue;
        if (!printable(value, 0x20)) {
            if (strict) {
                out.refused = value;
                return out;
            }
            continue;
        }
        std::string dashed = name;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        // A filter replaces the reserved list entirely and answers true for a name to be refused.
        // The character check applies either way.
        const bool accepted = validName(dashed) && (filter ? !filter(dashed) : !reserved(dashed));
        if (!accepted) {
            if (strict) {
                out.refused = name;
                return out;
            }
            continue;
        }
        // Tested with '-' in place of '_', sent as given.
        const std::string& given = name;
        // Names are compared as given, so "X_A" and "X-A" remain two headers while "x-a" and "X-A"
        // are one. A repeat takes the later value but keeps the first spelling and place.
        auto same = std::find_if(list.begin(), list.end(), [&](const auto& node) { return equalsNoCase(node.first, given); });
        if (same != list.end())
            same->second = value;
        else
            list.insert(list.begin(), {name, value});
    }
    std::string type = kDefaultRequestContentType;
    if (contentType && !contentType->empty()) {
        // Outside strict mode an unprintable content type is ignored, and the default stays.
        if (printable(*contentType, 0x20)) {
            type = *contentType;
            out.contentTypeGiven = true;
        } else if (strict) {
            out.refused = *contentType;
            return out;
        }
    }
    std::string lines;
    for (const auto& [name, value] : list) {
        // A Content-Type pair overrides the argument. It is left out of the lines because the type
        // already opens the text, without a name.
        if (equalsNoCase(name, "Content-Type")) {
            type = value;
            out.contentTypeGiven = true;
            continue;
        }
        // The line break leads each header, so the text ends without one. Pairs A=1 then B=2 give
        // the type, then "B: 2", then "A: 1".
        lines += "\r\n" + name + ": " + value;
    }
    out.text = type + lines;
    return out;
}

bool hasOnlySimpleHeaders(const std::string* contentType, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (contentType && !contentType->empty() && !simpleContentType(*contentType))
        return false;
    for (const auto& pair : pairs) {
        const std::string& name = pair.first;
        const std::string& value = pair.second;
        if (!std::any_of(std::begin(kSimpleNames), std::end(kSimpleNames), [&](std::string_view s) { return equalsNoCase(name, s); }))
            return false;
        // An allowed name is not enough here: Content-Type with "application/json" makes the whole
        // set not simple.
        if (equalsNoCase(name, "Content-Type") && !simpleContentType(value))
            return false;
    }
    return true;
}

} // namespace coreplayer
