#pragma once
// The player's permission broker for network users (URL streams,
// progressive downloads): a question is queued, checked by the player's URL
// security check on the next frame's run, and kept while it waits for a
// policy file; the answer reaches the asker's handle. It also hands the
// finished responses of HTTP policy-file loads (body, content type,
// status) to the policy-file manager, one per frame. It runs as an entry
// of the player's network callback list; its lists are the main thread's.

#include "net/permission/NetworkCallbackList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class HttpHeaders;
class PlayerSecurity;
class SecurityContext;

// The asker's side: decide() receives the answer once. The handle is
// shared: the broker keeps a reference while the question is open.
class PermissionCallback {
public:
    virtual ~PermissionCallback() = default;
    virtual void decide(bool allowed) = 0;
};
using PermissionHandle = std::shared_ptr<PermissionCallback>;

// The finished load of an HTTP policy file, waiting to be delivered.
struct PolicyResponse {
    bool ready = false;
    bool succeeded = false;
    bool enabled = true;
    std::string body;
    std::string url;
    std::string finalUrl;
    std::optional<std::string> contentType;
    int32_t httpStatus = 0;
};

class UrlPermissionBroker final : public NetworkCallback {
public:
    // The policy-file manager's meta-policy processing of one response.
    using PolicyDelivery = std::function<void(const std::string& url, const std::string& finalUrl, bool succeeded,
        std::string_view body, const HttpHeaders* headers)>;

    // Adds itself to 'callbacks' and leaves it when destroyed.
    UrlPermissionBroker(PlayerSecurity& security, NetworkCallbackList& callbacks, PolicyDelivery delivery);
    ~UrlPermissionBroker() override;
    UrlPermissionBroker(const UrlPermissionBroker&) = delete;
    UrlPermissionBroker& operator=(const UrlPermissionBroker&) = delete;

    // The context whose security context asks (its real URL is the
    // requester); each question keeps the one set when it was asked.
    void setRequestingContext(SecurityContext* context) { m_context = context; }
    // The player's setting that waives the checks.
    void setChecksWaived(bool waived) { m_checksWaived = waived; }

    // Answers at once while the player closes (no), when checks are waived
    // or the first waiting policy response is enabled (yes), or without a
    // requesting context (no); otherwise queues the question for the next
    // process().
    void requestPermission(const std::string& url, const PermissionHandle& handle);
    // Forgets the open question of 'handle' (its answer never comes).
    void cancel(const PermissionCallback* handle);
    // Each frame: checks the queued questions (newest first), keeps the ones
    // that wait for a policy file, then delivers at most one ready policy
    // response.
    void process();
    // A policy-file load's response joins the waiting list.
    void addPolicyResponse(std::unique_ptr<PolicyResponse> response);

    size_t queuedCount() const { return m_queued.size(); }
    size_t pendingCount() const { return m_pending.size(); }
    size_t waitingResponses() const { return m_responses.size(); }

    bool run() override
    {
        process();
        return false;
    }

private:
    // One open question; the request's completion finds it through a shared
    // ticket, so a cancelled question's late answer reaches no one.
    struct Ticket {
        UrlPermissionBroker* owner = nullptr;
        PermissionHandle handle;
        std::string url;
        SecurityContext* context = nullptr;
    };
    void completed(const std::shared_ptr<Ticket>& ticket, bool allowed);
    void deliver(PolicyResponse& response);

    PlayerSecurity& m_security;
    NetworkCallbackList& m_callbacks;
    PolicyDelivery m_delivery;
    SecurityContext* m_context = nullptr;
    bool m_checksWaived = false;
    std::vector<std::unique_ptr<PolicyResponse>> m_responses;
    std::vector<std::shared_ptr<Ticket>> m_pending;
    std::vector<std::shared_ptr<Ticket>> m_queued;
};

} // namespace coreplayer
