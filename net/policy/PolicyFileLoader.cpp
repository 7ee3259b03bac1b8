/*
 * Fetches one URL through a stream provider that is given this object to report to: start sends
 * the request, onData gathers the body, and end hands the result to the receiver at most once.
 */
#include "net/policy/PolicyFileLoader.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/CurlURLStreamProvider.h"

namespace coreplayer {

PolicyFileLoader::PolicyFileLoader(PolicyFileReceiver& receiver, std::string url, size_t limit)
    : m_receiver(receiver)
    , m_url(std::move(url))
    , m_buffer(limit)
{
}

PolicyFileLoader::~PolicyFileLoader() = default;

void PolicyFileLoader::start(CorePlayer& player, StreamLoader& loader)
{
    m_provider = std::make_unique<CurlURLStreamProvider>(requestsOf(player).streamHost(), *this, loader);
    URLStreamRequest request;
    request.url.set(m_url);
    request.security = UrlStreamSecurity { securityOf(player).securityContexts().getSettingsHostContext(), 0 };
    request.securityVersion = contentVersionOf(player);
    m_provider->setRequest(std::move(request));
    // Runs last, because the request must be set by then and end reads m_provider for the final
    // URL.
    m_provider->start();
}

void PolicyFileLoader::onData(const uint8_t* bytes, size_t length)
{
    if (!m_done)
        m_buffer.append(bytes, length);
}

void PolicyFileLoader::end(bool succeeded)
{
    if (m_done)
        return;
    // Set before the receiver is called, so a nested or repeated end cannot report twice.
    m_done = true;
    // A file the buffer could not hold is not the file.
    if (!m_buffer.terminate())
        succeeded = false;
    const std::string finalURL = !m_provider || m_provider->finalURL().empty() ? m_url : m_provider->finalURL();
    // The text is a view into m_buffer, so a receiver that needs it beyond this loader's life must
    // copy it.
    m_receiver.policyFileLoaded(m_url, finalURL, succeeded, m_buffer.text(), m_headers.hasHeaders() ? &m_headers : nullptr);
}

} // namespace coreplayer
