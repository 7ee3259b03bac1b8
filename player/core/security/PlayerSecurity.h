#pragma once
// The player's URL and navigation security: which URLs content may fetch,
// open or call, the domains of URLs, script access to the host page,
// privileged contexts and the cross-domain permission decision; the
// player's security contexts and the switches content and its host set.
// The player holds one; it asks the player, through the host it installs,
// for what the platform decides (URL resolution, the host page, the
// local-security notice).

#include "player/core/security/EmbeddingModes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {

class CTGlobals;
class CrossDomainRequest;
class PolicyFileDecider;
class SecurityContext;
class SecurityContextTable;
class SecurityHost;
class UrlResolution;

class PlayerSecurity {
public:
    PlayerSecurity(CTGlobals& globals, std::unique_ptr<SecurityHost> host);
    ~PlayerSecurity();
    PlayerSecurity(const PlayerSecurity&) = delete;
    PlayerSecurity& operator=(const PlayerSecurity&) = delete;

    // What the security asks of the player.
    SecurityHost& host() const { return *m_host; }
    SecurityContextTable& securityContexts() { return *m_securityContexts; }
    // The context a movie's or timeline's opaque key names: one of this
    // player's contexts, else null (a VM movie's key is the VM's own, not
    // a context; no key; a context already gone).
    SecurityContext* contextOfKey(const void* key) const;
    // The table's lists go while the player's collector exists (its teardown).
    void dropContexts();
    SecurityContext* rootSecurityContext() const { return m_rootSecurityContext; }
    void setRootSecurityContext(SecurityContext* context) { m_rootSecurityContext = context; }
    // The content whose code runs now, and the content on whose behalf
    // security-sensitive changes are made; set through the scopes of
    // player/core/security/SecurityContextTable.h.
    SecurityContext* currentSecurityContext() const { return m_currentSecurityContext; }
    void setCurrentSecurityContext(SecurityContext* context) { m_currentSecurityContext = context; }
    SecurityContext* actingSecurityContext() const { return m_actingSecurityContext; }
    void setActingSecurityContext(SecurityContext* context) { m_actingSecurityContext = context; }
    // Violations reach the debugger only while this is set; the local
    // security notice may show only while the second is set.
    bool reportsSecurityViolations() const { return m_reportSecurityViolations; }
    void setReportsSecurityViolations(bool on) { m_reportSecurityViolations = on; }
    bool localSecurityNoticeAllowed() const { return m_localSecurityNoticeAllowed; }
    void setLocalSecurityNoticeAllowed(bool on) { m_localSecurityNoticeAllowed = on; }
    // Set while the older engine's global object of a realm is made.
    bool creatingLegacyGlobalObject() const { return m_creatingLegacyGlobalObject; }
    void setCreatingLegacyGlobalObject(bool on) { m_creatingLegacyGlobalObject = on; }
    // A player trusted as a whole trusts its local content.
    bool trustedPlayer() const { return m_trustedPlayer; }
    void setTrustedPlayer(bool on) { m_trustedPlayer = on; }
    // The URL of a policy file content asked for (the policy-file
    // manager's load); recorded while no manager loads it.
    void loadPolicyFile(SecurityContext* context, std::string url);
    const std::vector<std::string>& requestedPolicyFiles() const { return m_requestedPolicyFiles; }
    // allowScriptAccess: 0 not set, 1 "always", 2 "never", 3 "sameDomain";
    // allowNetworking: 0 "all", 1 "internal", 2 "none".
    ScriptAccessMode allowScriptAccessMode() const { return m_allowScriptAccess; }
    void setAllowScriptAccessMode(ScriptAccessMode mode) { m_allowScriptAccess = mode; }
    NetworkingMode allowNetworkingMode() const { return m_allowNetworking; }
    void setAllowNetworkingMode(NetworkingMode mode) { m_allowNetworking = mode; }
    const char* allowNetworkingName() const;
    const char* allowScriptAccessName() const;
    // Set while a mouse-up or key event is dispatched.
    bool handlingUserAction() const { return m_handlingUserAction; }
    void setHandlingUserAction(bool on) { m_handlingUserAction = on; }
    // The general clipboard may be read while getTimer() is below the
    // deadline: the keyboard layer opens the window just before a paste
    // event (clipboardPasteWindow ms) and closes it (-1) after any edit key
    // event. 0 at start.
    static constexpr int32_t kClipboardPasteWindow = 15000;
    int32_t clipboardPasteWindow() const { return kClipboardPasteWindow; }
    int64_t clipboardReadDeadline() const { return m_clipboardReadDeadline; }
    void setClipboardReadDeadline(int64_t deadline) { m_clipboardReadDeadline = deadline; }
    int privilegedCallDepth() const { return m_privilegedCallDepth; }
    bool isPrivilegedContext(const SecurityContext* context) const;
    // 0 no URL or domain, 1 allowed, 5 local file, 6 local sandbox, 7 forbidden
    // protocol, 8 allowNetworking, 9 restricted port, 10 script URL, 11
    // restricted body without a user action. 'requestKind': 1 data, 2 movie
    // or image, 3 sound, 5 window navigation.
    int classifyNavigationURL(std::string_view url, SecurityContext* context, unsigned requestKind, bool restrictedBody);
    bool isNavigationSchemeAllowed(std::string_view url, SecurityContext* context, bool userAction);
    bool canScriptAccess(SecurityContext* context, bool forNavigation);
    // The context of the page that hosts the player: status 0 with a
    // context, 1 none known, other values failures.
    void securityContextForURL(int& status, SecurityContext*& context, bool which);
    std::string getURLDomain(std::string_view url, bool exact);
    // "local" for a file kind URL; otherwise the player's domain of the URL
    // ("http://" and the authority host for web and ftp URLs). The domain
    // is exact when 'exact' is set or the context compares exact domains.
    // False (and 'out' empty) when the URL is empty.
    bool securityDomainName(const UrlResolution& url, std::string& out, const SecurityContext* context, bool exact);
    bool isSameURLDomain(std::string_view a, std::string_view b, bool exact);
    bool isSameURLDomainForRequest(std::string_view url, const UrlResolution& resolution, bool exact);
    // Decides at once or hands the request to the policy-file manager:
    // 1 allowed, 4 denied (completed and destroyed), 3 pending.
    int checkURLRequestSecurity(std::unique_ptr<CrossDomainRequest> request);
    // 1 allowed, 4 denied, 3 pending (the request is discarded), 0 undecided.
    int checkURLRequestSecuritySync(SecurityContext* context, std::string_view url);
    // The two site texts of the scheme-change question: the requester's and
    // the target's exact domains, "https:" before the target's and the
    // requester's scheme before its own when the target alone is https.
    std::pair<std::string, std::string> schemeChangeSites(std::string_view requesterURL, std::string_view targetURL);
    // Old content changing scheme within its domain; called by the policy-file manager.
    bool checkSchemeChangePermission(std::unique_ptr<CrossDomainRequest>& request);
    // While the privileged call a URL request makes runs.
    void enterPrivilegedCall() { ++m_privilegedCallDepth; }
    void leavePrivilegedCall()
    {
        if (m_privilegedCallDepth > 0)
            --m_privilegedCallDepth;
    }
    void setPolicyFileDecider(PolicyFileDecider* decider) { m_policyFiles = decider; }
    // The player keeps the decider and destroys it in its teardown, after
    // its asynchronous objects were cancelled and while its collector still
    // exists (policy files are roots of it), also when the player ends
    // itself; its host keeps nothing to tear down.
    void adoptPolicyFileDecider(std::unique_ptr<PolicyFileDecider> decider);
    // Destroys the decider the player keeps (its teardown).
    void dropOwnedPolicyFileDecider();
    PolicyFileDecider* policyFileDecider() const { return m_policyFiles; }
    // Security.disableOXM1Loading: older-engine movies are not to be loaded.
    bool oxm1LoadingDisabled() const { return m_oxm1LoadingDisabled; }
    void setOxm1LoadingDisabled(bool disabled) { m_oxm1LoadingDisabled = disabled; }
    // Completes a permission request (nothing once the player stops); a
    // refusal is told to the debugger.
    void completePermission(std::unique_ptr<CrossDomainRequest> request, bool allowed);
    bool urlPathsDiffer(std::string_view a, std::string_view b);


private:
    CTGlobals& m_globals;
    std::unique_ptr<SecurityHost> m_host;
    std::unique_ptr<SecurityContextTable> m_securityContexts;
    SecurityContext* m_rootSecurityContext = nullptr;
    SecurityContext* m_currentSecurityContext = nullptr;
    SecurityContext* m_actingSecurityContext = nullptr;
    bool m_reportSecurityViolations = false;
    bool m_localSecurityNoticeAllowed = true;
    bool m_creatingLegacyGlobalObject = false;
    bool m_trustedPlayer = false;
    std::vector<std::string> m_requestedPolicyFiles;
    PolicyFileDecider* m_policyFiles = nullptr;
    std::unique_ptr<PolicyFileDecider> m_ownedPolicyFiles;
    bool m_oxm1LoadingDisabled = false;
    ScriptAccessMode m_allowScriptAccess = ScriptAccessMode::NotSet;
    NetworkingMode m_allowNetworking = NetworkingMode::All;
    bool m_handlingUserAction = false;
    int m_privilegedCallDepth = 0;
    int64_t m_clipboardReadDeadline = 0;
};

} // namespace coreplayer
