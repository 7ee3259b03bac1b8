// URL and navigation security: which URLs content may fetch, open or call,
// the domains of URLs, script access to the host page, privileged contexts
// and the cross-domain permission decision.

#include "player/core/security/PlayerSecurity.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/LogCategories.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/NavigationTables.h"
#include "player/core/security/SandboxPolicy.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityHost.h"
#include "player/core/services/ConsoleMessages.h"
#include "net/address/IPAddress.h"
#include "player/core/url/UrlSchemes.h"
#include "player/core/url/UrlText.h"
#include "player/core/urlvars/VariableUnescape.h"

namespace coreplayer {

namespace {

// The scheme scan stops at the first of these (or the end).
bool endsSchemeScan(char c)
{
    return c == ' ' || c == '#' || c == '/' || c == ';' || c == '=' || c == '?' || c == ':';
}

// A scheme before ':' with a character other than ASCII letters, digits and '-'.
bool hasForbiddenSchemeCharacter(std::string_view url)
{
    size_t i = 0;
    bool odd = false;
    for (; i < url.size() && !endsSchemeScan(url[i]); ++i)
        odd = odd || !(isAsciiAlnum(url[i]) || url[i] == '-');
    return i < url.size() && url[i] == ':' && odd;
}

// The path of a local file ends in ".url" before any '#' or '?'.
bool isInternetShortcut(std::string_view url)
{
    size_t end = url.find_first_of("#?");
    return endsWithNoCase(url.substr(0, end == std::string_view::npos ? url.size() : end), ".url");
}

// The host's domain without its first label when it has at least two dots
// beyond its trailing ones.
std::string nonExactDomain(const std::string& host)
{
    if (host.find('%') != std::string::npos)
        return host;
    size_t dots = 0;
    for (char c : host)
        dots += c == '.';
    size_t trailing = 0;
    for (size_t i = host.size(); i > 0 && host[i - 1] == '.'; --i)
        ++trailing;
    if (dots >= trailing + 2)
        return host.substr(host.find('.') + 1);
    return host;
}

int sandboxRow(SandboxType type)
{
    return type == SandboxType::LocalWithFile ? 0 : type == SandboxType::LocalWithNetwork ? 1 : 2;
}

int sandboxColumn(SandboxType type)
{
    return type == SandboxType::LocalWithFile ? 0 : type == SandboxType::LocalTrusted ? 1 : 2;
}

bool isLocal(SandboxType type)
{
    return type == SandboxType::LocalWithFile || type == SandboxType::LocalWithNetwork
        || type == SandboxType::LocalTrusted;
}

} // namespace

PlayerSecurity::PlayerSecurity(CTGlobals& globals, std::unique_ptr<SecurityHost> host)
    : m_globals(globals)
    , m_host(std::move(host))
    , m_securityContexts(std::make_unique<SecurityContextTable>(globals, *this))
{
}

PlayerSecurity::~PlayerSecurity() = default;

void PlayerSecurity::dropContexts()
{
    m_currentSecurityContext = m_actingSecurityContext = m_rootSecurityContext = nullptr;
    m_securityContexts.reset();
}

SecurityContext* PlayerSecurity::contextOfKey(const void* key) const
{
    return m_securityContexts ? m_securityContexts->listedContext(key) : nullptr;
}

void PlayerSecurity::adoptPolicyFileDecider(std::unique_ptr<PolicyFileDecider> decider)
{
    m_policyFiles = decider.get();
    m_ownedPolicyFiles = std::move(decider);
}

void PlayerSecurity::dropOwnedPolicyFileDecider()
{
    if (m_ownedPolicyFiles && m_policyFiles == m_ownedPolicyFiles.get())
        m_policyFiles = nullptr;
    m_ownedPolicyFiles.reset();
}

const char* PlayerSecurity::allowNetworkingName() const
{
    return networkingModeName(m_allowNetworking);
}

const char* PlayerSecurity::allowScriptAccessName() const
{
    return scriptAccessModeName(m_allowScriptAccess);
}

bool PlayerSecurity::isPrivilegedContext(const SecurityContext* context) const
{
    if (context && context->getSecurityDomain(0)
        && (context->getSandboxType() == SandboxType::Application || context->getSecurityDomain(0)->isRuntimeRealm()))
        return true;
    return m_handlingUserAction || m_globals.settings().overrideUserInvokedActions || m_privilegedCallDepth > 0;
}

int PlayerSecurity::classifyNavigationURL(std::string_view url, SecurityContext* context, unsigned requestKind,
    bool restrictedBody)
{
    // No URL, or no domain to judge from.
    if (url.empty() || !context || !context->getSecurityDomain(0))
        return 0;
    auto refuse = [&](int code, int messageId) {
        m_host->debuggerNotifyURL(url, context->getRealURL(), messageId);
        return code;
    };
    // A restricted request body needs a privileged context.
    if (restrictedBody && !isPrivilegedContext(context))
        return refuse(11, 0);
    // Networking turned off refuses all but the trusted realm.
    if (m_allowNetworking == NetworkingMode::None && !context->isVersionIndependentRealm())
        return refuse(8, 0);
    // A scheme with a forbidden character (no text names a mounted volume on this platform).
    if (hasForbiddenSchemeCharacter(url))
        return refuse(7, 0);
    SandboxType sandbox = context->getSandboxType();
    // Local-with-file content may not use the refused local schemes.
    if (sandbox == SandboxType::LocalWithFile && beginsWithRefusedLocalScheme(url))
        return refuse(6, 0);
    // Script URLs only for the kind that allows them.
    if (isScriptURL(url) && requestKind != 5)
        return refuse(10, ConsoleMessage::kQuestionableScripting);
    // An unusable URL is not refused here.
    UrlResolution resolved;
    m_host->resolveURL(resolved, url, context);
    if (!resolved.hasRoot())
        return 1;
    // Restricted ports, outside the trusted sandboxes.
    if (sandbox != SandboxType::LocalTrusted && sandbox != SandboxType::Application
        && (resolved.kind() == UrlKind::Web || resolved.kind() == UrlKind::Ftp)
        && isRestrictedPort(resolved.getPort(), resolved.kind() == UrlKind::Ftp))
        return 9;
    auto inbound = [&] { return refuse(5, ConsoleMessage::kLocalInbound); };
    auto outbound = [&] {
        m_securityContexts->recordLocalViolation(context->getRealURL(), resolved.getHost(), context->contentVersion());
        return refuse(6, ConsoleMessage::kLocalOutbound);
    };
    // The sandbox policy answers first.
    if (SandboxPolicy* policy = context->getRealmPolicy()) {
        int answer = policy->checkNavigation(resolved, *context, *m_host, requestKind);
        if (answer == 1)
            return 1;
        if (answer == 5)
            return inbound();
        if (answer == 6)
            return outbound();
        if (answer != 0)
            return refuse(answer, 0);
    }
    // Then the sandbox decides.
    switch (sandbox) {
    case SandboxType::LocalTrusted:
        return 1;
    case SandboxType::LocalWithFile:
        if (!resolved.isFile())
            return outbound();
        if (isInternetShortcut(resolved.url()))
            return refuse(6, ConsoleMessage::kLocalOutbound);
        return 1;
    case SandboxType::LocalWithNetwork:
        if (!resolved.isFile())
            return 1;
        if (requestKind == 1 || requestKind == 5)
            return refuse(5, 0);
        return requestKind == 2 || requestKind == 3 ? 1 : 0;
    case SandboxType::Remote:
    case SandboxType::Runtime:
    case SandboxType::Application:
        return resolved.isFile() ? inbound() : 1;
    }
    return 1;
}

bool PlayerSecurity::isNavigationSchemeAllowed(std::string_view url, SecurityContext* context, bool userAction)
{
    if (!context || !context->getSecurityDomain(0))
        return false;
    UrlResolution resolved;
    m_host->resolveURLForNavigation(resolved, url, context);
    for (std::string_view prefix : navigationPrefixes(context->getSandboxType(), userAction)) {
        if (prefix == "*" || startsWithNoCase(resolved.url(), prefix))
            return true;
    }
    return false;
}

void PlayerSecurity::securityContextForURL(int& status, SecurityContext*& context, bool which)
{
    std::string url;
    status = 1;
    context = nullptr;
    m_host->queryHostPageURL(status, url, which);
    if (status == 0 && !url.empty())
        context = m_securityContexts->getContextForURL(UrlResolution(url), m_host->contentVersion());
}

bool PlayerSecurity::canScriptAccess(SecurityContext* caller, bool forNavigation)
{
    // The trusted realm may always script.
    if (!caller)
        return false;
    if (caller->isVersionIndependentRealm())
        return true;
    // Networking and the access mode may forbid it outright.
    if (m_allowNetworking != NetworkingMode::All)
        return false;
    ScriptAccessMode mode = m_allowScriptAccess;
    if (mode == ScriptAccessMode::Never)
        return false;
    SandboxType c = caller->getSandboxType();
    if (c == SandboxType::LocalTrusted)
        return true;
    // The host page's context; when it is unknown, navigation and all but local-with-file content pass.
    int status = 1;
    SecurityContext* host = nullptr;
    securityContextForURL(status, host, false);
    if (status != 0) {
        if (status != 1)
            return false;
        if (forNavigation || c != SandboxType::LocalWithFile)
            return true;
        m_securityContexts->recordLocalViolation(caller->getRealURL(), "<unknown>", caller->contentVersion());
        return false;
    }
    // The same identity, except local content for script access.
    if (!host)
        return false;
    if (host->identityURL() == caller->identityURL())
        return forNavigation || (c != SandboxType::LocalWithFile && c != SandboxType::LocalWithNetwork);
    SandboxType h = host->getSandboxType();
    bool always = mode == ScriptAccessMode::Always;
    // Two remote sandboxes: same domain, and no HTTP caller for an HTTPS host.
    if (c == SandboxType::Remote && h == SandboxType::Remote) {
        if (always)
            return true;
        const std::string& cu = caller->getRealURL();
        const std::string& hu = host->getRealURL();
        if (!isNetworkSchemeURL(cu) || !isNetworkSchemeURL(hu))
            return false;
        if (!startsWithNoCase(cu, "https:") && startsWithNoCase(hu, "https:"))
            return false;
        return isSameURLDomain(cu, hu, true);
    }
    // Otherwise by the sandbox pair.
    if (forNavigation)
        return always || c == h;
    if (int(c) > 2)
        return false;
    if (h != SandboxType::LocalWithFile && h != SandboxType::LocalTrusted && h != SandboxType::Remote)
        return false;
    char decision = scriptAccessDecision(always, sandboxRow(c), sandboxColumn(h));
    if (decision == 'D') {
        UrlResolution hostURL(host->getRealURL());
        m_securityContexts->recordLocalViolation(caller->getRealURL(), isLocal(h) ? host->getRealURL() : hostURL.getHost(),
            caller->contentVersion());
    } else if (decision == 'd') {
        UrlResolution callerURL(caller->getRealURL());
        m_securityContexts->recordLocalViolation(host->getRealURL(), callerURL.getHost(), caller->contentVersion());
    }
    return decision == 'Y';
}

std::string PlayerSecurity::getURLDomain(std::string_view url, bool exact)
{
    // A network URL: its host, an IP address canonical, else the exact or wider domain.
    if (isNetworkSchemeURL(url)) {
        UrlResolution parsed(url);
        const std::string& host = parsed.getHost();
        qnet::IPAddress address;
        if (address.parse(host, true))
            return address.toString();
        if (exact || host.empty())
            return host;
        return nonExactDomain(host);
    }
    // An XML socket URL is read as HTTP.
    if (startsWithNoCase(url, "xmlsocket://"))
        return getURLDomain("http://" + std::string(url.substr(12)) + "/", exact);
    // So is a network path.
    UrlResolution parsed(url);
    if (parsed.kind() == UrlKind::NetworkShare)
        return getURLDomain("http://" + parsed.host() + "/", exact);
    // Anything else is its own domain.
    return std::string(url);
}

bool PlayerSecurity::securityDomainName(const UrlResolution& url, std::string& out, const SecurityContext* context,
    bool exact)
{
    out.clear();
    if (url.kind() == UrlKind::File) {
        out = "local";
        return true;
    }
    if (url.empty())
        return false;
    // The first read of the context's exactSettings fixes it.
    bool useExact = exact;
    if (!useExact && context) {
        context->lockExactSettings();
        useExact = context->getExactSettings();
    }
    if (url.kind() != UrlKind::Web && url.kind() != UrlKind::Ftp) {
        out = getURLDomain(url.url(), useExact);
        return true;
    }
    std::string host = url.authorityHost();
    qnet::IPAddress address;
    if (address.parse(host, true))
        host = address.toString();
    bool bareColon = host.find(':') != std::string::npos && !host.starts_with('[');
    out = getURLDomain(bareColon ? host : "http://" + host, useExact);
    return true;
}

std::pair<std::string, std::string> PlayerSecurity::schemeChangeSites(std::string_view requesterURL, std::string_view targetURL)
{
    std::string requester = getURLDomain(requesterURL, true);
    std::string target = getURLDomain(targetURL, true);
    if (startsWithNoCase(targetURL, "https:") && !startsWithNoCase(requesterURL, "https:")) {
        target = "https:" + target;
        // The requester's scheme when it is letters, '+' and '-' only, else "http:".
        size_t colon = requesterURL.find(':');
        std::string scheme = "http:";
        if (colon != std::string_view::npos && colon > 0) {
            scheme = std::string(requesterURL.substr(0, colon + 1));
            for (char c : requesterURL.substr(0, colon)) {
                if (!(isAsciiAlpha(c) || c == '+' || c == '-'))
                    scheme = "http:";
            }
        }
        requester = scheme + requester;
    }
    return { requester, target };
}

bool PlayerSecurity::isSameURLDomain(std::string_view a, std::string_view b, bool exact)
{
    return equalsNoCase(getURLDomain(a, exact), getURLDomain(b, exact));
}

bool PlayerSecurity::isSameURLDomainForRequest(std::string_view url, const UrlResolution& resolution, bool exact)
{
    UrlResolution parsed(url);
    if (!isNetworkSchemeURL(url) && parsed.kind() != UrlKind::NetworkShare)
        return false;
    return isSameURLDomain(url, resolution.url(), exact);
}

void PlayerSecurity::completePermission(std::unique_ptr<CrossDomainRequest> request, bool allowed)
{
    if (!m_host->closingOrAborted()) {
        if (!allowed)
            m_host->debuggerNotifyURL(request->targetURL(), request->context() ? request->context()->getRealURL() : "", 0);
        request->complete(allowed);
    }
}

int PlayerSecurity::checkURLRequestSecurity(std::unique_ptr<CrossDomainRequest> request)
{
    SecurityContext* context = request->context();
    auto decide = [&](bool allowed) {
        completePermission(std::move(request), allowed);
        return allowed ? 1 : 4;
    };
    if (!context || !context->getSecurityDomain(0))
        return decide(false);
    // The settings-host realm passes.
    if (context->isVersionIndependentRealm())
        return decide(true);
    // The sandbox policy answers first.
    if (SandboxPolicy* policy = context->getRealmPolicy()) {
        int answer = policy->checkURLRequest(*request);
        if (answer != 0)
            return decide(answer == 1);
    }
    // Local-trusted and local-with-file content passes.
    SandboxType sandbox = context->getSandboxType();
    if (sandbox == SandboxType::LocalTrusted || sandbox == SandboxType::LocalWithFile)
        return decide(true);
    // The target, resolved against the requester when relative.
    const std::string& text = request->targetURL();
    size_t colon = text.find(':');
    size_t bracket = text.find('[');
    bool absolute = colon != std::string::npos && (bracket == std::string::npos || bracket > colon);
    if (absolute) {
        request->target().set(text);
    } else {
        UrlResolution resolved;
        if (versions::resolvesNavigationTargets(context->contentVersion()) || sandbox == SandboxType::LocalWithNetwork)
            m_host->resolveURLForNavigation(resolved, text, context);
        else
            m_host->resolveURL(resolved, text, context);
        request->target() = resolved;
        request->setTargetURL(resolved.url());
        if (urlScheme(resolved.url()).empty())
            return decide(true);
    }
    const std::string& target = request->targetURL();
    // Other than HTTP, only a socket URL (or a local file for local-with-network) goes on.
    std::string_view socketHost;
    int socketPort = 0;
    bool socketURL = false;
    if (!isNetworkSchemeURL(target)) {
        socketURL = parseSocketURL(target, socketHost, socketPort);
        if (!socketURL && !(sandbox == SandboxType::LocalWithNetwork && request->target().isFile()))
            return decide(false);
    }
    auto byPolicyFiles = [&] {
        // Without a policy-file manager nothing can allow a cross-domain load.
        if (!m_policyFiles)
            return decide(false);
        int answer = m_policyFiles->decide(request);
        return answer == 1 || answer == 4 ? answer : 3;
    };
    // Off the requester's domain (or upgraded to HTTPS, or a socket) the policy files decide.
    if (sandbox != SandboxType::LocalWithNetwork) {
        bool exact = request->match() != DomainMatch::None;
        bool upgrade = exact && startsWithNoCase(target, "https:") && !startsWithNoCase(request->requesterURL(), "https:");
        if (socketURL || upgrade || !isSameURLDomain(request->requesterURL(), target, exact))
            return byPolicyFiles();
        return decide(true);
    }
    // Local-with-network content: sockets and non-file targets by policy files.
    if (socketURL || !request->target().isFile())
        return byPolicyFiles();
    return decide(true);
}

int PlayerSecurity::checkURLRequestSecuritySync(SecurityContext* context, std::string_view url)
{
    int result = 0;
    auto request = std::make_unique<CrossDomainRequest>(*m_host, context, context ? context->getRealURL() : "",
        std::string(url), DomainMatch::Exact, nullptr);
    request->synchronous = true;
    request->resultCell = &result;
    int answer = checkURLRequestSecurity(std::move(request));
    // A pending request belongs to the policy-file manager now; its later
    // completion no longer writes here.
    return answer == 3 ? 3 : result;
}

bool PlayerSecurity::checkSchemeChangePermission(std::unique_ptr<CrossDomainRequest>& request)
{
    if (m_host->closingOrAborted()) {
        request.reset();
        return false;
    }
    SecurityContext* context = request->context();
    SecurityDomain* domain = context ? context->getSecurityDomain(0) : nullptr;
    bool arises = domain && context->getSandboxType() != SandboxType::LocalWithNetwork
        && request->match() == DomainMatch::NonExact && request->askSchemeChange
        && isSameURLDomain(request->requesterURL(), request->targetURL(), false);
    auto answer = [&](bool allowed) {
        completePermission(std::move(request), allowed);
        return allowed;
    };
    if (!arises)
        return answer(false);
    int32_t admin = m_globals.settings().legacyDomainMatching;
    if (admin == 2)
        return answer(false);
    if (admin == 3)
        return answer(true);
    switch (domain->legacyAccessState) {
    case LegacyAccessState::NeverAsked:
    case LegacyAccessState::Asking:
        // The settings manager's question (with schemeChangeSites' texts)
        // shows nothing in this program: the request stays pending.
        domain->queueLegacyRequest(std::move(request));
        return true;
    case LegacyAccessState::Denied:
        return answer(false);
    case LegacyAccessState::Allowed:
        return answer(true);
    }
    return answer(false);
}

void PlayerSecurity::loadPolicyFile(SecurityContext* context, std::string url)
{
    if (m_policyFiles)
        m_policyFiles->loadPolicyFile(context, url);
    m_requestedPolicyFiles.push_back(std::move(url));
}

bool PlayerSecurity::urlPathsDiffer(std::string_view a, std::string_view b)
{
    UnescapeOptions options;
    options.version = 10;
    options.keepZeroEscape = true;
    auto normalised = [&](std::string_view url) {
        std::string text = unescapeVariableText(url, options);
        if (!text.empty() && text.back() == '/')
            text.pop_back();
        UrlResolution resolution(text);
        return resolution.url();
    };
    return !equalsNoCase(normalised(a), normalised(b));
}

} // namespace coreplayer
