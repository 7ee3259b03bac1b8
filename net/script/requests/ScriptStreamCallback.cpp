#include "net/script/requests/ScriptStreamCallback.h"

#include "player/core/streams/AcceptedResponseURL.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer {

ScriptStreamCallback::Notification::Notification(ScriptStreamCallback& callback) : m_callback(callback) { ++m_callback.m_depth; }

ScriptStreamCallback::Notification::~Notification()
{
    if (--m_callback.m_depth == 0 && m_callback.detached())
        m_callback.letGo();
}

ScriptStreamCallback::ScriptStreamCallback(CorePlayer& player, qorex::OxmObject& owner, SecurityContext* context)
    : m_player(player)
    , m_roots {&owner, &owner, context}
    , m_root(std::make_unique<KKgc::GCRoot>(owner.gc(), &m_roots, sizeof m_roots))
    , m_provider(std::make_unique<CurlURLStreamProvider>(requestsOf(player).streamHost(), *this, requestsOf(player).streamLoader()))
{
}

ScriptStreamCallback::~ScriptStreamCallback()
{
    m_provider.reset();
    letGo();
}

void ScriptStreamCallback::letGo()
{
    m_roots = {nullptr, nullptr, nullptr};
    m_root.reset();
}

void ScriptStreamCallback::detach()
{
    if (detached())
        return;
    if (!m_provider->cancelled())
        m_provider->cancelAndRelease();
    m_roots.owner = nullptr;
    if (!busy())
        letGo();
}

void ScriptStreamCallback::requestCrossDomainDecision(const std::string& url, const std::vector<std::string>& headerNames,
                                                      Answer answer, bool headersOnly)
{
    SecurityContext* requester = context();
    const DomainMatch match = usesExactDomains(requester) ? DomainMatch::Exact : DomainMatch::NonExact;
    CorePlayer* player = &m_player;
    const int32_t id = m_provider->id();
    auto check = std::make_unique<CrossDomainRequest>(securityOf(m_player).host(), requester, securityContextURL(requester), url, match,
        [player, id, answer = std::move(answer)](CrossDomainRequest& request, bool allowed) {
            auto* provider = dynamic_cast<CurlURLStreamProvider*>(globalsOf(*player).asyncManager().findRegistered(id));
            if (auto* self = provider ? dynamic_cast<ScriptStreamCallback*>(&provider->callback()) : nullptr)
                answer(*self, allowed, request.needsHeaders);
        });
    if (!headerNames.empty()) {
        check->needsData = !headersOnly;
        check->needsHeaders = true;
        check->headerNames = headerNames;
    }
    securityOf(m_player).checkURLRequestSecurity(std::move(check));
}

std::optional<std::string> ScriptStreamCallback::acceptedResponseURL(const std::string& url, const std::string& requestURL)
{
    return coreplayer::acceptedResponseURL(m_provider->host(), url, requestURL, securityContextURL(context()));
}

} // namespace coreplayer
