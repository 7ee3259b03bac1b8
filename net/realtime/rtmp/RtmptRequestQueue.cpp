#include "net/realtime/rtmp/RtmptRequestQueue.h"

#include "platform/urlloading/CFHttpConnection.h"

namespace qnet {

RtmptRequest::RtmptRequest(std::unique_ptr<platform::CFHttpConnection> connection) : http(std::move(connection)) { }

RtmptRequest::~RtmptRequest() = default;

long RtmptRequest::read(uint8_t* buffer, size_t size) { return http->read(buffer, size); }

void RtmptRequestQueue::push(std::shared_ptr<RtmptRequest> request)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_requests.push_back(std::move(request));
}

std::shared_ptr<RtmptRequest> RtmptRequestQueue::pop()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_requests.empty())
        return nullptr;
    std::shared_ptr<RtmptRequest> oldest = std::move(m_requests.front());
    m_requests.pop_front();
    return oldest;
}

void RtmptRequestQueue::clear()
{
    std::deque<std::shared_ptr<RtmptRequest>> gone;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        gone.swap(m_requests);
    }
    // Closed outside the lock: a close may wait for a read in progress.
    for (const std::shared_ptr<RtmptRequest>& request : gone)
        request->http->close();
}

size_t RtmptRequestQueue::count() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests.size();
}

} // namespace qnet
