#include "net/realtime/rtmp/RtmptTunnel.h"

#include "base/Clock.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/urlloading/CFHttpConnection.h"

#include <sched.h>

namespace qnet {

namespace {

const uint8_t kZeroBody[1] = { 0 };

std::string bracketed(const std::string& host)
{
    if (host.find(':') != std::string::npos && host.front() != '[')
        return "[" + host + "]";
    return host;
}

} // namespace

RtmptTunnel::RtmptTunnel(RtmptTunnelOwner& owner, const base::Clock& clock, Settings settings)
    : m_owner(owner)
    , m_clock(clock)
    , m_settings(std::move(settings))
{
}

RtmptTunnel::~RtmptTunnel() { close(); }

std::unique_ptr<platform::CFHttpConnection> RtmptTunnel::makeRequest() const
{
    auto request = std::make_unique<platform::CFHttpConnection>(m_clock, nullptr, true);
    request->setHostAddresses(m_settings.hostAddresses);
    return request;
}

std::string RtmptTunnel::contentType() const
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    return m_contentType;
}

void RtmptTunnel::setContentType(std::string contentType)
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    m_contentType = std::move(contentType);
}

bool RtmptTunnel::hasSession() const
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    return !m_sessionId.empty();
}

std::string RtmptTunnel::sessionId() const
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    return m_sessionId;
}

std::string RtmptTunnel::host() const
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    return m_host;
}

bool RtmptTunnel::takeStop()
{
    std::lock_guard<std::mutex> hold(m_stopLock);
    const bool stop = m_stop;
    m_stop = false;
    return stop;
}

void RtmptTunnel::stop()
{
    {
        std::lock_guard<std::mutex> hold(m_stopLock);
        m_stop = true;
    }
    // A response being read (or an open waiting) ends now.
    {
        std::lock_guard<std::mutex> hold(m_currentLock);
        if (m_current)
            m_current->http->close();
    }
    std::lock_guard<std::mutex> hold(m_openLock);
    if (m_openRequest)
        m_openRequest->close();
}

std::string RtmptTunnel::identAddress(platform::CFHttpConnection& request, const std::string& host, int32_t port)
{
    std::string address;
    if (request.post(bracketed(host), "/fcs/ident2", port, kZeroBody, 1, false, contentType())) {
        // Up to a line feed or the end of the response; 40 bytes without
        // a line feed abandon the step.
        std::string line;
        bool abandoned = true;
        for (size_t taken = 0; taken < kIdentLineLimit; ++taken) {
            uint8_t byte = 0;
            if (request.read(&byte, 1) != 1 || byte == '\n') {
                abandoned = false;
                break;
            }
            line.push_back(char(byte));
        }
        if (!abandoned)
            address = rtmptIdentAddress(line);
    }
    request.close();
    if (!address.empty() && !rtmptIdentAddressAllowed(address, host, m_owner.permitsTunnelHost(address, port)))
        address.clear();
    return address;
}

std::string RtmptTunnel::openOn(RtmptRequest& opening, const std::string& host, int32_t port, bool https,
    uint32_t& pipelined)
{
    platform::CFHttpConnection& request = *opening.http;
    if (!request.post(bracketed(host), "/open/1", port, kZeroBody, 1, https, contentType())) {
        request.close();
        return {};
    }
    const std::optional<std::string> line = readRtmptLine(opening, kOpenLineLimit, [&] {
        platform::sleepMillis(kPollSleepMs);
        return !m_owner.tunnelOwnerClosed();
    });
    // The id goes into every later path: anything but one plain segment
    // would rewrite the requests.
    if (!line || !rtmptSessionIdValid(*line) || m_owner.tunnelOwnerClosed()) {
        request.close();
        return {};
    }
    pipelined = rtmptPipelineLimit(request.responseHeaders());
    request.close();
    return *line;
}

bool RtmptTunnel::open(const std::string& host, int32_t port, bool https)
{
    close();
    auto request = std::make_unique<RtmptRequest>(makeRequest());
    {
        std::lock_guard<std::mutex> hold(m_openLock);
        m_openRequest = request->http.get();
    }
    const std::string ident = https ? std::string() : identAddress(*request->http, host, port);
    std::string used = ident.empty() ? host : ident;
    std::string id;
    uint32_t pipelined = 0;
    if (!takeStop()) {
        id = openOn(*request, used, port, https, pipelined);
        if (id.empty() && !ident.empty() && !takeStop()) {
            used = host;
            id = openOn(*request, used, port, https, pipelined);
        }
    }
    {
        std::lock_guard<std::mutex> hold(m_openLock);
        m_openRequest = nullptr;
    }
    request.reset();
    if (id.empty())
        return false;
    if (pipelined > 0)
        m_maxPipelined.store(pipelined, std::memory_order_release);
    std::lock_guard<std::mutex> hold(m_stateLock);
    m_host = used;
    m_port = port;
    m_https = https;
    m_sessionId = id;
    m_lastResponse.store(m_clock.nowMillis(), std::memory_order_release);
    return true;
}

long RtmptTunnel::post(const std::string& path, const uint8_t* bytes, size_t n)
{
    // The limit may wait to be read (the one being read counts), and this
    // one more is sent.
    while (outstanding() > m_maxPipelined.load(std::memory_order_acquire)) {
        // A closed owner's reader reads no more: nothing would make room.
        if (!hasSession() || m_owner.tunnelOwnerClosed())
            return -1;
        platform::sleepMillis(kPollSleepMs);
    }
    std::lock_guard<std::mutex> sending(m_sendLock);
    std::string host, fullPath, type;
    int32_t port = 0;
    bool https = false;
    {
        std::lock_guard<std::mutex> hold(m_stateLock);
        if (m_sessionId.empty())
            return -1;
        fullPath = path + "/" + m_sessionId + "/" + std::to_string(m_sequence.fetch_add(1, std::memory_order_acq_rel));
        host = m_host;
        port = m_port;
        https = m_https;
        type = m_contentType;
    }
    auto request = std::make_shared<RtmptRequest>(makeRequest());
    const bool sent = request->http->post(bracketed(host), fullPath, port, bytes, n, https, type);
    if (path == "/close") {
        std::lock_guard<std::mutex> hold(m_stateLock);
        m_sessionId.clear();
    }
    if (!sent)
        return -1;
    m_queue.push(std::move(request));
    return long(n);
}

size_t RtmptTunnel::outstanding()
{
    std::lock_guard<std::mutex> hold(m_currentLock);
    return m_queue.count() + (m_current ? 1 : 0);
}

long RtmptTunnel::idle()
{
    if (m_queue.count() != 0)
        return 0;
    return post("/idle", kZeroBody, 1);
}

void RtmptTunnel::dropCurrent()
{
    std::shared_ptr<RtmptRequest> gone;
    {
        std::lock_guard<std::mutex> hold(m_currentLock);
        gone = std::move(m_current);
    }
    if (gone)
        gone->http->close();
}

long RtmptTunnel::receive(uint8_t* buffer, size_t n)
{
    while (hasSession()) {
        if (takeStop())
            return -1;
        std::shared_ptr<RtmptRequest> request;
        {
            std::lock_guard<std::mutex> hold(m_currentLock);
            if (!m_current)
                m_current = m_queue.pop();
            request = m_current;
        }
        if (!request) {
            const uint64_t now = m_clock.nowMillis();
            if (now - m_lastResponse.load(std::memory_order_acquire) >= pollInterval())
                m_owner.requestPoll();
            platform::sleepMillis(kPollSleepMs);
            continue;
        }
        const long count = request->response.read(*request, buffer, n);
        if (count == RtmptResponseReader::kTunnelEnds) {
            dropCurrent();
            return -1;
        }
        if (count == 0) {
            m_pollInterval.store(request->response.pollInterval(), std::memory_order_release);
            m_lastResponse.store(m_clock.nowMillis(), std::memory_order_release);
            m_responsesRead.fetch_add(1, std::memory_order_acq_rel);
            continue;
        }
        if (count == RtmptResponseReader::kResponseDone) {
            dropCurrent();
            platform::sleepMillis(kPollSleepMs);
            continue;
        }
        sched_yield();
        return count;
    }
    return 0;
}

void RtmptTunnel::close()
{
    if (hasSession()) {
        m_queue.clear();
        m_owner.wakeForTunnel();
        // Its answer is read to the end: a request let go at once may
        // never reach the server behind a proxy.
        if (post("/close", kZeroBody, 1) > 0)
            if (std::shared_ptr<RtmptRequest> closing = m_queue.pop()) {
                uint8_t scratch[64];
                while (closing->http->read(scratch, sizeof scratch) > 0) { }
            }
    } else {
        std::lock_guard<std::mutex> hold(m_openLock);
        if (m_openRequest)
            m_openRequest->close();
    }
    {
        std::lock_guard<std::mutex> hold(m_stateLock);
        m_host.clear();
        m_port = 0;
        m_https = false;
        m_sessionId.clear();
    }
    m_sequence.store(0, std::memory_order_release);
    m_queue.clear();
    dropCurrent();
    m_maxPipelined.store(1, std::memory_order_release);
}

} // namespace qnet
