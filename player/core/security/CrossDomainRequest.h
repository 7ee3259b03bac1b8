#pragma once
// A cross-domain permission request: may content of 'context' (whose URL is
// the requester URL) reach the target URL? Decided at once by the player's
// rules or later by the policy-file manager; the completion runs at most
// once with the decision, and not at all once the player shuts down or has
// aborted its content (its security host says which).
//
// Plain memory registered with the player's collector as a root (its own
// range), so the contexts it names stay alive while it waits.

#include "gc/roots/GCRoot.h"
#include "net/address/SocketAddress.h"
#include "player/core/url/UrlResolution.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class SecurityContext;
class SecurityHost;

// Exact-domain kinds: 0 none, 1 exact, 2 non-exact domains.
enum class DomainMatch : int { None = 0, Exact = 1, NonExact = 2 };

class CrossDomainRequest : public KKgc::GCRoot {
public:
    using Completion = std::function<void(CrossDomainRequest& request, bool allowed)>;

    CrossDomainRequest(SecurityHost& host, SecurityContext* context, std::string requesterURL,
        std::string targetURL, DomainMatch match, Completion completion);
    // The question of a load of 'context': its real URL asks for
    // 'targetURL', with the domain matching of its realm.
    static std::unique_ptr<CrossDomainRequest> forLoad(SecurityHost& host, SecurityContext& context,
        std::string targetURL, Completion completion);
    ~CrossDomainRequest() override;
    CrossDomainRequest(const CrossDomainRequest&) = delete;
    CrossDomainRequest& operator=(const CrossDomainRequest&) = delete;

    SecurityContext* context() const { return m_context; }
    const std::string& requesterURL() const { return m_requesterURL; }
    // The target as given; once resolved, its resolution.
    const std::string& targetURL() const { return m_targetURL; }
    void setTargetURL(std::string url) { m_targetURL = std::move(url); }
    const UrlResolution& target() const { return m_target; }
    UrlResolution& target() { return m_target; }
    DomainMatch match() const { return m_match; }

    // The question of old content changing scheme within its domain applies.
    bool askSchemeChange = false;
    // The requester's real URL as it stands, and the target as the caller's
    // messages name it (the URL for loads, "host:port" for sockets).
    std::string requesterRealUrl;
    std::string targetLabel;
    // What must be granted: data access and the sending of custom headers
    // (with their names).
    bool needsData = true;
    bool needsHeaders = false;
    std::vector<std::string> headerNames;
    bool isLegacySocket = false;
    bool quiet = false;
    bool policyViaAlternateLoader = false;
    // The policy log writes its reason lines only on the first pass.
    bool reasonLogPending = true;
    // Socket requests: the address state (0 none, 1 given and fresh, 2 from
    // the realm, 3 learnt from a policy connection), host and port.
    int32_t addressState = 0;
    std::string socketHost;
    int32_t port = 0;
    // The address the policy check reached the host at (invalid: none), so
    // the connect goes where the policy came from.
    qnet::SocketAddress socketAddress;
    bool secureSocket = false;
    // Synchronous requests write 1 (allowed) or 4 (denied) into the result cell.
    bool synchronous = false;
    int* resultCell = nullptr;

    void complete(bool allowed);
    bool completed() const { return m_completed; }


private:
    SecurityHost& m_host;
    SecurityContext* m_context;
    std::string m_requesterURL;
    std::string m_targetURL;
    UrlResolution m_target;
    DomainMatch m_match;
    Completion m_completion;
    bool m_completed = false;
};

// The policy-file manager's side of a permission decision (the networking
// subsystem's). Either it decides at once (completes the request and
// answers 1 or 4; the caller destroys it) or it must wait for policy files
// (answers 3): then it takes the request, unless the request is synchronous
// (its result cell lives only during the call), which the caller discards.
class PolicyFileDecider {
public:
    virtual ~PolicyFileDecider() = default;
    virtual int decide(std::unique_ptr<CrossDomainRequest>& request) = 0;
    // Once per processed frame of the player.
    virtual void tick() { }
    // Security.loadPolicyFile of content in 'context'.
    virtual void loadPolicyFile(SecurityContext* context, const std::string& url) { (void)context, (void)url; }
};

} // namespace coreplayer
