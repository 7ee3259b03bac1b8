#include "player/core/url/UrlResolution.h"

#include "net/address/IPAddress.h"
#include "player/core/url/UrlText.h"

#include <unistd.h>

namespace coreplayer {

namespace {

constexpr std::string_view kWrappers[] = { "pcast:", "feed:", "jar:", "mhtml:", "blob:" };

bool isSchemeChar(char c)
{
    return isAsciiAlnum(c) || c == '+' || c == '-' || c == '.';
}

// The scheme's length (before its ':'), or 0 when the text has none.
size_t schemeLength(std::string_view text)
{
    if (text.empty() || !isAsciiAlpha(text[0]))
        return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':')
            return i;
        if (!isSchemeChar(text[i]))
            return 0;
    }
    return 0;
}

UrlKind kindOfScheme(const std::string& scheme)
{
    struct Entry {
        std::string_view scheme;
        UrlKind kind;
    };
    static constexpr Entry kKinds[] = {
        { "http", UrlKind::Http }, { "https", UrlKind::Http }, { "ftp", UrlKind::Ftp }, { "file", UrlKind::File },
        { "rtmp", UrlKind::Rtmp }, { "rtmpt", UrlKind::Rtmp }, { "rtmps", UrlKind::Rtmp },
        { "rtmfp", UrlKind::Rtmp }, { "app", UrlKind::App }, { "app-storage", UrlKind::AppStorage },
        { "ad", UrlKind::Ad },
    };
    for (const Entry& entry : kKinds) {
        if (scheme == entry.scheme)
            return entry.kind;
    }
    return UrlKind::Other;
}

bool isHierarchical(const UrlResolution& url)
{
    return url.hasAuthority() || (!url.path().empty() && url.path()[0] == '/');
}

std::string mergePaths(const UrlResolution& base, std::string_view reference)
{
    if (base.hasAuthority() && base.path().empty())
        return "/" + std::string(reference);
    size_t slash = base.path().rfind('/');
    if (slash == std::string::npos)
        return std::string(reference);
    return base.path().substr(0, slash + 1) + std::string(reference);
}

} // namespace

size_t urlWrapperLength(std::string_view text)
{
    size_t skipped = 0;
    for (bool found = true; found;) {
        found = false;
        for (std::string_view wrapper : kWrappers) {
            if (startsWithNoCase(text.substr(skipped), wrapper)) {
                skipped += wrapper.size();
                found = true;
            }
        }
    }
    return skipped;
}

std::string removeDotSegments(std::string_view path)
{
    std::string out;
    std::string_view in = path;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            size_t n = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, n));
            in.remove_prefix(n);
        }
    }
    return out;
}

void UrlResolution::parse(std::string_view text)
{
    *this = UrlResolution();
    size_t wrappers = urlWrapperLength(text);
    m_wrappers = std::string(text.substr(0, wrappers));
    std::string_view rest = text.substr(wrappers);
    if (size_t n = schemeLength(rest)) {
        m_schemeText = std::string(rest.substr(0, n));
        for (char c : m_schemeText)
            m_scheme.push_back(asciiLower(c));
        rest.remove_prefix(n + 1);
    }
    if (rest.starts_with("//")) {
        m_hasAuthority = true;
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end == std::string_view::npos ? rest.size() : end);
        rest.remove_prefix(authority.size());
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            m_userInfo = std::string(authority.substr(0, at + 1));
            authority.remove_prefix(at + 1);
        }
        size_t colon = std::string_view::npos;
        if (authority.starts_with('[')) {
            size_t close = authority.find(']');
            size_t hostEnd = close == std::string_view::npos ? authority.size() : close + 1;
            if (hostEnd < authority.size() && authority[hostEnd] == ':')
                colon = hostEnd;
        } else {
            colon = authority.rfind(':');
        }
        m_host = std::string(authority.substr(0, colon == std::string_view::npos ? authority.size() : colon));
        if (colon != std::string_view::npos)
            m_portText = std::string(authority.substr(colon + 1));
    }
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        m_hasFragment = true;
        m_fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        m_hasQuery = true;
        m_query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    m_path = std::string(rest);
    m_kind = m_scheme.empty() ? (m_hasAuthority ? UrlKind::NetworkPath : UrlKind::Other) : kindOfScheme(m_scheme);
    m_port = -1;
    bool digits = !m_portText.empty() && m_portText.size() <= 5;
    for (char c : m_portText)
        digits = digits && isAsciiDigit(c);
    if (digits)
        m_port = std::stoi(m_portText);
    else if (m_portText.empty() && m_scheme == "http")
        m_port = 80;
    else if (m_portText.empty() && m_scheme == "https")
        m_port = 443;
    m_url = std::string(text);
}

void UrlResolution::rebuild()
{
    std::string url = m_wrappers;
    if (!m_schemeText.empty())
        url += m_schemeText + ":";
    if (m_hasAuthority)
        url += "//" + m_userInfo + m_host + (m_portText.empty() ? "" : ":" + m_portText);
    url += m_path;
    if (m_hasQuery)
        url += "?" + m_query;
    if (m_hasFragment)
        url += "#" + m_fragment;
    m_url = url;
}

void UrlResolution::set(std::string_view text, const UrlResolution* base)
{
    parse(text);
    if (!m_scheme.empty() || !base || !m_wrappers.empty())
        return;
    if (base->m_scheme.empty() && !base->m_hasAuthority)
        return;
    if (!isHierarchical(*base))
        return;
    // A relative reference: the rules of hierarchical URLs.
    UrlResolution reference = *this;
    *this = *base;
    m_hasFragment = reference.m_hasFragment;
    m_fragment = reference.m_fragment;
    if (reference.m_hasAuthority) {
        m_hasAuthority = true;
        m_userInfo = reference.m_userInfo;
        m_host = reference.m_host;
        m_portText = reference.m_portText;
        m_path = removeDotSegments(reference.m_path);
        m_hasQuery = reference.m_hasQuery;
        m_query = reference.m_query;
    } else if (reference.m_path.empty()) {
        if (reference.m_hasQuery) {
            m_hasQuery = true;
            m_query = reference.m_query;
        }
    } else {
        m_path = removeDotSegments(reference.m_path[0] == '/' ? reference.m_path : mergePaths(*base, reference.m_path));
        m_hasQuery = reference.m_hasQuery;
        m_query = reference.m_query;
    }
    rebuild();
    parse(std::string(m_url));
}

void UrlResolution::setPathOrURL(std::string_view pathOrURL, bool isPath)
{
    if (!isPath) {
        set(pathOrURL);
        return;
    }
    std::string path(pathOrURL);
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    set("file://" + removeDotSegments(path));
}

bool UrlResolution::isUsable() const
{
    if (m_kind != UrlKind::File)
        return !m_host.empty();
    std::string_view text = std::string_view(m_url).substr(m_wrappers.size());
    if (startsWithNoCase(text, "file://"))
        return true;
    if (text.size() >= 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|'))
        return true;
    return text.starts_with("\\\\");
}

void UrlResolution::canonicalizeHost()
{
    qnet::IPAddress address;
    if (!address.parse(m_host, true))
        return;
    m_host = address.toString();
    rebuild();
}

} // namespace coreplayer
