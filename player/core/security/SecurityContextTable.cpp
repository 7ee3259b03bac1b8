#include "player/core/security/SecurityContextTable.h"

#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SandboxPolicy.h"
#include "player/core/security/SecurityHost.h"
#include "player/core/security/SecurityVersionRules.h"
#include "player/core/url/UrlText.h"
#include "net/address/IPAddress.h"
#include "net/address/HostText.h"
#include "net/bytesregex/BufferRegex.h"
#include "vm/core/pcre/PcreRegex.h"
#include "player/core/services/ConsoleMessages.h"

namespace coreplayer {

namespace {

constexpr uint32_t kObjectFlags =
    KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;

// Enters the player's collector for an allocation (inert inside an entry).
struct CollectorEntry {
    explicit CollectorEntry(KKgc::GC* gc) : enter(gc) { }
    KKgc::HeapEnterFrame frame;
    KKgc::GCAutoEnter enter;
};

bool stripPrefixNoCase(std::string_view& text, std::string_view prefix)
{
    if (!startsWithNoCase(text, prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Whether a URL counts as https for exact-realm sharing: wrapper schemes
// stripped, then "https:", or "https%3a" after a "blob:".
bool countsAsHttps(std::string_view url)
{
    static constexpr std::string_view kWrappers[] = { "pcast:", "feed:", "jar:", "mhtml:" };
    bool blob = false;
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view wrapper : kWrappers)
            stripped = stripPrefixNoCase(url, wrapper) || stripped;
        if (stripPrefixNoCase(url, "blob:")) {
            blob = true;
            stripped = true;
        }
    }
    return startsWithNoCase(url, "https:") || (blob && startsWithNoCase(url, "https%3a"));
}

bool effectiveTypeIs(const SecurityContext* context, SandboxType type) { return context->getSandboxType() == type; }

} // namespace

SecurityContextTable::SecurityContextTable(CTGlobals& globals, PlayerSecurity& security)
    : m_globals(globals)
    , m_security(security)
{
}

SecurityHost& SecurityContextTable::host() const { return m_security.host(); }

SecurityContextTable::~SecurityContextTable()
{
    if (!m_held)
        return;
    for (uint32_t i = 0; i < m_held->contexts.length(); ++i) {
        if (SecurityContext* context = m_held->contexts.get(i))
            context->m_table = nullptr;
    }
    for (uint32_t i = 0; i < m_held->realms.length(); ++i) {
        if (SecurityDomain* realm = m_held->realms.get(i)) {
            realm->m_table = nullptr;
            realm->deleteWaitingRequests();
        }
    }
    CollectorEntry entry(host().collector());
    m_root.reset();
    m_held.reset();
}

SecurityContextTable::Held& SecurityContextTable::held()
{
    if (!m_held) {
        m_held = std::make_unique<Held>(host().collector());
        m_root = std::make_unique<KKgc::GCRoot>(host().collector(), m_held.get(), sizeof(Held));
    }
    return *m_held;
}

void SecurityContextTable::unlink(SecurityContext* context)
{
    if (m_settingsHostContext == context)
        m_settingsHostContext = nullptr;
    if (!m_held)
        return;
    KKgc::GCList<SecurityContext>& list = m_held->contexts;
    for (uint32_t i = 0; i < list.length(); ++i) {
        if (list.get(i) == context) {
            list.removeAt(i);
            return;
        }
    }
}

void SecurityContextTable::unlink(SecurityDomain* realm)
{
    if (!m_held)
        return;
    KKgc::GCList<SecurityDomain>& list = m_held->realms;
    for (uint32_t i = 0; i < list.length(); ++i) {
        if (list.get(i) == realm) {
            list.removeAt(i);
            return;
        }
    }
}

uint32_t SecurityContextTable::contextCount() const { return m_held ? m_held->contexts.length() : 0; }
uint32_t SecurityContextTable::realmCount() const { return m_held ? m_held->realms.length() : 0; }
SecurityContext* SecurityContextTable::contextAt(uint32_t index) const
{
    return index < contextCount() ? m_held->contexts.get(index) : nullptr;
}

SecurityContext* SecurityContextTable::listedContext(const void* key) const
{
    for (uint32_t i = 0, n = contextCount(); key && i < n; ++i)
        if (contextAt(i) == key)
            return contextAt(i);
    return nullptr;
}

SecurityContext* SecurityContextTable::newContext(const void* movie, const UrlResolution& url, int32_t version,
    bool tv3Content, bool provisional, SecurityDomain* exact, SecurityDomain* superdomain)
{
    KKgc::GC* gc = host().collector();
    if (!gc)
        return nullptr;
    CollectorEntry entry(gc);
    auto* context = new (gc, kObjectFlags)
        SecurityContext(this, movie, url, version, tv3Content, provisional, exact, superdomain);
    held().contexts.add(context);
    return context;
}

SecurityDomain* SecurityContextTable::newRealm(SandboxType type, const UrlResolution& url, bool exact)
{
    KKgc::GC* gc = host().collector();
    if (!gc)
        return nullptr;
    CollectorEntry entry(gc);
    auto* realm = new (gc, kObjectFlags) SecurityDomain(&m_globals, this, type, url, exact);
    switch (type) {
    case SandboxType::LocalWithFile:
    case SandboxType::LocalWithNetwork:
    case SandboxType::LocalTrusted:
        realm->setPolicy(new (gc, KKgc::GC::kFinalize) LocalSandboxPolicy());
        break;
    case SandboxType::Runtime:
        realm->setPolicy(new (gc, KKgc::GC::kFinalize) RuntimeSandboxPolicy());
        break;
    case SandboxType::Application:
        realm->setPolicy(new (gc, KKgc::GC::kFinalize) ApplicationSandboxPolicy());
        break;
    case SandboxType::Remote:
        break;
    }
    held().realms.add(realm);
    return realm;
}

SecurityContext* SecurityContextTable::getSettingsHostContext()
{
    if (m_settingsHostContext)
        return m_settingsHostContext;
    UrlResolution url(m_globals.settingsHostURL());
    SecurityDomain* realm = nullptr;
    if (m_held) {
        for (uint32_t i = 0; i < m_held->realms.length() && !realm; ++i) {
            SecurityDomain* candidate = m_held->realms.get(i);
            if (candidate->isSettingsHostRealm())
                realm = candidate;
        }
    }
    if (!realm) {
        realm = newRealm(SandboxType::Remote, url, true);
        if (!realm)
            return nullptr;
        realm->markSettingsHostRealm();
    }
    m_settingsHostContext = newContext(nullptr, url, 7, false, false, realm, nullptr);
    return m_settingsHostContext;
}

void* SecurityContextTable::ownerOfRealm(SecurityDomain* realm) const
{
    if (realm->owner())
        return realm->owner();
    for (uint32_t i = 0; i < contextCount(); ++i) {
        SecurityContext* context = m_held->contexts.get(i);
        if (context->getSecurityDomain(0) == realm && !context->isCopy && !context->tv3Content() && context->owner())
            return context->owner();
    }
    return nullptr;
}

SecurityDomain* SecurityContextTable::findOrCreateSecurityDomain(const UrlResolution& url, SandboxType type,
    bool exact, const SecurityMovie* movie, bool ownerMatch, void* owner)
{
    bool privateRealm = movie && movie->privateRealm;
    if (!privateRealm && (!ownerMatch || owner) && m_held) {
        bool https = countsAsHttps(url.url());
        for (uint32_t i = 0; i < m_held->realms.length(); ++i) {
            SecurityDomain* realm = m_held->realms.get(i);
            if (realm->sandboxType() != type || realm->exact() != exact)
                continue;
            if (exact && https != startsWithNoCase(realm->url().url(), "https:"))
                continue;
            if (!realm->ownsURL(url, exact))
                continue;
            if (!ownerMatch || owner == ownerOfRealm(realm))
                return realm;
        }
    }
    SecurityDomain* realm = newRealm(type, url, exact);
    if (realm && ownerMatch && owner)
        realm->setOwner(owner);
    return realm;
}

SecurityContext* SecurityContextTable::findOrCreateContext(const UrlResolution& url, int32_t version, bool tv3Content,
    bool provisional, int requestedType, const SecurityMovie* movie, bool ownerMatch, void* owner, bool alwaysCreate)
{
    const bool mayCreate = version != 0 && requestedType != 0;
    const bool localKind = url.kind() == UrlKind::File || url.kind() == UrlKind::ApplicationStorage;
    if (!alwaysCreate) {
        for (uint32_t i = 0; i < contextCount(); ++i) {
            SecurityContext* c = m_held->contexts.get(i);
            if (c->isCopy || c->identityURL() != url.url())
                continue;
            // a. A provisional request takes a complete context as it is.
            if (provisional && !c->provisional)
                return c;
            // b. Content arrives for a provisional context: it is completed.
            if (!provisional && mayCreate && c->provisional) {
                c->raiseVersion(version);
                c->provisional = false;
                c->m_tv3Content = tv3Content;
                if (movie)
                    c->m_movie = movie->movie;
                if (requestedType == 2 && effectiveTypeIs(c, SandboxType::LocalWithFile)) {
                    SecurityDomain* exact =
                        findOrCreateSecurityDomain(url, SandboxType::LocalWithNetwork, true, movie, ownerMatch, owner);
                    SecurityDomain* superdomain = versions::keepsSuperdomainRealm(version)
                        ? findOrCreateSecurityDomain(url, SandboxType::LocalWithNetwork, false, movie, ownerMatch, owner)
                        : nullptr;
                    c->setRealms(exact, superdomain);
                }
                if (versions::appliesCrossVersionRules(version) && effectiveTypeIs(c, SandboxType::LocalTrusted)) {
                    SandboxType type = sandboxTypeForURL(url, version, requestedType);
                    if (type != SandboxType::LocalTrusted)
                        c->setRealms(findOrCreateSecurityDomain(url, type, true, movie, ownerMatch, owner), nullptr);
                }
                return c;
            }
            // d. A version given: the higher one stays.
            if (version != 0 && version != c->contentVersion()) {
                if (c->contentVersion() < version)
                    c->raiseVersion(version);
                return c;
            }
            // e. A different script flag ends the search.
            if (mayCreate && tv3Content != c->tv3Content())
                break;
            // f. Local kinds: the file and network sandboxes do not mix.
            if (localKind && requestedType != 0) {
                SandboxType t = c->getSandboxType();
                if ((requestedType == 1 && t == SandboxType::LocalWithNetwork)
                    || (requestedType == 2 && t == SandboxType::LocalWithFile))
                    break;
            }
            // f and g. The owner, when it must match.
            if (ownerMatch && c->owner() != owner)
                continue;
            return c;
        }
    }
    if (!mayCreate)
        return nullptr;
    SandboxType type = sandboxTypeForURL(url, version, requestedType);
    SecurityDomain* exact = findOrCreateSecurityDomain(url, type, true, movie, ownerMatch, owner);
    SecurityDomain* superdomain =
        versions::keepsSuperdomainRealm(version) ? findOrCreateSecurityDomain(url, type, false, movie, ownerMatch, owner) : nullptr;
    if (!exact)
        return nullptr;
    return newContext(movie ? movie->movie : nullptr, url, version, tv3Content, provisional, exact, superdomain);
}

SecurityContext* SecurityContextTable::getContextForContent(const UrlResolution& url, int32_t version, bool tv3Content,
    int requestedType, const SecurityMovie* movie, bool ownerMatch, void* owner, bool alwaysCreate)
{
    const std::string& host = m_globals.settingsHostURL();
    if (!host.empty() && url.url().compare(0, host.size(), host) == 0)
        return getSettingsHostContext();
    return findOrCreateContext(url, version, tv3Content, false, requestedType, movie, ownerMatch, owner, alwaysCreate);
}

SecurityContext* SecurityContextTable::getContextForURL(const UrlResolution& url, int32_t version)
{
    const std::string& host = m_globals.settingsHostURL();
    if (!host.empty() && url.url().compare(0, host.size(), host) == 0)
        return getSettingsHostContext();
    // A search that never creates (no requested type); a later load of the
    // URL at a higher version raises the context's version.
    if (SecurityContext* found = findOrCreateContext(url, version, false, false, 0, nullptr, false, nullptr, false))
        return found;
    SecurityContext* made =
        findOrCreateContext(url, version ? version : 5, false, false, 1, nullptr, false, nullptr, false);
    if (made)
        made->urlOnly = true;
    return made;
}

SecurityContext* SecurityContextTable::getLegacyContextForURL(const UrlResolution& url)
{
    const std::string& host = m_globals.settingsHostURL();
    if (!host.empty() && url.url().compare(0, host.size(), host) == 0)
        return getSettingsHostContext();
    return findOrCreateContext(url, 5, false, false, 1, nullptr, false, nullptr, false);
}

SecurityContext* SecurityContextTable::getProvisionalContextForURL(const UrlResolution& url)
{
    const std::string& host = m_globals.settingsHostURL();
    if (!host.empty() && url.url().compare(0, host.size(), host) == 0)
        return getSettingsHostContext();
    return findOrCreateContext(url, 5, false, true, 1, nullptr, false, nullptr, false);
}

SecurityContext* SecurityContextTable::createImportContext(SecurityContext* parent, const UrlResolution& realUrl,
    bool urlOnly, const void* movie)
{
    if (!parent)
        return nullptr;
    static constexpr const char* kImportPattern = " ^ ( [A-Za-z0-9]+ : /* ) [^/]+ / ";
    if (!m_importPatternReady) {
        qnet::CompiledPattern pattern;
        if (qnet::bufferRegexCompile(kImportPattern, pattern, "x") != 1)
            return nullptr;
        m_importPatternReady = true;
    }
    auto matchEnd = [](const std::string& text) -> int {
        qnet::BufferRegexMatch match;
        if (qnet::bufferRegexMatch(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()),
                kImportPattern, "x", nullptr, &match) <= 0)
            return -1;
        return match.vector[1] - match.vector[0] > 4 ? match.vector[1] : -1;
    };
    const std::string& parentText = parent->identityURL();
    const std::string& realText = realUrl.url();
    int parentEnd = matchEnd(parentText);
    int realEnd = matchEnd(realText);
    if (parentEnd < 0 || realEnd < 0)
        return nullptr;
    std::string identity = parentText.substr(0, size_t(parentEnd)) + "[[IMPORT]]/" + realText.substr(size_t(realEnd));
    for (uint32_t i = 0; i < contextCount(); ++i) {
        SecurityContext* c = m_held->contexts.get(i);
        if (c->identityURL() == identity)
            return c;
    }
    UrlResolution identityUrl;
    identityUrl.set(identity, nullptr, false);
    SecurityContext* context =
        newContext(movie, identityUrl, parent->contentVersion(), true, false, parent->exactRealm(), nullptr);
    if (!context)
        return nullptr;
    context->isImport = true;
    context->m_realUrl = realUrl;
    context->urlOnly = urlOnly;
    return context;
}

SecurityContext* SecurityContextTable::createDynamicContext(SecurityContext* parent, bool urlOnly, bool tv3Content,
    const void* movie)
{
    if (!parent)
        return nullptr;
    std::string identity = parent->identityURL() + "/[[DYNAMIC]]/" + std::to_string(m_dynamicCounter++);
    UrlResolution identityUrl;
    identityUrl.set(identity, nullptr, false);
    SecurityContext* context = newContext(movie, identityUrl, parent->contentVersion(), tv3Content, false,
        parent->exactRealm(), nullptr);
    if (!context)
        return nullptr;
    context->isDynamic = true;
    context->m_parent = parent;
    context->urlOnly = urlOnly;
    return context;
}

SecurityContext* SecurityContextTable::copyContext(SecurityContext* source)
{
    if (!source)
        return nullptr;
    SecurityContext* copy = newContext(nullptr, source->identity(), source->contentVersion(), source->tv3Content(),
        source->provisional, source->exactRealm(), source->superdomainRealm());
    if (!copy)
        return nullptr;
    copy->urlOnly = source->urlOnly;
    copy->isImport = source->isImport;
    copy->isDynamic = source->isDynamic;
    copy->m_realUrl = source->m_realUrl;
    copy->m_parent = source->parent();
    copy->isCopy = true;
    copy->m_copiedFrom = source;
    return copy;
}

SecurityDomain* SecurityContextTable::realmForHost(std::string_view host)
{
    std::string text(host);
    if (!qnet::hasScheme(text))
        text = "http://" + text;
    qnet::normalizeURLHostAddress(text);
    UrlResolution url(text);
    if (url.kind() != UrlKind::Web && url.kind() != UrlKind::Ftp)
        return nullptr;
    return findOrCreateSecurityDomain(url, SandboxType::Remote, true, nullptr, false, nullptr);
}

SandboxType SecurityContextTable::sandboxTypeForURL(const UrlResolution& url, int32_t version, int requestedType)
{
    bool enforce = m_globals.readEnforceLocalSandboxes();
    switch (url.kind()) {
    case UrlKind::File:
        if (!enforce || isLocallyTrusted(url.url()))
            return SandboxType::LocalTrusted;
        break;
    case UrlKind::ApplicationStorage:
        if (!enforce)
            return SandboxType::LocalTrusted;
        break;
    case UrlKind::Application:
        return SandboxType::Application;
    default:
        return SandboxType::Remote;
    }
    if (requestedType == 2)
        return SandboxType::LocalWithNetwork;
    if (versions::localContentDefaultsToFileSandbox(version))
        return SandboxType::LocalWithFile;
    // Old content: the legacy local-file action; the settings manager,
    // asked when it is unset, answers nothing on this platform.
    return m_globals.settings().localFileLegacyAction == 3 ? SandboxType::LocalTrusted : SandboxType::LocalWithFile;
}

SecurityContext* SecurityContextTable::contextForMovieURL(std::string_view url, int32_t version)
{
    std::optional<UrlResolution> resolution;
    const std::string* identity = nullptr;
    for (const MovieUrl& known : m_movieUrls) {
        if (!known.url.empty() && known.url == url)
            identity = &known.identity;
    }
    if (!identity) {
        resolution.emplace(url);
        MovieUrl& slot = m_movieUrls[m_nextMovieUrl];
        m_nextMovieUrl = (m_nextMovieUrl + 1) % kMovieUrls;
        slot.url = std::string(url);
        slot.identity = resolution->url();
        identity = &slot.identity;
    }
    for (uint32_t i = 0; i < contextCount(); ++i) {
        SecurityContext* c = m_held->contexts.get(i);
        if (!c->isCopy && !c->urlOnly && c->identityURL() == *identity) {
            if (version > c->contentVersion())
                c->raiseVersion(version);
            return c;
        }
    }
    if (!resolution)
        resolution.emplace(url);
    return getContextForContent(*resolution, version ? version : 5, versions::appliesCrossVersionRules(version), 1, nullptr, false, nullptr, true);
}

SecurityContext* SecurityContextTable::makeContext(std::string_view url, SandboxType type, int32_t version)
{
    UrlResolution resolution(url);
    SecurityDomain* exact = newRealm(type, resolution, true);
    SecurityDomain* superdomain = versions::keepsSuperdomainRealm(version) ? newRealm(type, resolution, false) : nullptr;
    if (!exact)
        return nullptr;
    return newContext(nullptr, resolution, version, versions::appliesCrossVersionRules(version), false, exact, superdomain);
}

SecurityContext& SecurityContextTable::applicationContext()
{
    if (!m_applicationContext)
        m_applicationContext = makeContext("app:/", SandboxType::Application, 0);
    return *m_applicationContext;
}

SecurityContext& SecurityContextTable::runtimeContext()
{
    if (!m_runtimeContext) {
        UrlResolution url(kRuntimeIdentityURL);
        m_runtimeContext = findOrCreateContext(url, 21, true, false, 1, nullptr, false, nullptr, true);
        m_runtimeContext->getSecurityDomain(0)->makeRuntimeRealm();
    }
    return *m_runtimeContext;
}

void SecurityContextTable::clearLegacyGlobalObjects()
{
    for (uint32_t i = 0; i < realmCount(); ++i) {
        SecurityDomain* realm = m_held->realms.get(i);
        if (!realm->isSettingsHostRealm())
            realm->setGlobalObject(nullptr);
    }
}

void SecurityContextTable::clearScriptDomains()
{
    for (uint32_t i = 0; i < realmCount(); ++i) {
        m_held->realms.get(i)->setScriptDomain(nullptr);
        m_held->realms.get(i)->setDomainObject(nullptr);
    }
}

void SecurityContextTable::clearScriptSecurityDomains()
{
    for (uint32_t i = 0; i < realmCount(); ++i)
        m_held->realms.get(i)->setScriptSecurityDomain(nullptr);
}

void SecurityContextTable::deleteLegacyQueues()
{
    for (uint32_t i = 0; i < realmCount(); ++i)
        m_held->realms.get(i)->deleteWaitingRequests();
}

void SecurityContextTable::clearLoaderObject(const void* object)
{
    for (uint32_t i = 0; i < contextCount(); ++i) {
        SecurityContext* context = m_held->contexts.get(i);
        if (context->loaderObject() == object)
            context->setLoaderObject(nullptr);
    }
}

void SecurityContextTable::reportViolation(int code, std::string_view urlA, std::string_view urlB)
{
    DebuggerConnection* debugger = host().debuggerConnection();
    if (!m_security.reportsSecurityViolations() || !debugger)
        return;
    debugger->sendEvent(3, "2");
    std::string text = std::to_string(code) + "\t" + std::string(urlA);
    text += "\t";
    text += urlB;
    debugger->sendEvent(3, text);
}

void SecurityContextTable::recordLocalViolation(std::string callerURL, std::string other, int contentVersion)
{
    if (m_violations.size() >= kMaxViolations)
        m_violations.erase(m_violations.begin());
    m_violations.push_back({ std::move(callerURL), std::move(other), contentVersion });
}

// ---- Scopes ----

SecurityContextScope::SecurityContextScope(PlayerSecurity& security)
    : m_security(security)
{
}

SecurityContextScope::SecurityContextScope(PlayerSecurity& security, SecurityContext* context)
    : m_security(security)
{
    set(context);
}

void SecurityContextScope::set(SecurityContext* context)
{
    SecurityContext* current = m_security.currentSecurityContext();
    if (!context || (context->urlOnly && current) || context == current || m_changed)
        return;
    SecurityContext* acting = context;
    if (context->isCopy && !m_security.creatingLegacyGlobalObject() && current
        && current->getSecurityDomain(0) == context->getSecurityDomain(0)) {
        if (versions::usesExactRealm(current->contentVersion()))
            return;
        acting = m_security.actingSecurityContext();
    }
    m_savedCurrent = current;
    m_savedActing = m_security.actingSecurityContext();
    m_changed = true;
    m_security.setCurrentSecurityContext(context);
    m_security.setActingSecurityContext(acting);
}

SecurityContextScope::~SecurityContextScope()
{
    if (!m_changed)
        return;
    m_security.setCurrentSecurityContext(m_savedCurrent);
    m_security.setActingSecurityContext(m_savedActing);
}

SettingsHostScope::SettingsHostScope(PlayerSecurity& security)
    : m_scope(security, security.securityContexts().getSettingsHostContext())
{
}

SettingsHostScope::~SettingsHostScope() = default;

SecurityViolationReportScope::SecurityViolationReportScope(PlayerSecurity& security, bool flag)
    : m_security(security)
    , m_saved(security.reportsSecurityViolations())
{
    security.setReportsSecurityViolations(flag);
}

SecurityViolationReportScope::~SecurityViolationReportScope() { m_security.setReportsSecurityViolations(m_saved); }

LocalSecurityNoticeScope::LocalSecurityNoticeScope(PlayerSecurity& security, bool flag)
    : m_security(security)
    , m_saved(security.localSecurityNoticeAllowed())
{
    security.setLocalSecurityNoticeAllowed(flag);
}

LocalSecurityNoticeScope::~LocalSecurityNoticeScope() { m_security.setLocalSecurityNoticeAllowed(m_saved); }

NoSecurityContextScope::NoSecurityContextScope(PlayerSecurity& security)
    : m_security(security)
    , m_saved(security.currentSecurityContext())
{
    security.setCurrentSecurityContext(nullptr);
}

NoSecurityContextScope::~NoSecurityContextScope() { m_security.setCurrentSecurityContext(m_saved); }

} // namespace coreplayer
