#pragma once
// The player's table of security contexts and realms: it decides the
// sandbox type of new content, shares realms between contexts of one
// origin, keeps the one context of the settings host, makes the marked
// contexts of imported content ("[[IMPORT]]/") and of content loaded from
// bytes ("/[[DYNAMIC]]/n"), and answers the local-trust questions and the
// legacy security commands.
//
// Contexts and realms live on the player's collector. The table keeps them
// in two collected lists held in root memory, oldest first, for as long as
// it lives: the player's request and loader records name contexts through
// plain pointers. Searches run from the oldest, so the oldest match wins.
// Main thread only.
//
// The scopes at the end make a context current (and acting) on the
// player's security while native code runs on behalf of some content.

#include "gc/containers/GCList.h"
#include "gc/roots/GCRoot.h"
#include "player/core/security/SecurityContext.h"

#include <memory>
#include <string>
#include <vector>

#include <optional>

namespace coreplayer {

class CTGlobals;
class PlayerSecurity;
class SecurityHost;

// The identity strings the application and runtime policies answer with.
struct SandboxIdentity {
    std::string applicationId;       // "#appid/" + this for shared objects
    std::string publisherId;         // empty when the application has none
    std::string applicationIdentity; // the application's storage domain name
    std::string localStoreFolder;    // the application's "Local Store" folder
    std::string runtimeApplicationId;
    std::string runtimeSecondIdentity;
};

// The movie a context is made for: its identity and whether its load flags
// ask for a private realm.
struct SecurityMovie {
    const void* movie = nullptr;
    bool privateRealm = false;
};

// One violation of the local sandbox rules that the URL rules noted.
struct SecurityViolationReport {
    std::string callerURL;
    std::string other;   // the other URL, or a host
    int contentVersion = 0;
};

// What runLegacySecurityCommand works on. Arguments are texts (null texts
// skipped); the result is undefined, a boolean or a string.
struct LegacySecurityCommand {
    int32_t command = 0;
    std::vector<std::optional<std::string>> arguments;
    enum class ResultKind { Undefined, Boolean, String } resultKind = ResultKind::Undefined;
    bool booleanResult = false;
    std::string stringResult;
};

class SecurityContextTable {
public:
    SecurityContextTable(CTGlobals& globals, PlayerSecurity& security);
    // Every context and realm loses its table; the lists go.
    ~SecurityContextTable();
    SecurityContextTable(const SecurityContextTable&) = delete;
    SecurityContextTable& operator=(const SecurityContextTable&) = delete;

    // The security that holds the table, and what it asks of the player.
    PlayerSecurity& security() const { return m_security; }
    SecurityHost& host() const;
    CTGlobals& globals() const { return m_globals; }
    SandboxIdentity& identity() { return m_identity; }

    // ---- Finding and making ----
    SecurityContext* getSettingsHostContext();
    SecurityDomain* findOrCreateSecurityDomain(const UrlResolution& url, SandboxType type, bool exact,
        const SecurityMovie* movie, bool ownerMatch, void* owner);
    SecurityContext* findOrCreateContext(const UrlResolution& url, int32_t version, bool tv3Content, bool provisional,
        int requestedType, const SecurityMovie* movie, bool ownerMatch, void* owner, bool alwaysCreate);
    SecurityContext* getContextForContent(const UrlResolution& url, int32_t version, bool tv3Content, int requestedType,
        const SecurityMovie* movie, bool ownerMatch, void* owner, bool alwaysCreate);
    SecurityContext* getContextForURL(const UrlResolution& url, int32_t version);
    SecurityContext* getLegacyContextForURL(const UrlResolution& url);
    SecurityContext* getProvisionalContextForURL(const UrlResolution& url);
    SecurityContext* createImportContext(SecurityContext* parent, const UrlResolution& realUrl, bool urlOnly,
        const void* movie);
    SecurityContext* createDynamicContext(SecurityContext* parent, bool urlOnly, bool tv3Content, const void* movie);
    SecurityContext* copyContext(SecurityContext* context);
    SecurityDomain* realmForHost(std::string_view host);
    SandboxType sandboxTypeForURL(const UrlResolution& url, int32_t version, int requestedType);

    // The context a movie's code runs in: the context of its URL (made for
    // the movie when none is listed yet).
    SecurityContext* contextForMovieURL(std::string_view url, int32_t version);
    // A context of realms of its own with a given sandbox type: the
    // application's own context and stand-ins for content of any sandbox.
    SecurityContext* makeContext(std::string_view url, SandboxType type, int32_t version);
    // The context of the application's content ("app:/", made on first use).
    SecurityContext& applicationContext();
    // The runtime's own context (a fixed http URL in the runtime realm).
    SecurityContext& runtimeContext();
    static constexpr const char* kRuntimeIdentityURL = "http://runtime.zolvo.invalid/runtime.qvx";

    // ---- Bulk operations of the player ----
    void clearLegacyGlobalObjects();      // all but the settings-host realm
    void clearScriptDomains();            // scriptDomain and domainObject
    void clearScriptSecurityDomains();
    void deleteLegacyQueues();
    void clearLoaderObject(const void* object);
    uint32_t contextCount() const;
    uint32_t realmCount() const;
    SecurityContext* contextAt(uint32_t index) const;
    // The listed context at 'key' (an address kept for a context); null
    // when 'key' is no context of this table's.
    SecurityContext* listedContext(const void* key) const;

    // ---- Violations ----
    // Sends the violation to an attached debugger while reports are on.
    void reportViolation(int code, std::string_view urlA, std::string_view urlB);
    // The local-sandbox violations the URL rules noted, oldest first (at
    // most kMaxViolations kept).
    void recordLocalViolation(std::string callerURL, std::string other, int contentVersion);
    const std::vector<SecurityViolationReport>& violations() const { return m_violations; }
    static constexpr size_t kMaxViolations = 64;

    // ---- Local trust and the notice ----
    bool isLocallyTrusted(std::string_view url);
    void showLocalSecurityNotice(std::string_view url, std::string_view other, bool otherIsLocal, int32_t versionA,
        int32_t versionB);
    void openLocalSecuritySettings(std::string_view path);
    int32_t noticeState() const { return m_noticeState; }

    int32_t dynamicCounter() const { return m_dynamicCounter; }

private:
    friend class SecurityContext;
    friend class SecurityDomain;
    struct Held {
        explicit Held(KKgc::GC* gc) : contexts(gc, 0), realms(gc, 0) { }
        KKgc::GCList<SecurityContext> contexts;
        KKgc::GCList<SecurityDomain> realms;
    };
    Held& held();
    void unlink(SecurityContext* context);
    void unlink(SecurityDomain* realm);
    SecurityContext* newContext(const void* movie, const UrlResolution& url, int32_t version, bool tv3Content,
        bool provisional, SecurityDomain* exact, SecurityDomain* superdomain);
    SecurityDomain* newRealm(SandboxType type, const UrlResolution& url, bool exact);
    void* ownerOfRealm(SecurityDomain* realm) const;

    CTGlobals& m_globals;
    PlayerSecurity& m_security;
    SandboxIdentity m_identity;
    std::unique_ptr<Held> m_held;
    std::unique_ptr<KKgc::GCRoot> m_root;
    SecurityContext* m_settingsHostContext = nullptr;
    SecurityContext* m_applicationContext = nullptr;
    SecurityContext* m_runtimeContext = nullptr;
    int32_t m_noticeState = 0;
    int32_t m_dynamicCounter = 1;
    // The import pattern compiled once (matches compile it again).
    bool m_importPatternReady = false;
    std::vector<SecurityViolationReport> m_violations;
    // The URL each of the last few movie URLs stands for: code asks for its
    // movie's context on every access check (a stage property read, say),
    // and parsing the URL would be most of the cost.
    struct MovieUrl {
        std::string url;
        std::string identity;
    };
    static constexpr size_t kMovieUrls = 4;
    MovieUrl m_movieUrls[kMovieUrls];
    size_t m_nextMovieUrl = 0;
};

// Commands 0 allowDomain, 1 allowInsecureDomain, 2 loadPolicyFile, 3 and 4
// (settings-host content only), 5 sandboxType; others do nothing.
void runLegacySecurityCommand(PlayerSecurity& security, LegacySecurityCommand& record);

// ---- Scopes (destroyed in reverse order of construction) ----

class SecurityContextScope {
public:
    explicit SecurityContextScope(PlayerSecurity& security);
    SecurityContextScope(PlayerSecurity& security, SecurityContext* context);
    ~SecurityContextScope();
    SecurityContextScope(const SecurityContextScope&) = delete;
    SecurityContextScope& operator=(const SecurityContextScope&) = delete;

    void set(SecurityContext* context);
    bool changed() const { return m_changed; }

private:
    PlayerSecurity& m_security;
    bool m_changed = false;
    SecurityContext* m_savedCurrent = nullptr;
    SecurityContext* m_savedActing = nullptr;
};

class SettingsHostScope {
public:
    explicit SettingsHostScope(PlayerSecurity& security);
    ~SettingsHostScope();
    SettingsHostScope(const SettingsHostScope&) = delete;
    SettingsHostScope& operator=(const SettingsHostScope&) = delete;

private:
    SecurityContextScope m_scope;
};

class SecurityViolationReportScope {
public:
    SecurityViolationReportScope(PlayerSecurity& security, bool flag);
    ~SecurityViolationReportScope();
    SecurityViolationReportScope(const SecurityViolationReportScope&) = delete;
    SecurityViolationReportScope& operator=(const SecurityViolationReportScope&) = delete;

private:
    PlayerSecurity& m_security;
    bool m_saved;
};

class LocalSecurityNoticeScope {
public:
    LocalSecurityNoticeScope(PlayerSecurity& security, bool flag);
    ~LocalSecurityNoticeScope();
    LocalSecurityNoticeScope(const LocalSecurityNoticeScope&) = delete;
    LocalSecurityNoticeScope& operator=(const LocalSecurityNoticeScope&) = delete;

private:
    PlayerSecurity& m_security;
    bool m_saved;
};

class NoSecurityContextScope {
public:
    explicit NoSecurityContextScope(PlayerSecurity& security);
    ~NoSecurityContextScope();
    NoSecurityContextScope(const NoSecurityContextScope&) = delete;
    NoSecurityContextScope& operator=(const NoSecurityContextScope&) = delete;

private:
    PlayerSecurity& m_security;
    SecurityContext* m_saved;
};

} // namespace coreplayer
