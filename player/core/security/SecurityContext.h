#pragma once
// The security identity of content: a SecurityContext for each root movie,
// loaded movie, imported or byte-loaded content and bare URL, grouped into
// realms (SecurityDomain), one per origin and kind of matching. A realm
// carries the sandbox type, the permissions granted to it, its meta-policy
// state and a sandbox policy object; a context carries its identity URL,
// content version, flags, its own permissions and its two realms.
//
// Both are collected objects of the player's collector (finalized and
// exactly traced). The player's SecurityContextTable makes them, keeps
// them in its lists and finds them again; see SecurityContextTable.h.
//
// The effective realm of a context is its exact realm when that is the
// settings-host realm or the content version is 7 or more, else its
// superdomain realm. Every sandbox question is answered by it.

#include "gc/barriers/GCMember.h"
#include "gc/collector/GCObject.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/security/MetaPolicy.h"
#include "player/core/security/SecurityVersionRules.h"
#include "player/core/url/UrlResolution.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class CTGlobals;
class CrossDomainRequest;
class PolicyFile;
class SandboxPolicy;
class SecurityContext;
class SecurityContextTable;

enum class SandboxType : int {
    Remote = 0,
    LocalWithFile = 1,
    LocalWithNetwork = 2,
    LocalTrusted = 3,
    Runtime = 4,
    Application = 5,
};

// "remote", "localWithFile", "localWithNetwork", "localTrusted", "runtime",
// "application"; null for any other value.
const char* sandboxTypeName(SandboxType type);

// The sandbox of content from 'url' when no player places it: app: URLs are
// the application's, other local URLs local-with-file, the rest remote.
SandboxType sandboxForURL(std::string_view url);

// The realm's answer to the same-host question of old content.
enum class LegacyAccessState : int { NeverAsked = 0, Asking = 1, Denied = 2, Allowed = 3 };

// Permissions granted by Security.allowDomain and allowInsecureDomain, in
// the order granted. Plain memory owned by the realm or context.
struct SecurityPermission {
    bool any = false;        // granted to "*"
    UrlResolution url;       // the granted domain (unused for "*")
    bool insecure = false;
};

class PermissionList {
public:
    void add(SecurityPermission permission) { m_entries.push_back(std::move(permission)); }
    const std::vector<SecurityPermission>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

private:
    std::vector<SecurityPermission> m_entries;
};

// A realm. Never copied; lives as long as its table keeps it.
class SecurityDomain final : public KKgc::GCTraceableObject {
public:
    SecurityDomain(CTGlobals* globals, SecurityContextTable* table, SandboxType type, const UrlResolution& url,
        bool exact);
    ~SecurityDomain() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    SandboxType sandboxType() const { return m_sandboxType; }
    // Null above 5.
    const char* getSandboxTypeName() const { return sandboxTypeName(m_sandboxType); }
    bool isApplicationSandbox() const { return m_sandboxType == SandboxType::Application; }
    const UrlResolution& url() const { return m_url; }
    bool exact() const { return m_exact; }
    bool isSettingsHostRealm() const { return m_isSettingsHostRealm; }
    void markSettingsHostRealm() { m_isSettingsHostRealm = true; }
    bool isRuntimeRealm() const { return m_isRuntimeRealm; }
    SandboxPolicy* policy() const { return m_policy.get(); }
    void setPolicy(SandboxPolicy* policy);
    SecurityContextTable* table() const { return m_table; }
    CTGlobals* globals() const { return m_globals; }

    // Whether 'url' belongs to the realm (see the .cpp for the order of rules).
    bool ownsURL(const UrlResolution& url, bool exact) const;

    // Permissions granted to the realm by content of version 7 and below.
    void addPermission(const UrlResolution& url, bool insecure) { m_permissions.add({ false, url, insecure }); }
    void addAnyPermission(bool insecure) { m_permissions.add({ true, UrlResolution(), insecure }); }
    const PermissionList& permissions() const { return m_permissions; }

    // The older engine's global object and the classes its content registered.
    void* globalObject() const { return m_legacyGlobalObject.get(); }
    void setGlobalObject(void* object);
    LegacyClassRegistry& legacyClassTable();

    // Script-side members stored while script code enters the realm.
    void* scriptDomain() const { return m_scriptDomain.get(); }
    void setScriptDomain(void* object) { m_scriptDomain = object; }
    void* domainObject() const { return m_domainObject.get(); }
    void setDomainObject(void* object) { m_domainObject = object; }
    void* scriptSecurityDomain() const { return m_scriptSecurityDomain.get(); }
    void setScriptSecurityDomain(void* object) { m_scriptSecurityDomain = object; }
    bool scriptSecurityDomainAllowed = false;

    // The loader the realm was made for when its creation was owner-specific.
    void* owner() const { return m_owner.get(); }
    void setOwner(void* object) { m_owner = object; }

    // Meta-policy state of the realm's host (cross-domain policy files).
    MetaPolicy httpMetaPolicy = MetaPolicy::NotSet;
    MetaPolicySource httpMetaPolicySource = MetaPolicySource::NotSet;
    MetaPolicy socketMetaPolicy = MetaPolicy::NotSet;
    MetaPolicySource socketMetaPolicySource = MetaPolicySource::NotSet;
    // The host's master HTTP policy file (the policy-file manager's), or null.
    PolicyFile* masterFile = nullptr;

    // The same-host question of old content and the requests waiting for it.
    LegacyAccessState legacyAccessState = LegacyAccessState::NeverAsked;
    void queueLegacyRequest(std::unique_ptr<CrossDomainRequest> request);
    size_t waitingRequestCount() const { return m_waiting.size(); }
    void deleteWaitingRequests();

    // exactSettings of content of version 7 and below.
    bool exactSettings;
    bool exactSettingsLocked = false;

    // Sandbox type 4, the runtime flag and a runtime policy.
    void makeRuntimeRealm();

    // The permission check of realm 'ra' reaching realm 'rb' through the
    // given permission lists; violations go to 'table' when 'report' is set.
    static bool allowsAccessFrom(SecurityDomain* ra, SecurityDomain* rb, const PermissionList* const* lists,
        int listCount, bool report, SecurityContextTable* table);

private:
    friend class SecurityContextTable;

    SandboxType m_sandboxType;
    UrlResolution m_url;
    bool m_exact;
    bool m_isSettingsHostRealm = false;
    bool m_isRuntimeRealm = false;
    KKgc::GCMember<SandboxPolicy> m_policy;
    CTGlobals* m_globals;
    SecurityContextTable* m_table;
    KKgc::GCMember<void> m_legacyGlobalObject;
    std::unique_ptr<LegacyClassRegistry> m_legacyClassTable;
    KKgc::GCMember<void> m_scriptDomain;
    KKgc::GCMember<void> m_domainObject;
    KKgc::GCMember<void> m_scriptSecurityDomain;
    KKgc::GCMember<void> m_owner;
    PermissionList m_permissions;
    std::vector<std::unique_ptr<CrossDomainRequest>> m_waiting;
};

class SecurityContext final : public KKgc::GCTraceableObject {
public:
    // 'movie' is the movie that owns the context, or null; it is not owned.
    SecurityContext(SecurityContextTable* table, const void* movie, const UrlResolution& identity,
        int32_t contentVersion, bool tv3Content, bool provisional, SecurityDomain* exactRealm,
        SecurityDomain* superdomainRealm);
    ~SecurityContext() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- URLs ----
    const UrlResolution& getUrlResolution() const { return m_identityUrl; }
    const UrlResolution& identity() const { return m_identityUrl; }
    const std::string& identityURL() const { return m_identityUrl.url(); }
    // The identity URL of the first context that is not dynamic, walking parents.
    const UrlResolution& getOriginUrlResolution() const;
    // The same walk, then the real URL of an import, else the identity URL.
    const UrlResolution& getRealUrlResolution() const;
    const std::string& getRealURL() const { return getRealUrlResolution().url(); }
    void setRealUrl(const UrlResolution& url) { m_realUrl = url; }

    // ---- Version and flags ----
    int32_t contentVersion() const { return m_contentVersion; }
    bool tv3Content() const { return m_tv3Content; }
    bool urlOnly = false;
    bool isCopy = false;
    bool provisional;
    bool isImport = false;
    bool isDynamic = false;
    bool mayAccessApplication = false;
    // An extension's script library was loaded in this (the application's)
    // context. Application-sandbox content reaches it as it reaches every
    // context, through the application sandbox's policy.
    bool hasExtensions = false;
    // 0 none, 1 always allow, anything else always deny access to this context.
    int32_t explicitAccess = 0;
    SecurityContext* parent() const { return m_parent.get(); }
    SecurityContext* copiedFrom() const { return m_copiedFrom.get(); }

    // Flags of the player's request rules: the context belongs to a display
    // object; its identity does not pick it for a target movie; it may not
    // call the host's functions.
    bool boundToDisplayObject = false;
    bool notMatchedByIdentity = false;
    bool noVavezizuru = false;

    // ---- Realms ----
    // 1 the superdomain realm, 2 the exact realm, 0 the effective realm.
    SecurityDomain* getSecurityDomain(int which = 0) const;
    SecurityDomain* exactRealm() const { return m_exactRealm.get(); }
    SecurityDomain* superdomainRealm() const { return m_superdomainRealm.get(); }
    bool usesExactRealm() const;
    bool isVersionIndependentRealm() const { return m_exactRealm && m_exactRealm->isSettingsHostRealm(); }
    // The effective realm's; Remote and null without one.
    SandboxType getSandboxType() const;
    const char* getSandboxTypeName() const;
    SandboxPolicy* getRealmPolicy() const;
    bool isApplicationSandbox() const { return getSandboxType() == SandboxType::Application; }
    void* getGlobalObject() const;
    // Of the effective realm, made on first request (or this context's own
    // when it has no realm at all).
    LegacyClassRegistry& getLegacyClassTable();

    // ---- exactSettings ----
    bool getExactSettings() const;
    // Stores unless the place is locked; false when refused.
    bool setExactSettings(bool value);
    bool isExactSettingsLocked() const;
    void lockExactSettings() const;

    // ---- Permissions granted by this context ----
    void addPermission(const UrlResolution& url, bool insecure) { m_permissions.add({ false, url, insecure }); }
    void addAnyPermission(bool insecure) { m_permissions.add({ true, UrlResolution(), insecure }); }
    const PermissionList& permissions() const { return m_permissions; }

    // ---- Loader and movie ----
    void setOwner(void* object) { m_owner = object; }
    void* owner() const { return m_owner.get(); }
    void setLoaderObject(void* object) { m_loaderObject = object; }
    void* loaderObject() const { return m_loaderObject.get(); }
    const void* getRootObject() const { return m_movie; }
    SecurityContextTable* table() const { return m_table; }

    // ---- Access decisions ----
    // 1 allowed, 2 denied, 5 local-with-network to a non-remote URL-only
    // context, an explicit access value, or the synchronous policy answer.
    int checkAccess(SecurityContext* target);
    bool allowsAccess(SecurityContext* target, bool report);
    bool allowsAccessForVersion(SecurityContext* target);
    bool canAccessRootContent();
    bool mayScriptRootContent();

private:
    friend class SecurityContextTable;
    void setRealms(SecurityDomain* exact, SecurityDomain* superdomain);
    void raiseVersion(int32_t version);
    bool exactSettingsInContext() const { return versions::keepsExactSettings(m_contentVersion); }
    void denyWithLocalNotice(SecurityContext* target, bool report);
    void denyWithLocalNoticeOnly(SecurityContext* other);

    UrlResolution m_identityUrl;
    UrlResolution m_realUrl;
    int32_t m_contentVersion;
    bool m_tv3Content;
    KKgc::GCMember<SecurityContext> m_parent;
    KKgc::GCMember<SecurityContext> m_copiedFrom;
    KKgc::GCMember<SecurityDomain> m_exactRealm;
    KKgc::GCMember<SecurityDomain> m_superdomainRealm;
    SecurityContextTable* m_table;
    KKgc::GCMember<void> m_loaderObject;
    const void* m_movie;
    KKgc::GCMember<void> m_owner;
    PermissionList m_permissions;
    bool m_exactSettings = false;
    mutable bool m_exactSettingsLocked = false;
    std::unique_ptr<LegacyClassRegistry> m_ownClassTable;
};

} // namespace coreplayer
