/*
 * Turns URL text into a record of kind, host, path and ports, and answers questions about host,
 * port, root and origin from it. set and setPathOrURL empty the record, store the final text in
 * m_url and call parse, which skips wrappers, picks the kind from the scheme and hands the rest to
 * the reader for that form. Outside web URLs, a path that opens with two separators may then turn
 * the record into a network share. The conversions change the stored strings in place and do not
 * parse again.
 */
#include "player/core/url/UrlResolution.h"

#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/charsets/TextEncoding.h"
#include "base/vmpi/VMPIAlloc.h"
#include "net/address/IPAddress.h"
#include "net/bytesregex/BufferRegex.h"
#include "player/core/url/UrlConversions.h"
#include "player/core/url/UrlRelative.h"
#include "player/core/url/UrlSchemes.h"
#include "player/core/url/UrlText.h"

#include <climits>

namespace coreplayer {

namespace {

// One or two '/' skipped.
std::string_view skipSlashes(std::string_view text)
{
    for (int i = 0; i < 2 && text.starts_with('/'); ++i)
        text.remove_prefix(1);
    return text;
}

// The position of the '@' that ends a user-information part: not the last
// character, and before any '/', '#' and '?'.
size_t userInfoEnd(std::string_view text)
{
    size_t at = text.find('@');
    if (at == std::string_view::npos || at + 1 == text.size())
        return std::string_view::npos;
    size_t stop = text.find_first_of("/#?");
    return stop == std::string_view::npos || at < stop ? at : std::string_view::npos;
}

// The IP address host of an http, https or ftp URL in its canonical form.
std::string withCanonicalAddressHost(std::string_view text)
{
    std::string_view rest = text.substr(urlPrefixLength(text));
    size_t schemeEnd = 0;
    for (std::string_view scheme : { "http://", "https://", "ftp://" }) {
        if (startsWithNoCase(rest, scheme))
            schemeEnd = scheme.size();
    }
    if (!schemeEnd)
        return std::string(text);
    size_t hostStart = size_t(rest.data() - text.data()) + schemeEnd;
    std::string_view authority = text.substr(hostStart);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        hostStart += at + 1;
        authority.remove_prefix(at + 1);
    }
    size_t hostLength;
    if (authority.starts_with('[')) {
        size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::string(text);
        hostLength = close + 1;
    } else {
        hostLength = std::min(authority.find(':'), authority.size());
    }
    qnet::IPAddress address;
    if (!address.parse(authority.substr(0, hostLength), true))
        return std::string(text);
    std::string out(text.substr(0, hostStart));
    out += address.toString();
    out += text.substr(hostStart + hostLength);
    return out;
}

// A server name that is a private or link-local address: such a path is
// not a network share.
bool isPrivateAddressName(std::string_view name)
{
    qnet::IPAddress address;
    if (!address.parse(name, true))
        return false;
    return address.isPrivate() || address.isLinkLocal();
}

// Answers whether the text changed, not whether the conversion worked: empty text, a null result
// and an identical result all give false. The converted buffer is freed here once it has been
// copied.
bool convertString(std::string& text, bool toUTF8)
{
    if (text.empty())
        return false;
    char* converted = toUTF8 ? base::convertToUTF8Alloc(text.c_str(), base::TextKind::SystemEncoding, false)
                             : base::convertUTF8ToSystemEncoding(text.c_str(), false);
    if (!converted)
        return false;
    bool changed = text != converted;
    text = converted;
    VMPI_free(converted);
    return changed;
}

} // namespace

// Also resets m_kind and m_converted, which parse does not reset; that lets set put a base's kind
// in place between the two calls.
void UrlResolution::clear()
{
    m_url.clear();
    m_host.clear();
    m_authorityHost.clear();
    m_path.clear();
    m_port = m_explicitPort = m_defaultPort = 80;
    m_kind = UrlKind::File;
    m_converted = false;
}

void UrlResolution::setPathOrURL(std::string_view pathOrURL, bool utf8, bool keepQueryCharacters)
{
    // The record is emptied before 'pathOrURL' is read, so the argument must not be a view into
    // this record's strings; set copies its text first and has no such limit.
    clear();
    m_url = pathOrURLToURL(pathOrURL, utf8, keepQueryCharacters);
    parse();
}

void UrlResolution::set(std::string_view text, const UrlResolution* base, bool resolve)
{
    // 'text' may be a view into this record or the base.
    std::string resolved;
    if (base) {
        // Read before clear, because 'base' may be this very record. Without 'resolve' the base
        // lends only its kind: "mailto:x" set with a web base is a web record with the path
        // "mailto:x".
        UrlKind kind = base->m_kind;
        resolved = resolve ? resolveRelativeURL(&base->m_url, text, base->hasRoot()) : std::string(text);
        clear();
        m_kind = kind;
    } else {
        resolved = std::string(text);
        clear();
    }
    m_url = withCanonicalAddressHost(resolved);
    parse();
}

// Expects m_url and a fallback m_kind to be in place. The views used here point into m_url, so the
// readers called from here must not change it.
void UrlResolution::parse()
{
    m_host.clear();
    m_authorityHost.clear();
    m_path.clear();
    m_port = m_explicitPort = m_defaultPort = 80;
    bool blob = false;
    std::string_view text = std::string_view(m_url).substr(urlPrefixLength(m_url, &blob));
    if (startsWithNoCase(text, "file://")) {
        m_kind = UrlKind::File;
        parseFileURL(text.substr(7));
        readNetworkShare();
        return;
    }
    std::string_view trimmed = text;
    while (!trimmed.empty() && isURLWhiteSpace(trimmed[0]))
        trimmed.remove_prefix(1);
    // On a match the scheme is cut from 'trimmed', so what is left begins at the slashes. The
    // escaped colon of "blob:http%3a//host" is accepted only when urlPrefixLength saw a "blob:".
    auto scheme = [&](std::string_view prefix, std::string_view blobPrefix = {}) {
        if (startsWithNoCase(trimmed, prefix)) {
            trimmed.remove_prefix(prefix.size());
            return true;
        }
        if (blob && !blobPrefix.empty() && startsWithNoCase(trimmed, blobPrefix)) {
            trimmed.remove_prefix(blobPrefix.size());
            return true;
        }
        return false;
    };
    std::string_view rest;
    if (scheme("http:", "http%3a")) {
        m_kind = UrlKind::Web;
        rest = skipSlashes(trimmed);
    } else if (scheme("https:", "https%3a")) {
        m_kind = UrlKind::Web;
        m_port = m_explicitPort = m_defaultPort = 443;
        rest = skipSlashes(trimmed);
    } else if (scheme("rtmp:") || scheme("rtmpt:") || scheme("rtmps:") || scheme("rtmfp:")) {
        m_kind = UrlKind::RealTime;
        // These schemes get no default port: getPort answers -1 unless a ':' follows the host.
        m_port = m_explicitPort = m_defaultPort = -1;
        rest = skipSlashes(trimmed);
    } else if (startsWithNoCase(text, "app:/")) {
        m_kind = UrlKind::Application;
        parseApplicationURL(text.substr(5));
        readNetworkShare();
        return;
    } else if (startsWithNoCase(text, "app-storage:/")) {
        m_kind = UrlKind::ApplicationStorage;
        parseApplicationURL(text.substr(13));
        readNetworkShare();
        return;
    } else if (scheme("ad://")) {
        m_kind = UrlKind::Ad;
        m_port = m_defaultPort = -1;
        rest = trimmed;
    } else if (scheme("ftp:")) {
        m_kind = UrlKind::Ftp;
        rest = skipSlashes(trimmed);
    } else {
        // An unknown scheme (or none): the kind stays the base's.
        m_path = std::string(text);
        readNetworkShare();
        return;
    }
    std::string_view afterHost = readHostAndPort(rest, m_host, m_port);
    m_path = std::string(afterHost);
    if (m_kind == UrlKind::Web || m_kind == UrlKind::Ftp) {
        size_t at = userInfoEnd(rest);
        // Stays -1 when no port is written and then replaces the value preset above, which is how
        // getPort knows to use the default.
        int32_t explicitPort = -1;
        if (at != std::string_view::npos)
            readHostAndPort(rest.substr(at + 1), m_authorityHost, explicitPort);
        else
            readHostAndPort(rest, m_authorityHost, explicitPort);
        m_explicitPort = explicitPort;
    }
    readNetworkShare();
}

// 'port' is written only when a ':' follows the host, so otherwise the caller's preset value
// stands; a ':' without digits stores 0. A '[' without its ']' makes the whole text the host.
std::string_view UrlResolution::readHostAndPort(std::string_view text, std::string& host, int32_t& port)
{
    size_t end;
    if (text.starts_with('[')) {
        size_t close = text.find(']');
        if (close == std::string_view::npos) {
            host = std::string(text);
            return {};
        }
        end = close + 1;
    } else {
        end = std::min(text.find_first_of("/:"), text.size());
    }
    host = std::string(text.substr(0, end));
    text.remove_prefix(end);
    if (text.starts_with(':')) {
        text.remove_prefix(1);
        int64_t value = 0;
        while (!text.empty() && isAsciiDigit(text[0])) {
            // Capped at each digit, so a long number cannot overflow: "99999999999" ends as
            // 2147483647, and its remaining digits are still consumed.
            value = std::min<int64_t>(value * 10 + (text[0] - '0'), INT32_MAX);
            text.remove_prefix(1);
        }
        port = int32_t(value);
    }
    return text;
}

void UrlResolution::parseFileURL(std::string_view text)
{
    // A host part ends at the first '/'; a ':' outside a bracketed literal,
    // a '\' or a '|' before it means there is none.
    size_t slash = std::min(text.find('/'), text.size());
    bool hostPart = true;
    bool bracketed = text.starts_with('[');
    bool closed = false;
    for (size_t i = 0; i < slash && hostPart; ++i) {
        char c = text[i];
        if (bracketed && c == ']')
            closed = true;
        else if ((c == ':' && (!bracketed || closed)) || c == '\\' || c == '|')
            hostPart = false;
    }
    if (bracketed && !closed)
        hostPart = false;
    std::string_view path = hostPart ? text.substr(slash) : text;
    if (path.starts_with('/') && !path.starts_with("//"))
        path.remove_prefix(1);
    bool barSeen = false;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '/') {
            m_path.push_back(':');
        } else if (c == '|' && !barSeen) {
            barSeen = true;
            m_path.push_back(':');
        } else if (c == '%') {
            uint8_t byte;
            if (i + 2 >= path.size() || base::hexPairToByte(path[i + 1], path[i + 2], &byte) != 2)
                break;   // a broken escape ends the path
            m_path.push_back(char(byte));
            i += 2;
        } else {
            m_path.push_back(c);
        }
    }
}

void UrlResolution::parseApplicationURL(std::string_view text)
{
    m_port = -1;
    if (!text.starts_with('/')) {
        m_path = std::string(text);
        return;
    }
    std::string_view afterSlashes = text.substr(1);
    size_t end = std::min(afterSlashes.find('/'), afterSlashes.size());
    std::string_view host = afterSlashes.substr(0, end);
    if (!host.empty() && !equalsNoCase(host, "localhost")) {
        // "app://other/x": no host, the path is everything after "app://".
        m_path = std::string(afterSlashes);
        return;
    }
    m_host = std::string(host);
    std::string_view rest = afterSlashes.substr(end);
    if (rest.starts_with('/'))
        rest.remove_prefix(1);
    m_path = std::string(rest);
}

void UrlResolution::readNetworkShare()
{
    // Web paths never become shares. In a file URL a written '/' has become ':' by now, so there
    // only backslashes or decoded escapes can supply the two separators.
    if (m_kind == UrlKind::Web || m_path.size() < 2 || !isPathSeparator(m_path[0]) || !isPathSeparator(m_path[1]))
        return;
    size_t start = 0;
    while (start < m_path.size() && isPathSeparator(m_path[start]))
        ++start;
    size_t end = start;
    while (end < m_path.size() && !isPathSeparator(m_path[end]))
        ++end;
    std::string_view name = std::string_view(m_path).substr(start, end - start);
    if (name.empty())
        return;
    // The name must contain a '.' or be all digits: "//server.corp/x" without a base becomes a
    // share with host "server.corp" and path "/x", while "//server/x" keeps its kind.
    bool digits = true, dot = false;
    for (char c : name) {
        digits = digits && isAsciiDigit(c);
        dot = dot || c == '.';
    }
    if ((!digits && !dot) || isPrivateAddressName(name))
        return;
    m_kind = UrlKind::NetworkShare;
    // 'name' is a view into m_path, so it is copied before m_path is shortened.
    m_host = std::string(name);
    m_path = m_path.substr(end);
}

bool UrlResolution::hasRoot() const
{
    // An application URL's path starts at the application's folder, with
    // or without a host: a reference replaces its last segment.
    if (m_kind == UrlKind::Application || m_kind == UrlKind::ApplicationStorage)
        return true;
    if (m_kind != UrlKind::File)
        return !m_host.empty();
    // Reads m_url and not m_path, because parseFileURL leaves the prefix and the slashes out of
    // the path.
    std::string_view text = m_url;
    if (startsWithNoCase(text, "file://") || text.starts_with("\\\\"))
        return true;
    return text.size() >= 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

const std::string& UrlResolution::getHost() const
{
    return m_kind == UrlKind::Web || m_kind == UrlKind::Ftp ? m_authorityHost : m_host;
}

int32_t UrlResolution::getPort() const
{
    if (m_kind != UrlKind::Web && m_kind != UrlKind::Ftp)
        return m_port;
    return m_explicitPort >= 0 ? m_explicitPort : m_defaultPort;
}

bool UrlResolution::getOrigin(UrlResolution& out) const
{
    if (m_kind != UrlKind::Web)
        return false;
    qnet::BufferRegexMatch match;
    if (qnet::bufferRegexMatch(reinterpret_cast<const uint8_t*>(m_url.data()), int32_t(m_url.size()),
            " ^ [A-Za-z0-9]+ :// [^/?#]+ ", "x", nullptr, &match) <= 0)
        return false;
    // Copied out of m_url first, so 'out' may be this record.
    std::string origin = m_url.substr(size_t(match.vector[0]), size_t(match.vector[1] - match.vector[0]));
    out.set(origin + "/");
    return true;
}

// The flag is set but not cleared here, so once true it stays so until the record is cleared or
// set again.
void UrlResolution::convertToUTF8(bool mark)
{
    for (std::string* text : { &m_url, &m_host, &m_path }) {
        if (convertString(*text, true) && mark)
            m_converted = true;
    }
}

void UrlResolution::convertToSystemEncoding(bool mark)
{
    for (std::string* text : { &m_url, &m_host, &m_path }) {
        if (convertString(*text, false) && mark)
            m_converted = true;
    }
}

} // namespace coreplayer
