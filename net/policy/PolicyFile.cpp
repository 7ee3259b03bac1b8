/*
 * Reads one cross-domain policy file and answers questions from it. parse() walks the XML, hands
 * each allow element to makeEntry() and site-control to applySiteControl(); grants() then searches
 * the two entry lists, and covers() tells whether a URL lies under the file's scope. The effective
 * meta-policy sits in the shared SecurityDomain: applySiteControl(), applyMetaPolicyHeader() and
 * evaluateMetaPolicy() each read it and may set it together with its source, which helps decide
 * whether a later value may replace it.
 */
#include "net/policy/PolicyFile.h"

#include "legacy/formats/XMLTokenizer.h"
#include "net/address/HostText.h"
#include "net/address/IPAddress.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlComparison.h"
#include "player/core/url/UrlConversions.h"
#include "player/core/url/UrlRelative.h"
#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlText.h"
#include "net/policy/PolicySocketStream.h"

#include <algorithm>

namespace coreplayer {

namespace {

constexpr const char* kRoot = "cross-domain-policy";

bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool onlySpaces(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isSpace);
}

// A text token made of a byte-order mark and white space.
bool isByteOrderMark(std::string_view text)
{
    for (std::string_view mark : { std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
             std::string_view("\xFE\xFF") }) {
        if (text.substr(0, mark.size()) == mark)
            return onlySpaces(text.substr(mark.size()));
    }
    return false;
}


bool isHeaderNameCharacter(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= '!' && u <= ')') || u == '+' || (u >= '-' && u <= '9') || (u >= ';' && u <= '~');
}

// A comma-separated list of header names, each optionally ending in one
// '*'; "*" alone is one pattern. False for a malformed list.
bool parseHeaderList(std::string_view text, std::vector<std::string>& out)
{
    if (text == "*") {
        out.push_back("*");
        return true;
    }
    while (true) {
        size_t comma = text.find(',');
        std::string_view name = text.substr(0, comma);
        // An empty name spoils the whole list, so "A,,B" and "A," both fail.
        if (name.empty())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            // A '*' may only end a name that has something before it: "X-*" passes, "*-X" fails,
            // and so does the "*" in "A,*".
            if (name[i] == '*' && i + 1 == name.size() && i > 0)
                continue;
            if (!isHeaderNameCharacter(name[i]))
                return false;
        }
        out.emplace_back(name);
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int64_t readNumber(std::string_view text, size_t& at)
{
    int64_t value = 0;
    while (at < text.size() && isDigit(text[at])) {
        // Held at 2^30, so a long run of digits cannot overflow; the result is still far above
        // 65535 and the caller's range check refuses it.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), 1 << 30);
        ++at;
    }
    return value;
}

bool headerMatches(std::string_view pattern, std::string_view name)
{
    if (pattern == "*")
        return true;
    if (!pattern.empty() && pattern.back() == '*')
        return startsWithNoCase(name, pattern.substr(0, pattern.size() - 1));
    return equalsNoCase(pattern, name);
}

} // namespace

bool isValidPolicyHostName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.front() == '[' || name.back() == ']')
        return false;
    if (name.find("..") != std::string_view::npos || name.find(':') != std::string_view::npos)
        return false;
    // One letter or hyphen is required, so a plain dotted number is no host name here and goes to
    // the IP parsing in makeEntry().
    return std::any_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

const char* metaPolicyName(MetaPolicy value)
{
    switch (value) {
    case MetaPolicy::All: return "all";
    case MetaPolicy::ByContentType: return "by-content-type";
    case MetaPolicy::ByFtpFilename: return "by-ftp-filename";
    case MetaPolicy::MasterOnly: return "master-only";
    case MetaPolicy::NoneAtAll: return "none";
    default: return "";
    }
}

PolicyFile::PolicyFile(PolicyFileHost& owner, SecurityDomain* hostRealm, std::string url, bool socket)
    : KKgc::GCRoot(owner.collector(), this, sizeof(PolicyFile))
    , manager(owner)
    , realm(hostRealm)
    , policyUrl(std::move(url))
    , isSocket(socket)
{
    finalUrl = policyUrl;
}

PolicyFile::~PolicyFile()
{
    // A running fetch ends with the file, silently.
    if (PolicySocketStream* running = connection) {
        running->detach();
        running->close();
        if (!running->cancelled())
            running->cancelAndRelease();
    }
    if (realm && realm->masterFile == this)
        realm->masterFile = nullptr;
}

// Gives 4 for a socket file, 1 for http, 2 for https, 3 for ftp and 0 for anything else. The final
// URL comes before the asked one, so a file that was redirected from http to https counts as
// https.
int PolicyFile::schemeKind() const
{
    if (isSocket)
        return 4;
    std::string_view url = finalUrl.empty() ? policyUrl : finalUrl;
    if (startsWithNoCase(url, "http:"))
        return 1;
    if (startsWithNoCase(url, "https:"))
        return 2;
    if (startsWithNoCase(url, "ftp:"))
        return 3;
    return 0;
}

void PolicyFile::setSocketAddress(const qnet::SocketAddress& given)
{
    socketAddress = given;
    addressValid = given.isValid();
    qnet::IPAddress ip;
    address = addressValid && ip.fromSocketAddress(given) ? ip.toString() : std::string();
}

bool PolicyFile::addressIsLocal() const
{
    qnet::IPAddress ip;
    if (!addressValid || !ip.parse(address, false))
        return false;
    return ip.isLoopback() || ip.isLinkLocal();
}

// Builds one entry from an element's attributes and stores it as the last step, so an element
// dropped on the way leaves nothing in the lists. The list argument holds header names for a
// header entry and port ranges for an access entry of a socket file; for other access entries it
// is not looked at.
void PolicyFile::makeEntry(const std::string& element, const std::string* domain, const std::string* secure,
    const std::string* list, bool headerEntry)
{
    auto drop = [&] { manager.log(2, 86, { element, domain ? *domain : std::string(), finalUrl }); };
    if (!domain)
        return drop();
    PolicyEntry entry;
    int kind = schemeKind();
    // The secure attribute has meaning in socket and https files only; elsewhere it is logged and
    // ignored. So secure="true" in an http file still gives allowsInsecure true, while an https
    // file without the attribute gives false.
    bool secureApplies = secure != nullptr;
    if (secure) {
        if (isSocket) {
            if (!addressIsLocal())
                manager.log(2, 92, { finalUrl, host });
        } else if (kind != 2) {
            manager.log(2, 91, { finalUrl });
            secureApplies = false;
        }
    }
    if (secureApplies && equalsNoCase(*secure, "true"))
        entry.allowsInsecure = false;
    else if (secureApplies && equalsNoCase(*secure, "false"))
        entry.allowsInsecure = true;
    else if (!secureApplies || equalsNoCase(*secure, "default"))
        entry.allowsInsecure = kind != 2;
    else
        return drop();
    if (headerEntry) {
        // A socket file's entries all need ports: no header entry there.
        if (isSocket || !list || !parseHeaderList(*list, entry.headers))
            return drop();
    } else if (isSocket) {
        if (!list)
            return drop();
        std::string_view text = *list;
        bool discarded = false;
        while (!text.empty() && !discarded) {
            size_t comma = text.find(',');
            std::string_view range = text.substr(0, comma);
            // The comma goes with its range, so one trailing comma is accepted: "80," is the
            // single range 80. An empty range elsewhere discards the element.
            text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
            if (range == "*") {
                entry.ports.push_back({ true, 0, 0 });
                continue;
            }
            if (range.empty() || !isDigit(range[0])) {
                discarded = true;
                break;
            }
            size_t at = 0;
            int64_t low = readNumber(range, at), high = low;
            if (at < range.size() && range[at] == '-') {
                ++at;
                if (at >= range.size() || !isDigit(range[at])) {
                    discarded = true;
                    break;
                }
                high = readNumber(range, at);
            }
            // A high privileged port range of a file served above 1023
            // starts at 1024.
            if (port >= 1024 && low >= 1 && low <= 1023 && high >= 1024)
                low = 1024;
            // For a file served on port 2000, "500-3000" has become 1024-3000 and passes, while
            // "500-600" is refused. A refused range is only skipped; malformed text discards the
            // element.
            if (low < 1 || low > 65535 || high < low || high < 1 || high > 65535
                || (port >= 1024 && (low < 1024 || high < 1024))) {
                manager.log(2, 85, { std::string(range), finalUrl });
                continue;
            }
            entry.ports.push_back({ false, int32_t(low), int32_t(high) });
        }
        if (discarded || entry.ports.empty())
            return drop();
    }
    if (*domain == "*" || isValidPolicyHostName(*domain)
        || (domain->size() > 2 && domain->compare(0, 2, "*.") == 0 && isValidPolicyHostName(domain->substr(2)))) {
        entry.domain = *domain;
    } else {
        qnet::IPAddress ip;
        if (!ip.parse(*domain, true) && !ip.parse(*domain, false))
            return drop();
        // Stored in IPAddress's own spelling, because grants() compares domains as text.
        entry.domain = ip.toString();
    }
    (headerEntry ? headerEntries : accessEntries).push_back(std::move(entry));
}

// Takes the document token by token. rootOpen and rootClosed tell where the walk is, and openEntry
// names the allow element still waiting for its closing tag. A breach of the structure ends in
// invalid(), which empties both lists so that a half-read document grants nothing; an allow
// element with bad attributes only loses its own entry.
bool PolicyFile::parse(std::string_view document)
{
    legacy::XMLTokenizer tokenizer;
    tokenizer.setInput(std::string(document), 6, false, true);
    legacy::XMLToken token;
    bool first = true, seenRoot = false, rootOpen = false, rootClosed = false, siteControlSeen = false;
    std::string openEntry;
    auto invalid = [&] {
        accessEntries.clear();
        headerEntries.clear();
        return false;
    };
    // Reads through the end of an unrecognised element, skipping what it holds.
    auto skipElement = [&](std::string name) {
        // A stack of names, since each closing tag must match the innermost open element; running
        // out of tokens before it is empty is a failure.
        std::vector<std::string> open { std::move(name) };
        while (!open.empty()) {
            if (tokenizer.next(token) != legacy::XMLTokenizer::Result::Token)
                return false;
            if (token.kind == legacy::XMLToken::kDeclaration || token.kind == legacy::XMLToken::kDoctype)
                return false;
            if (token.kind != legacy::XMLToken::kElement)
                continue;
            if (!token.text.empty() && token.text[0] == '/') {
                if (token.text.compare(1, std::string::npos, open.back()) != 0)
                    return false;
                open.pop_back();
            } else if (!token.emptyElement) {
                open.push_back(token.text);
            }
        }
        return true;
    };
    while (true) {
        const legacy::XMLTokenizer::Result result = tokenizer.next(token);
        if (result == legacy::XMLTokenizer::Result::End)
            break;
        if (result != legacy::XMLTokenizer::Result::Token)
            return invalid();
        bool wasFirst = first;
        first = false;
        switch (token.kind) {
        case legacy::XMLToken::kDeclaration:
        case legacy::XMLToken::kDoctype:
            if (seenRoot)
                return invalid();
            continue;
        case legacy::XMLToken::kText:
            if (wasFirst && isByteOrderMark(token.text))
                continue;
            // White space after the last tag is no content.
            if (onlySpaces(token.text))
                continue;
            return invalid();
        case legacy::XMLToken::kElement:
            break;
        default:
            return invalid();
        }
        // Refers into token, which the next read overwrites; skipElement() therefore takes its
        // name by value.
        const std::string& name = token.text;
        if (!name.empty() && name[0] == '/') {
            std::string_view closing = std::string_view(name).substr(1);
            if (!openEntry.empty() && closing == openEntry) {
                openEntry.clear();
                continue;
            }
            if (openEntry.empty() && rootOpen && closing == kRoot) {
                rootOpen = false;
                rootClosed = true;
                continue;
            }
            return invalid();
        }
        if (rootClosed)
            return invalid();
        if (!rootOpen) {
            if (name != kRoot)
                return invalid();
            seenRoot = true;
            // An empty root element is a whole, valid policy that grants nothing.
            if (token.emptyElement)
                rootClosed = true;
            else
                rootOpen = true;
            continue;
        }
        if (name == kRoot)
            return invalid();
        if (name == "site-control") {
            // Allowed once, as an empty element directly under the root.
            if (!openEntry.empty() || !token.emptyElement || siteControlSeen)
                return invalid();
            siteControlSeen = true;
            applySiteControl(token.attribute("permitted-cross-domain-policies"));
            continue;
        }
        if (name == "allow-access-from" || name == "allow-http-request-headers-from") {
            if (!openEntry.empty())
                return invalid();
            bool headerEntry = name == "allow-http-request-headers-from";
            makeEntry(name, token.attribute("domain"), token.attribute("secure"),
                token.attribute(headerEntry ? "headers" : "to-ports"), headerEntry);
            if (!token.emptyElement)
                openEntry = name;
            continue;
        }
        // A plain socket answer that asks for TLS is handed to the manager and counts as invalid
        // itself; over tlssocket the element is skipped like an unknown one.
        if (name == "tls-required" && isSocket && !startsWithNoCase(finalUrl, "tlssocket://")) {
            manager.addTlsSocketFile(*this);
            return invalid();
        }
        if (!token.emptyElement && !skipElement(name))
            return invalid();
    }
    if (!seenRoot || !rootClosed || !openEntry.empty())
        return invalid();
    return true;
}

// Judges a text that may still be incomplete: when no further token can be read the answer is
// true, as nothing yet speaks against it. A leading byte-order mark and declarations are passed
// over; the first token after them decides.
bool PolicyFile::looksLikePolicy(std::string_view document) const
{
    legacy::XMLTokenizer tokenizer;
    tokenizer.setInput(std::string(document), 6, false, true);
    legacy::XMLToken token;
    for (bool first = true;; first = false) {
        if (tokenizer.next(token) != legacy::XMLTokenizer::Result::Token)
            return true;
        if (first && token.kind == legacy::XMLToken::kText && isByteOrderMark(token.text))
            continue;
        if (token.kind == legacy::XMLToken::kDeclaration || token.kind == legacy::XMLToken::kDoctype)
            continue;
        return token.kind == legacy::XMLToken::kElement && token.text == kRoot;
    }
}

// Looks for one entry that meets every condition by itself: secure requester, port, header names
// and domain. Conditions met by different entries do not add up, so two header names must both be
// covered by the same entry. A requestPort of 0 and a null headerNames mean that the test is not
// made.
bool PolicyFile::grants(int kind, std::string_view requester, bool requesterNotHttps,
    const std::vector<std::string>* headerNames, int32_t requestPort) const
{
    if (requestPort) {
        // Checked again here because a "*" port range holds no numbers: in a file served above
        // 1023 it still does not open the ports below 1024.
        if (!isSocket || (port >= 1024 && requestPort < 1024))
            return false;
    }
    for (const PolicyEntry& entry : kind == 0 ? accessEntries : headerEntries) {
        if (requesterNotHttps && !entry.allowsInsecure)
            continue;
        if (requestPort && std::none_of(entry.ports.begin(), entry.ports.end(), [&](const PortRange& range) {
                return range.any || (range.low <= requestPort && requestPort <= range.high);
            }))
            continue;
        if (headerNames && std::any_of(headerNames->begin(), headerNames->end(), [&](const std::string& name) {
                return std::none_of(entry.headers.begin(), entry.headers.end(),
                    [&](const std::string& pattern) { return headerMatches(pattern, name); });
            }))
            continue;
        if (entry.domain == "*")
            return true;
        if (requester == "*")
            continue;
        if (entry.domain.size() > 2 && entry.domain.compare(0, 2, "*.") == 0) {
            std::string_view suffix = std::string_view(entry.domain).substr(2);
            if (equalsNoCase(requester, suffix))
                return true;
            // The character before the suffix must be a dot, with something ahead of it: for
            // "*.example.com", a.example.com passes and badexample.com does not.
            if (requester.size() > suffix.size() + 1 && endsWithNoCase(requester, suffix)
                && requester[requester.size() - suffix.size() - 1] == '.')
                return true;
            continue;
        }
        if (equalsNoCase(requester, entry.domain))
            return true;
    }
    return false;
}

// Records the file's own meta-policy and offers it to the realm. Only a master file may do so, and
// values that do not fit the scheme or are unknown return before anything is stored. The values
// are compared with case here, unlike in the response header.
void PolicyFile::applySiteControl(const std::string* value)
{
    if (!isMaster) {
        manager.log(2, 72, { finalUrl });
        return;
    }
    if (!value)
        return;
    int kind = schemeKind();
    MetaPolicy meta;
    if (*value == "all") {
        meta = MetaPolicy::All;
    } else if (*value == "by-content-type") {
        if (kind != 1 && kind != 2)
            return manager.log(3, 73, { finalUrl });
        meta = MetaPolicy::ByContentType;
    } else if (*value == "by-ftp-filename") {
        if (kind != 3)
            return manager.log(3, 74, { finalUrl });
        meta = MetaPolicy::ByFtpFilename;
    } else if (*value == "master-only") {
        meta = MetaPolicy::MasterOnly;
    } else if (*value == "none") {
        meta = MetaPolicy::NoneAtAll;
    } else if (*value == "none-this-response") {
        return manager.log(3, 75, { finalUrl });
    } else {
        return manager.log(3, 76, { finalUrl, *value });
    }
    siteControl = meta;
    if (!realm)
        return;
    MetaPolicy& stored = isSocket ? realm->socketMetaPolicy : realm->httpMetaPolicy;
    MetaPolicySource& source = isSocket ? realm->socketMetaPolicySource : realm->httpMetaPolicySource;
    // Written only while the realm has no policy. A value that came from the response header
    // stays, and a different one here is only logged.
    if (source == MetaPolicySource::NotSet) {
        stored = meta;
        source = MetaPolicySource::Master;
    } else if (source == MetaPolicySource::Header && stored != meta) {
        manager.log(3, 77, { *value, finalUrl, metaPolicyName(stored) });
    }
}

// Merges the comma-separated values of a response's meta-policy header, then weighs the result
// against what the realm holds. none-this-response sets only the caller's flag, which is never
// reset here, and leaves the realm alone.
void PolicyFile::applyMetaPolicyHeader(std::string_view header, bool& noneThisResponse)
{
    MetaPolicy value = MetaPolicy::NotSet;
    bool conflict = false, ftp = false, unknown = false;
    std::string_view rest = header;
    while (true) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ','))
            rest.remove_prefix(1);
        if (rest.empty())
            break;
        size_t comma = rest.find(',');
        std::string_view token = rest.substr(0, comma);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma);
        MetaPolicy meta = MetaPolicy::NotSet;
        if (equalsNoCase(token, "none-this-response"))
            noneThisResponse = true;
        else if (equalsNoCase(token, "all"))
            meta = MetaPolicy::All;
        else if (equalsNoCase(token, "by-content-type"))
            meta = MetaPolicy::ByContentType;
        else if (equalsNoCase(token, "master-only"))
            meta = MetaPolicy::MasterOnly;
        else if (equalsNoCase(token, "none"))
            meta = MetaPolicy::NoneAtAll;
        else if (equalsNoCase(token, "by-ftp-filename"))
            ftp = true;
        else
            unknown = true;
        if (meta != MetaPolicy::NotSet) {
            if (value != MetaPolicy::NotSet && value != meta)
                conflict = true;
            // The greater enumerator wins, so the outcome of a mixed header such as "all, none"
            // rests on the order in which MetaPolicy declares its values.
            value = std::max(value, meta);
        }
    }
    std::string text(header);
    if (unknown)
        manager.log(3, 67, { finalUrl, text });
    if (ftp)
        manager.log(3, 68, { finalUrl });
    if (conflict)
        manager.log(3, 69, { finalUrl, text });
    if (value == MetaPolicy::NotSet || !realm)
        return;
    MetaPolicy& stored = realm->httpMetaPolicy;
    MetaPolicySource& source = realm->httpMetaPolicySource;
    if (stored == MetaPolicy::NotSet || stored == value) {
        stored = value;
        source = MetaPolicySource::Header;
        return;
    }
    // Copied first: stored refers into the realm, and the message needs the value from before.
    MetaPolicy previous = stored;
    // A header replaces a value from any other source; against an earlier header it can only raise
    // it.
    if (source != MetaPolicySource::Header || value > stored) {
        stored = value;
        source = MetaPolicySource::Header;
    }
    manager.log(3, 70, { text, finalUrl, metaPolicyName(previous) });
}

// Decides whether the realm's meta-policy admits this file, and marks it Invalid if not. When the
// realm has no policy yet, this file settles one for those that follow: a policy content type
// makes it by-content-type, otherwise it becomes master-only and just the master is admitted. A
// file without a realm is admitted.
bool PolicyFile::evaluateMetaPolicy()
{
    if (!realm)
        return true;
    MetaPolicy& meta = realm->httpMetaPolicy;
    MetaPolicySource& source = realm->httpMetaPolicySource;
    bool policyType = equalsNoCase(contentType, "text/x-cross-domain-policy")
        || equalsNoCase(contentType, "text/cross-domain-policy");
    bool allowed;
    if (source != MetaPolicySource::NotSet) {
        switch (meta) {
        case MetaPolicy::All: allowed = true; break;
        case MetaPolicy::ByContentType: allowed = policyType; break;
        case MetaPolicy::ByFtpFilename: {
            size_t slash = finalUrl.rfind('/');
            allowed = slash != std::string::npos && equalsNoCase(std::string_view(finalUrl).substr(slash), "/crossdomain.xml");
            break;
        }
        case MetaPolicy::MasterOnly: allowed = isMaster; break;
        default: allowed = false; break;
        }
    } else if (policyType) {
        manager.log(2, 81, { realm->url().host(), finalUrl });
        meta = MetaPolicy::ByContentType;
        source = MetaPolicySource::Implicit;
        allowed = true;
    } else {
        manager.log(2, 78, { realm->url().host() });
        meta = MetaPolicy::MasterOnly;
        source = MetaPolicySource::Default;
        allowed = isMaster;
    }
    if (allowed) {
        manager.log(0, 60, { finalUrl });
        return true;
    }
    state = State::Invalid;
    // A master that itself declared none is not reported as refused; a message comes only if it
    // also lists entries, which then have no effect.
    if (!isMaster || meta != MetaPolicy::NoneAtAll)
        manager.log(3, 82, { finalUrl, metaPolicyName(meta) });
    else if (source != MetaPolicySource::Master)
        manager.log(3, 82, { finalUrl, "none" });
    else if (!accessEntries.empty() || !headerEntries.empty())
        manager.log(3, 84, { finalUrl });
    return false;
}

// Brings a URL into the form that covers() compares, and writes out only on success. Escaped dots
// and slashes are decoded first so that the dot-dot segments they spell are resolved too.
bool policyCoverageText(std::string_view url, std::string& out)
{
    std::string decoded = unescapeDotsAndSlashes(url);
    std::string resolved;
    if (decoded.find("://") != std::string::npos) {
        if (!resolveDotDotSegments(decoded, resolved))
            return false;
    } else {
        resolved = decoded;
    }
    UrlResolution parsed;
    parsed.set(resolved, nullptr, false);
    std::string text = stripDefaultPort(parsed);
    if (text.empty())
        text = resolved;
    // Lets a URL that names the directory itself match a scope, which ends in a slash: host/data
    // becomes host/data/.
    text += '/';
    qnet::normalizeURLHostAddress(text);
    out = std::move(text);
    return true;
}

// Compares by prefix. An empty scope is left out because it would be a prefix of every URL, and
// the slash that policyDirectory() leaves at the end keeps host/data/ from covering host/database.
bool PolicyFile::covers(std::string_view url) const
{
    std::string text;
    if (!policyCoverageText(url, text))
        return false;
    return (!scope.empty() && startsWithNoCase(text, scope))
        || (!secureScope.empty() && startsWithNoCase(text, secureScope));
}

void PolicyFile::setScopeFrom(std::string_view url)
{
    scope = policyDirectory(url);
    qnet::normalizeURLHostAddress(scope);
}

std::string policyMasterURL(std::string_view url)
{
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string(url);
    size_t slash = url.find('/', scheme + 3);
    return std::string(url.substr(0, slash)) + "/crossdomain.xml";
}

std::string policyDirectory(std::string_view url)
{
    std::string text = unescapeDotsAndSlashes(url);
    size_t scheme = text.find("://");
    size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    // A slash in the query must not count: host/d/p.xml?q=/z gives host/d/.
    size_t stop = text.find_first_of("?#", hostStart);
    std::string_view before = std::string_view(text).substr(0, stop);
    size_t firstSlash = before.find('/', hostStart);
    // A URL with no path stands for the root directory.
    if (firstSlash == std::string_view::npos)
        return std::string(before) + "/";
    size_t lastSlash = before.rfind('/');
    return std::string(before.substr(0, lastSlash + 1));
}

} // namespace coreplayer
