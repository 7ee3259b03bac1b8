#include "player/core/security/SecurityContext.h"

#include "player/core/security/CrossDomainRequest.h"
#include "player/core/url/UrlText.h"

namespace coreplayer {

const char* sandboxTypeName(SandboxType type)
{
    static constexpr const char* kNames[] = { "remote", "localWithFile", "localWithNetwork", "localTrusted",
        "runtime", "application" };
    int index = int(type);
    return index >= 0 && index < 6 ? kNames[index] : "";
}

SandboxType sandboxForURL(std::string_view url)
{
    UrlResolution resolution(url);
    if (resolution.kind() == UrlKind::Application || resolution.kind() == UrlKind::ApplicationStorage)
        return SandboxType::Application;
    return resolution.isFile() ? SandboxType::LocalWithFile : SandboxType::Remote;
}

SecurityDomain::SecurityDomain() = default;
SecurityDomain::~SecurityDomain() = default;

SecurityContext::SecurityContext(SecurityDomain* domain, std::string url, int contentVersion)
    : m_domain(domain)
    , m_realURL(std::move(url))
    , m_identity(m_realURL)
    , m_contentVersion(contentVersion)
{
}

SecurityContextTable::SecurityContextTable()
{
    m_application = &makeContext("app:/", SandboxType::Application, 0);
    m_application->domain()->applicationFlag = true;
}

SecurityContextTable::~SecurityContextTable()
{
    // Pending requests of a domain may name contexts: they go first.
    for (auto& domain : m_domains)
        domain->pending.clear();
}

SecurityContext& SecurityContextTable::makeContext(std::string_view url, SandboxType sandbox, int contentVersion)
{
    auto domain = std::make_unique<SecurityDomain>();
    domain->sandbox = sandbox;
    m_contexts.push_back(std::make_unique<SecurityContext>(domain.get(), std::string(url), contentVersion));
    m_domains.push_back(std::move(domain));
    return *m_contexts.back();
}

SecurityContext& SecurityContextTable::contextForURL(std::string_view url, int contentVersion)
{
    for (auto& context : m_contexts) {
        if (context->identityURL() == url)
            return *context;
    }
    SecurityContext& made = makeContext(url, sandboxForURL(url), contentVersion);
    made.createdOnRequest = true;
    return made;
}

void SecurityContextTable::reportViolation(std::string callerURL, std::string other, int contentVersion)
{
    if (m_violations.size() >= kMaxViolations)
        m_violations.erase(m_violations.begin());
    m_violations.push_back({ std::move(callerURL), std::move(other), contentVersion });
}

} // namespace coreplayer
