#pragma once
// The batch of a remoting connection as its HTTP transport sends it: the
// bodies collected since the last request and the headers that go with
// every request, taken as one envelope per player tick.

#include "net/script/connections/RemotingBatch.h"
#include "net/script/connections/RemotingEnvelope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

class RemotingRequestBatch final : public RemotingBatch {
public:
    // 'version' is the connection's object encoding (0 for the legacy one).
    explicit RemotingRequestBatch(uint16_t version = 0) : m_version(version) { }

    // An empty target is no call; nothing is taken once closed.
    void addBody(const std::string& targetUri, const std::string& responseUri, std::vector<uint8_t> body) override;
    void addHeader(const std::string& name, bool mustUnderstand, std::optional<std::vector<uint8_t>> value) override;
    void close() override { m_closed = true; }
    bool isClosed() const override { return m_closed; }

    // The envelope of the waiting bodies with every header, which consumes
    // the bodies; none when no body waits.
    std::optional<std::vector<uint8_t>> takeRequest();
    size_t waitingBodies() const { return m_bodies.size(); }
    const std::vector<RemotingHeader>& headers() const { return m_headers; }

private:
    uint16_t m_version;
    std::vector<RemotingHeader> m_headers;
    std::vector<RemotingBody> m_bodies;
    bool m_closed = false;
};

} // namespace coreplayer
