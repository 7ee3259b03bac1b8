/*
 * Gathers remoting bodies and headers until the transport takes them as one envelope; a take
 * empties the bodies but keeps the headers, so later envelopes repeat them.
 */
#include "net/script/connections/RemotingRequestBatch.h"

namespace coreplayer {

void RemotingRequestBatch::addBody(const std::string& targetUri, const std::string& responseUri, std::vector<uint8_t> body)
{
    if (m_closed || targetUri.empty())
        return;
    m_bodies.push_back({targetUri, responseUri, std::move(body)});
}

void RemotingRequestBatch::addHeader(const std::string& name, bool mustUnderstand, std::optional<std::vector<uint8_t>> value)
{
    if (m_closed || name.empty())
        return;
    setRemotingHeader(m_headers, name, mustUnderstand, std::move(value));
}

std::optional<std::vector<uint8_t>> RemotingRequestBatch::takeRequest()
{
    // Closing is not checked here, so bodies added before close can still be taken.
    if (m_bodies.empty())
        return std::nullopt;
    std::vector<uint8_t> request = writeRemotingEnvelope(m_version, m_headers, m_bodies);
    m_bodies.clear();
    return request;
}

} // namespace coreplayer
