#pragma once
// The player's queue of URL requests: a singly linked list with head, tail
// and the current request (the next one the drain will look at, so that
// teardown reaches the rest). The queue owns its requests.

#include <functional>

namespace coreplayer {

class URLRequest;

class URLRequestQueue {
public:
    URLRequestQueue() = default;
    ~URLRequestQueue();
    URLRequestQueue(const URLRequestQueue&) = delete;
    URLRequestQueue& operator=(const URLRequestQueue&) = delete;

    void append(URLRequest* request);
    // The first queued request for which 'matches' holds, or null.
    URLRequest* find(const std::function<bool(const URLRequest&)>& matches) const;
    // 'replacement' takes the place (and link) of 'queued', which is destroyed.
    void replace(URLRequest* queued, URLRequest* replacement);
    // Takes every queued request (linked through 'next'); the queue is empty
    // afterwards and the detached chain becomes the current one.
    URLRequest* detachAll();
    // The next request of the detached chain to process.
    URLRequest* current() const { return m_current; }
    void setCurrent(URLRequest* request) { m_current = request; }

    URLRequest* head() const { return m_head; }
    size_t size() const;

private:
    URLRequest* m_head = nullptr;
    URLRequest* m_tail = nullptr;
    URLRequest* m_current = nullptr;
};

} // namespace coreplayer
