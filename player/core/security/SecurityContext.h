#pragma once
// The security contexts of content as the player core's URL rules read
// them: a context's security domain (sandbox type, the application flag,
// the remembered answer of the scheme-change question), its realm (trusted,
// an optional permission policy), its URLs, content version and flags.
//
// This is the player core's seam of the networking subsystem's security
// table: contexts are plain records owned by the player's
// SecurityContextTable and live as long as it does.

#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/url/UrlResolution.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;
class CrossDomainRequest;
class SecurityContext;

enum class SandboxType : int {
    Remote = 0,
    LocalWithFile = 1,
    LocalWithNetwork = 2,
    LocalTrusted = 3,
    Runtime = 4,
    Application = 5,
};

// "remote", "localWithFile", "localWithNetwork", "localTrusted", "runtime", "application".
const char* sandboxTypeName(SandboxType type);

// The sandbox of content from 'url' when nothing else places it: app: and
// app-storage: URLs are the application's, file URLs local-with-file, the
// rest remote.
SandboxType sandboxForURL(std::string_view url);

// The answer remembered for the scheme-change question of old content.
enum class SchemeChangeAnswer : int { NeverAsked = 0, Asking = 1, Denied = 2, Allowed = 3 };

struct SecurityDomain {
    SandboxType sandbox = SandboxType::Remote;
    bool applicationFlag = false;
    SchemeChangeAnswer schemeChange = SchemeChangeAnswer::NeverAsked;
    // Requests waiting for the scheme-change answer; owned.
    std::vector<std::unique_ptr<CrossDomainRequest>> pending;

    SecurityDomain();
    ~SecurityDomain();
};

// A realm's permission policy: it may decide before the player's own rules.
class RealmPolicy {
public:
    virtual ~RealmPolicy() = default;
    // 0 no opinion, 1 allowed, anything else denied.
    virtual int checkAccess(const CrossDomainRequest& request) = 0;
    // A classification code of CorePlayer::classifyNavigationURL, or 0 to
    // let the player decide.
    virtual int classify(const UrlResolution& url, const SecurityContext& context, CorePlayer& player,
        unsigned requestKind) = 0;
};

class SecurityContext {
public:
    SecurityContext(SecurityDomain* domain, std::string url, int contentVersion);

    // The effective security domain; null for a context without one.
    SecurityDomain* domain() const { return m_domain; }
    SandboxType sandbox() const { return m_domain ? m_domain->sandbox : SandboxType::Remote; }
    bool isApplicationSandbox() const { return m_domain && m_domain->sandbox == SandboxType::Application; }

    // The URL the content came from, and the URL that identifies the context.
    const std::string& realURL() const { return m_realURL; }
    const std::string& identityURL() const { return m_identity.url(); }
    const UrlResolution& identity() const { return m_identity; }
    void setIdentityURL(std::string_view url) { m_identity.set(url); }
    int contentVersion() const { return m_contentVersion; }

    // The realm is version-independent (trusted): its content passes the URL rules.
    bool trustedRealm() const { return m_trustedRealm; }
    void setTrustedRealm(bool on) { m_trustedRealm = on; }
    RealmPolicy* realmPolicy() const { return m_realmPolicy; }
    void setRealmPolicy(RealmPolicy* policy) { m_realmPolicy = policy; }
    // Trusted realm or content version above 6.
    bool usesExactDomains() const { return m_trustedRealm || m_contentVersion > 6; }

    // Flags of the security table.
    bool createdOnRequest = false;
    bool notMatchedByIdentity = false;
    bool noVavezizuru = false;
    // The context is bound to a display object.
    bool boundToDisplayObject = false;

    // The classes Object.registerClass registered in this context.
    LegacyClassRegistry& classRegistry() { return m_classRegistry; }

private:
    SecurityDomain* m_domain;
    std::string m_realURL;
    UrlResolution m_identity;
    int m_contentVersion;
    bool m_trustedRealm = false;
    RealmPolicy* m_realmPolicy = nullptr;
    LegacyClassRegistry m_classRegistry;
};

// One violation of the local sandbox rules, as reported to the table.
struct SecurityViolationReport {
    std::string callerURL;
    std::string other;   // the other URL, or a host
    int contentVersion = 0;
};

class SecurityContextTable {
public:
    SecurityContextTable();
    ~SecurityContextTable();
    SecurityContextTable(const SecurityContextTable&) = delete;
    SecurityContextTable& operator=(const SecurityContextTable&) = delete;

    // The context of the application's own content (sandbox "application").
    SecurityContext& applicationContext() { return *m_application; }
    // A new context of its own domain for content from 'url'.
    SecurityContext& makeContext(std::string_view url, SandboxType sandbox, int contentVersion);
    // The context for 'url', made on request (marked so) when none has it as
    // its identity: "app:" and "app-storage:" URLs are application content,
    // file URLs localWithFile, anything else remote.
    SecurityContext& contextForURL(std::string_view url, int contentVersion);

    void reportViolation(std::string callerURL, std::string other, int contentVersion);
    // The reports so far, oldest first (at most kMaxViolations kept).
    const std::vector<SecurityViolationReport>& violations() const { return m_violations; }
    static constexpr size_t kMaxViolations = 64;

private:
    std::vector<std::unique_ptr<SecurityDomain>> m_domains;
    std::vector<std::unique_ptr<SecurityContext>> m_contexts;
    SecurityContext* m_application;
    std::vector<SecurityViolationReport> m_violations;
};

} // namespace coreplayer
