/*
 * Resolves which realm speaks for a context and keeps the state that hangs on that choice.
 * getSecurityDomain picks the effective realm from the content version and the settings-host mark,
 * and the sandbox type, policy, global object and class table are then read through it. The
 * exactSettings value and its lock live either in the context or in the shared realm, chosen by
 * version. Realms and contexts both detach from the table when they are destroyed, and both must
 * mark their collected members for the collector.
 */
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTags.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SandboxPolicy.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityHost.h"
#include "player/core/security/SecurityVersionRules.h"
#include "player/core/url/UrlText.h"

namespace coreplayer {

const char* sandboxTypeName(SandboxType type)
{
    // The order must match the values of SandboxType, which index this array directly.
    static constexpr const char* kNames[] = { "remote", "localWithFile", "localWithNetwork", "localTrusted",
        "runtime", "application" };
    int index = int(type);
    return index >= 0 && index < 6 ? kNames[index] : nullptr;
}

SandboxType sandboxForURL(std::string_view url)
{
    // Only the kind of URL is looked at, so local-with-network, trusted and runtime never come out
    // of this function.
    UrlResolution resolution(url);
    switch (resolution.kind()) {
    case UrlKind::Application:
        return SandboxType::Application;
    case UrlKind::File:
    case UrlKind::ApplicationStorage:
        return SandboxType::LocalWithFile;
    default:
        return SandboxType::Remote;
    }
}

// ---- SecurityDomain ----

SecurityDomain::SecurityDomain(CTGlobals* globals, SecurityContextTable* table, SandboxType type,
    const UrlResolution& url, bool exact)
    : exactSettings(exact)
    , m_sandboxType(type)
    , m_url(url)
    , m_exact(exact)
    , m_globals(globals)
    , m_table(table)
{
}

// Unlinks first, so the table no longer lists the realm while its queued requests are destroyed.
SecurityDomain::~SecurityDomain()
{
    if (m_table)
        m_table->unlink(this);
    m_waiting.clear();
}

// Marks each GCMember of the class; one added later must be marked here as well, or its object
// could be collected while still in use. All of it is done in one call, so the cursor is ignored.
bool SecurityDomain::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_policy.get());
    gc->markPointer(m_legacyGlobalObject.get());
    gc->markPointer(m_scriptDomain.get());
    gc->markPointer(m_domainObject.get());
    gc->markPointer(m_scriptSecurityDomain.get());
    gc->markPointer(m_owner.get());
    return false;
}

void SecurityDomain::setPolicy(SandboxPolicy* policy) { m_policy = policy; }

void SecurityDomain::setGlobalObject(void* object)
{
    if (m_legacyGlobalObject.get() != object)
        m_legacyGlobalObject = object;
}

LegacyClassRegistry& SecurityDomain::legacyClassTable()
{
    if (!m_legacyClassTable)
        m_legacyClassTable = std::make_unique<LegacyClassRegistry>();
    return *m_legacyClassTable;
}

// Takes ownership of the request and moves the realm to Asking, whatever the state was before.
void SecurityDomain::queueLegacyRequest(std::unique_ptr<CrossDomainRequest> request)
{
    m_waiting.push_back(std::move(request));
    legacyAccessState = LegacyAccessState::Asking;
}

// Drops the requests but leaves legacyAccessState alone, so a realm in Asking stays there.
void SecurityDomain::deleteWaitingRequests() { m_waiting.clear(); }

void SecurityDomain::makeRuntimeRealm()
{
    m_sandboxType = SandboxType::Runtime;
    m_isRuntimeRealm = true;
    KKgc::GC* gc = m_table ? m_table->host().collector() : nullptr;
    // Without a collector the type and flag have already changed, but the previous policy, if
    // there was one, stays in place.
    if (gc)
        setPolicy(new (gc, KKgc::GC::kFinalize) RuntimeSandboxPolicy());
}

// Applies the settings-host rule, then the policy, then the file rule, and last the same-domain
// comparison.
bool SecurityDomain::ownsURL(const UrlResolution& url, bool exact) const
{
    // The settings host URL belongs to the settings-host realm alone.
    const std::string& host = m_globals ? m_globals->settingsHostURL() : std::string();
    bool isHostURL = !host.empty() && url.url() == host;
    // If only one of the two is true the answer is no: the settings-host realm owns no other URL,
    // and no other realm owns its URL.
    if (isHostURL || m_isSettingsHostRealm)
        return isHostURL && m_isSettingsHostRealm;
    if (SandboxPolicy* policy = m_policy.get()) {
        int answer = policy->ownsURL(*this, url, exact);
        // An answer of 2 falls through to the rules below, as it does for local and runtime
        // policies.
        if (answer == 0 || answer == 1)
            return answer == 1;
    }
    // A file realm owns each file URL; neither the path nor 'exact' is compared.
    if (m_url.kind() == UrlKind::File)
        return UrlResolution(url.url()).kind() == UrlKind::File;
    if (!m_table)
        return false;
    return m_table->security().isSameURLDomainForRequest(url.url(), m_url, exact);
}

// ---- SecurityContext ----

SecurityContext::SecurityContext(SecurityContextTable* table, const void* movie, const UrlResolution& identity,
    int32_t contentVersion, bool tv3Content, bool provisionalContext, SecurityDomain* exactRealm,
    SecurityDomain* superdomainRealm)
    : provisional(provisionalContext)
    , m_identityUrl(identity)
    , m_contentVersion(contentVersion)
    , m_tv3Content(tv3Content)
    , m_table(table)
    , m_movie(movie)
{
    // The settings-host realm under a version that keeps superdomain realms is left at the
    // member's initial false; other contexts take the default of their version.
    if (!(versions::keepsSuperdomainRealm(contentVersion) && exactRealm && exactRealm->isSettingsHostRealm()))
        m_exactSettings = versions::keepsExactSettings(contentVersion);
    // A new context counts as copied from itself, so the pointer is not null from the start.
    m_copiedFrom = this;
    m_exactRealm = exactRealm;
    m_superdomainRealm = superdomainRealm;
}

SecurityContext::~SecurityContext()
{
    // Forgets the tag while the address still belongs to this context, before a later object can
    // reuse it.
    forgetSecurityContextTag(this);
    if (m_table)
        m_table->unlink(this);
}

bool SecurityContext::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_parent.get());
    gc->markPointer(m_copiedFrom.get());
    gc->markPointer(m_exactRealm.get());
    gc->markPointer(m_superdomainRealm.get());
    gc->markPointer(m_loaderObject.get());
    gc->markPointer(m_owner.get());
    return false;
}

// A dynamic context without a parent ends the walk and answers with its own identity URL.
const UrlResolution& SecurityContext::getOriginUrlResolution() const
{
    const SecurityContext* context = this;
    while (context->isDynamic && context->parent())
        context = context->parent();
    return context->m_identityUrl;
}

const UrlResolution& SecurityContext::getRealUrlResolution() const
{
    const SecurityContext* context = this;
    while (context->isDynamic && context->parent())
        context = context->parent();
    // The import flag tested is that of the context where the walk stopped, not of the one asked.
    return context->isImport ? context->m_realUrl : context->m_identityUrl;
}

bool SecurityContext::usesExactRealm() const
{
    return (m_exactRealm && m_exactRealm->isSettingsHostRealm()) || versions::usesExactRealm(m_contentVersion);
}

// Asking for 1 or 2 returns that realm as stored, which may be null; the fallback to the exact
// realm applies only to the effective choice.
SecurityDomain* SecurityContext::getSecurityDomain(int which) const
{
    if (which == 1)
        return m_superdomainRealm.get();
    if (which == 2)
        return m_exactRealm.get();
    if (usesExactRealm())
        return m_exactRealm.get();
    // Import and dynamic contexts of old content have no superdomain realm:
    // their exact realm answers.
    return m_superdomainRealm ? m_superdomainRealm.get() : m_exactRealm.get();
}

SandboxType SecurityContext::getSandboxType() const
{
    SecurityDomain* realm = getSecurityDomain(0);
    return realm ? realm->sandboxType() : SandboxType::Remote;
}

const char* SecurityContext::getSandboxTypeName() const
{
    SecurityDomain* realm = getSecurityDomain(0);
    return realm ? realm->getSandboxTypeName() : nullptr;
}

SandboxPolicy* SecurityContext::getRealmPolicy() const
{
    SecurityDomain* realm = getSecurityDomain(0);
    return realm ? realm->policy() : nullptr;
}

void* SecurityContext::getGlobalObject() const
{
    SecurityDomain* realm = getSecurityDomain(0);
    return realm ? realm->globalObject() : nullptr;
}

// Contexts with an effective realm share that realm's registry, so classes registered by one are
// visible to the others. The private registry is only for a context without a realm.
LegacyClassRegistry& SecurityContext::getLegacyClassTable()
{
    if (SecurityDomain* realm = getSecurityDomain(0))
        return realm->legacyClassTable();
    if (!m_ownClassTable)
        m_ownClassTable = std::make_unique<LegacyClassRegistry>();
    return *m_ownClassTable;
}

bool SecurityContext::getExactSettings() const
{
    // Newer content keeps the value in the context. Older content shares it through the realm, so
    // a change by one context is seen by the others there.
    if (exactSettingsInContext())
        return m_exactSettings;
    SecurityDomain* realm = getSecurityDomain(0);
    return realm ? realm->exactSettings : m_exactSettings;
}

bool SecurityContext::setExactSettings(bool value)
{
    // The lock is looked up in the same place as the value. The setter, this test and
    // lockExactSettings must keep choosing alike, or a lock would guard a value stored elsewhere.
    if (isExactSettingsLocked())
        return false;
    SecurityDomain* realm = exactSettingsInContext() ? nullptr : getSecurityDomain(0);
    if (realm)
        realm->exactSettings = value;
    else
        m_exactSettings = value;
    return true;
}

bool SecurityContext::isExactSettingsLocked() const
{
    SecurityDomain* realm = exactSettingsInContext() ? nullptr : getSecurityDomain(0);
    return realm ? realm->exactSettingsLocked : m_exactSettingsLocked;
}

// Can be const because the context's own lock is mutable. For older content the lock falls on the
// realm and so binds its other contexts too.
void SecurityContext::lockExactSettings() const
{
    SecurityDomain* realm = exactSettingsInContext() ? nullptr : getSecurityDomain(0);
    if (realm)
        realm->exactSettingsLocked = true;
    else
        m_exactSettingsLocked = true;
}

void SecurityContext::setRealms(SecurityDomain* exact, SecurityDomain* superdomain)
{
    m_exactRealm = exact;
    m_superdomainRealm = superdomain;
}

// The realms are left as they are, but the effective one can change, since usesExactRealm reads
// the new version. In the settings-host case the current exactSettings value is kept and not
// reset.
void SecurityContext::raiseVersion(int32_t version)
{
    m_contentVersion = version;
    if (!(versions::keepsSuperdomainRealm(version) && isVersionIndependentRealm()))
        m_exactSettings = versions::keepsExactSettings(version);
}

} // namespace coreplayer
