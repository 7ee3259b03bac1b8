#include "player/core/security/CrossDomainRequest.h"

#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityHost.h"

namespace coreplayer {

CrossDomainRequest::CrossDomainRequest(SecurityHost& host, SecurityContext* context, std::string requesterURL,
    std::string targetURL, DomainMatch match, Completion completion)
    : KKgc::GCRoot(host.collector(), this, sizeof(CrossDomainRequest))
    , m_host(host)
    , m_context(context)
    , m_requesterURL(std::move(requesterURL))
    , m_targetURL(std::move(targetURL))
    , m_target(m_targetURL)
    , m_match(match)
    , m_completion(std::move(completion))
{
    if (context)
        requesterRealUrl = context->getRealURL();
    targetLabel = m_targetURL;
}

std::unique_ptr<CrossDomainRequest> CrossDomainRequest::forLoad(SecurityHost& host, SecurityContext& context,
    std::string targetURL, Completion completion)
{
    const DomainMatch match = context.usesExactRealm() ? DomainMatch::Exact : DomainMatch::NonExact;
    return std::make_unique<CrossDomainRequest>(host, &context, context.getRealURL(), std::move(targetURL), match,
        std::move(completion));
}

CrossDomainRequest::~CrossDomainRequest() = default;

void CrossDomainRequest::complete(bool allowed)
{
    if (m_completed)
        return;
    m_completed = true;
    if (m_host.closingOrAborted())
        return;
    if (synchronous && resultCell)
        *resultCell = allowed ? 1 : 4;
    if (m_completion)
        m_completion(*this, allowed);
}

} // namespace coreplayer
