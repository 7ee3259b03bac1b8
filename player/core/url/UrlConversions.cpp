#include "player/core/url/UrlConversions.h"

#include "base/text/strings/CStringUtils.h"
#include "net/address/IPAddress.h"
#include "platform/files/CTFileManager.h"
#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

constexpr std::string_view kURLPrefixes[] = {
    "app:/", "http://", "https://", "ftp://", "file://", "mk:@MSITStore:", "Ms-its:", "mhtml:", "wmhtml:",
    "vnd.ms.wmhtml:", "etc:", "ms-help:", "hcp:", "msencdata:",
};

// The bytes of the UTF-8 sequence that 'lead' starts (1 for anything else).
size_t sequenceLength(uint8_t lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

void appendEscaped(std::string& out, std::string_view text, bool utf8, bool keepQueryCharacters)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t byte = uint8_t(text[i]);
        if (utf8 && byte >= 0xC0) {
            // The length is capped at the bytes left, so a sequence cut off at the end of the text
            // is not read past it. The loop's own ++i accounts for the last byte.
            size_t n = std::min(sequenceLength(byte), text.size() - i);
            out.append(text.substr(i, n));
            i += n - 1;
        } else if (byte == ':') {
            // ':' separates folders here, so a '/' is an ordinary name character and gets escaped:
            // "HD:a/b" becomes "HD/a%2Fb".
            out.push_back('/');
        } else if (isAsciiAlnum(char(byte)) || byte == '.' || byte >= 0x80
            || (keepQueryCharacters && (byte == '&' || byte == '=' || byte == '?'))) {
            out.push_back(char(byte));
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
}

std::string asciiLowerCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

} // namespace

std::string pathOrURLToURL(std::string_view text, bool utf8, bool keepQueryCharacters)
{
    // Known schemes are tested first, since their ':' would otherwise send them to the escaping
    // below.
    for (std::string_view prefix : kURLPrefixes) {
        if (startsWithNoCase(text, prefix))
            return std::string(text);
    }
    if (text.find(':') == std::string_view::npos && !text.starts_with('\\'))
        return "file://" + std::string(text);
    std::string out = "file:///";
    std::string_view rest = text;
    if (text.starts_with("\\\\")) {
        std::string_view name = text.substr(2);
        name = name.substr(0, std::min(name.find_first_of("/\\"), name.size()));
        rest = text.substr(1);
        qnet::IPAddress address;
        if (name.starts_with('[') && address.parse(name, true) && address.family() == qnet::IPAddress::Family::IPv6) {
            appendEscaped(out, rest.substr(0, 1), utf8, keepQueryCharacters);
            out.append(name);
            rest = rest.substr(1 + name.size());
        }
    }
    appendEscaped(out, rest, utf8, keepQueryCharacters);
    return out;
}

bool URLToNativePath(const platform::CTFileManager& files, std::string_view url, std::string& out, bool lowerCase,
    bool unescape)
{
    out.clear();
    if (url.empty())
        return false;
    std::string text = lowerCase ? asciiLowerCopy(url) : std::string(url);
    if (startsWithNoCase(text, "file://")) {
        size_t slash = text.find('/', 7);
        std::string_view path = slash == std::string::npos ? std::string_view() : std::string_view(text).substr(slash);
        for (size_t i = 0; i < path.size(); ++i) {
            uint8_t byte;
            // A '%' without two characters after it, or without a valid hex pair, is copied
            // literally.
            if (unescape && path[i] == '%' && i + 2 < path.size()
                && base::hexPairToByte(path[i + 1], path[i + 2], &byte) == 2) {
                out.push_back(char(byte));
                i += 2;
            } else {
                out.push_back(path[i]);
            }
        }
    } else if (!files.applicationURLToPath(text, out)) {
        out.clear();
        return false;
    }
    // Lower-cased a second time because decoding can bring capitals back: "%41" becomes 'A' only
    // after the first pass.
    if (lowerCase)
        out = asciiLowerCopy(out);
    // The size test keeps the root "/" from being emptied.
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return !out.empty();
}

std::optional<std::string> trimURLAndEscapeSpaces(const UrlResolution& url)
{
    std::string_view text = url.url();
    if (text.empty())
        return std::nullopt;
    // None is answered only for an empty URL; one made up entirely of white space gives an empty
    // string.
    while (!text.empty() && isURLWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isURLWhiteSpace(text.back()))
        text.remove_suffix(1);
    std::string out;
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out.push_back(c);
    }
    return out;
}

std::string stripDefaultPort(const UrlResolution& url)
{
    const std::string& text = url.url();
    for (auto [scheme, port] : { std::pair<std::string_view, int>("http", 80), { "https", 443 } }) {
        std::string written = std::string(scheme) + "://" + url.host() + ":" + std::to_string(port);
        if (url.port() != port || !startsWithNoCase(text, written))
            continue;
        char after = text.size() > written.size() ? text[written.size()] : '/';
        if (isAsciiDigit(after))
            continue;
        return std::string(scheme) + "://" + url.host() + url.path();
    }
    return text;
}

bool hasNonASCIIBeforeQuery(std::string_view text)
{
    for (char c : text) {
        if (c == '?')
            return false;
        // The cast matters where char is signed: there a byte of 0x80 or above is negative and the
        // plain comparison would never hold.
        if (uint8_t(c) >= 0x80)
            return true;
    }
    return false;
}

} // namespace coreplayer
