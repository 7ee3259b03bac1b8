#pragma once
// The player's queue of loader streams waiting to start: the ids of their
// asynchronous objects, started in order by the frame driver's drain.

#include <cstdint>
#include <vector>

namespace coreplayer {

class URLStreamQueue {
public:
    void enqueue(int32_t streamId) { m_ids.push_back(streamId); }
    // The queued ids, oldest first; the queue is empty afterwards.
    std::vector<int32_t> detachAll()
    {
        std::vector<int32_t> ids;
        ids.swap(m_ids);
        return ids;
    }
    bool empty() const { return m_ids.empty(); }
    size_t size() const { return m_ids.size(); }

private:
    std::vector<int32_t> m_ids;
};

} // namespace coreplayer
