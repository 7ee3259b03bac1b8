/*
 * Carries each permission question from requestPermission() to the asker's decide(). A question
 * that cannot be answered at once becomes a Ticket in m_queued; process() moves it to m_pending
 * and starts the security check, whose completion comes back through completed(). The lists own
 * the tickets while the check's callback holds a weak pointer, so dropping a ticket from the lists
 * is enough to silence a late answer. Policy responses wait in m_responses and share process() for
 * their delivery.
 */
#include "net/permission/UrlPermissionBroker.h"

#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityHost.h"
#include "player/core/streams/HttpHeaders.h"

#include <algorithm>

namespace coreplayer {

UrlPermissionBroker::UrlPermissionBroker(PlayerSecurity& security, NetworkCallbackList& callbacks,
    PolicyDelivery delivery)
    : m_security(security)
    , m_callbacks(callbacks)
    , m_delivery(std::move(delivery))
{
    m_callbacks.add(this);
}

UrlPermissionBroker::~UrlPermissionBroker()
{
    m_context = nullptr;
    m_responses.clear();
    // The requests themselves belong to the security check or the
    // policy-file manager: their completions find a ticket without owner.
    for (auto* list : { &m_pending, &m_queued })
        for (const std::shared_ptr<Ticket>& ticket : *list) {
            // A completion may be holding the ticket at this moment; the null owner tells it to do
            // nothing.
            ticket->owner = nullptr;
            ticket->handle.reset();
        }
    m_pending.clear();
    m_queued.clear();
    m_callbacks.remove(this);
}

void UrlPermissionBroker::requestPermission(const std::string& url, const PermissionHandle& handle)
{
    if (!handle)
        return;
    // Closing outranks the waiver: a closing player refuses even when checks are waived.
    if (m_security.host().closingOrAborted()) {
        handle->decide(false);
        return;
    }
    if (m_checksWaived || (!m_responses.empty() && m_responses.front()->enabled)) {
        handle->decide(true);
        return;
    }
    if (!m_context) {
        handle->decide(false);
        return;
    }
    auto ticket = std::make_shared<Ticket>();
    ticket->owner = this;
    ticket->handle = handle;
    ticket->url = url;
    ticket->context = m_context;
    m_queued.push_back(std::move(ticket));
}

void UrlPermissionBroker::completed(const std::shared_ptr<Ticket>& ticket, bool allowed)
{
    // The handle is taken and the ticket unlisted before decide(), which may ask again or cancel
    // and so change both lists.
    PermissionHandle handle = std::move(ticket->handle);
    ticket->owner = nullptr;
    for (auto* list : { &m_pending, &m_queued })
        list->erase(std::remove(list->begin(), list->end(), ticket), list->end());
    if (handle)
        handle->decide(allowed);
}

void UrlPermissionBroker::cancel(const PermissionCallback* handle)
{
    for (auto* list : { &m_pending, &m_queued }) {
        auto found = std::find_if(list->begin(), list->end(),
            [handle](const std::shared_ptr<Ticket>& ticket) { return ticket->handle.get() == handle; });
        if (found != list->end()) {
            (*found)->handle.reset();
            (*found)->owner = nullptr;
            list->erase(found);
        }
    }
}

void UrlPermissionBroker::process()
{
    // Tested afresh each round, so a question asked from a decide() during this loop is still
    // checked in the same frame.
    while (!m_queued.empty()) {
        std::shared_ptr<Ticket> ticket = std::move(m_queued.back());
        m_queued.pop_back();
        SecurityContext* context = ticket->context;
        if (!context) {
            if (PermissionHandle handle = std::move(ticket->handle))
                handle->decide(false);
            continue;
        }
        // The question may be answered during the check (at once) or much
        // later by the policy-file manager; the ticket outlives either.
        std::weak_ptr<Ticket> weak = ticket;
        auto request = CrossDomainRequest::forLoad(m_security.host(), *context, ticket->url,
            [weak](CrossDomainRequest&, bool allowed) {
                // An expired ticket or a null owner means the question was answered or cancelled,
                // or the broker is gone.
                std::shared_ptr<Ticket> held = weak.lock();
                if (held && held->owner)
                    held->owner->completed(held, allowed);
            });
        request->targetLabel = ticket->url;
        request->requesterRealUrl = context->getRealURL();
        // Pending until answered: an answer during the check takes it off
        // the list again, otherwise it waits for a policy file.
        m_pending.push_back(ticket);
        m_security.checkURLRequestSecurity(std::move(request));
    }
    for (auto entry = m_responses.begin(); entry != m_responses.end(); ++entry) {
        if (!(*entry)->ready)
            continue;
        // Taken out of the list before delivery, so a delivery that adds responses cannot disturb
        // it. The break is needed as well: erase() has made the iterator invalid.
        std::unique_ptr<PolicyResponse> response = std::move(*entry);
        m_responses.erase(entry);
        deliver(*response);
        break;
    }
}

void UrlPermissionBroker::addPolicyResponse(std::unique_ptr<PolicyResponse> response)
{
    if (response)
        m_responses.push_back(std::move(response));
}

void UrlPermissionBroker::deliver(PolicyResponse& response)
{
    if (!response.enabled || !m_delivery)
        return;
    // The body becomes a C string in place: its last byte is cut.
    if (!response.body.empty())
        response.body.back() = '\0';
    std::string headerText;
    if (response.contentType)
        headerText = "Content-Type: " + *response.contentType + "\r\n\r\n";
    HttpHeaders headers(headerText, HttpHeaders::kAsGiven);
    // Redirect statuses count as success: 304 passes, 404 does not.
    bool success = response.succeeded && response.httpStatus >= 200 && response.httpStatus < 400;
    // Ends at the first NUL, so a NUL inside the body cuts it there. The view and the headers live
    // only until this call returns.
    std::string_view body(response.body.c_str());
    m_delivery(response.url, response.finalUrl, success, body, &headers);
}

} // namespace coreplayer
