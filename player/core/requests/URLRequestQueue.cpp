#include "player/core/requests/URLRequestQueue.h"

#include "player/core/requests/URLRequest.h"

namespace coreplayer {

URLRequestQueue::~URLRequestQueue()
{
    for (URLRequest* chain : { m_head, m_current }) {
        while (chain) {
            URLRequest* next = chain->next;
            delete chain;
            chain = next;
        }
    }
}

void URLRequestQueue::append(URLRequest* request)
{
    request->next = nullptr;
    if (m_tail)
        m_tail->next = request;
    else
        m_head = request;
    m_tail = request;
}

URLRequest* URLRequestQueue::find(const std::function<bool(const URLRequest&)>& matches) const
{
    for (URLRequest* request = m_head; request; request = request->next) {
        if (matches(*request))
            return request;
    }
    return nullptr;
}

void URLRequestQueue::replace(URLRequest* queued, URLRequest* replacement)
{
    replacement->next = queued->next;
    if (m_head == queued) {
        m_head = replacement;
    } else {
        URLRequest* previous = m_head;
        while (previous->next != queued)
            previous = previous->next;
        previous->next = replacement;
    }
    if (m_tail == queued)
        m_tail = replacement;
    delete queued;
}

URLRequest* URLRequestQueue::detachAll()
{
    URLRequest* chain = m_head;
    m_head = m_tail = nullptr;
    m_current = chain;
    return chain;
}

size_t URLRequestQueue::size() const
{
    size_t n = 0;
    for (URLRequest* request = m_head; request; request = request->next)
        ++n;
    return n;
}

} // namespace coreplayer
