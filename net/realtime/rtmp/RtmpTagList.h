#pragma once
// A first-in first-out list of messages linked through their 'next' field,
// owning them. Not locked: its holder's lock guards it.

#include "net/realtime/rtmp/RtmpForward.h"

#include <cstdint>

namespace qnet {

class RtmpTagList {
public:
    static constexpr uint32_t kUnbounded = 0xFFFFFFFF;

    RtmpTagList() = default;
    ~RtmpTagList() { clear(); }
    RtmpTagList(const RtmpTagList&) = delete;
    RtmpTagList& operator=(const RtmpTagList&) = delete;

    bool empty() const { return !m_head; }
    uint32_t size() const { return m_size; }
    KmxTag* first() const { return m_head; }

    void append(KmxTag* message);
    // With 'limit' (not kUnbounded) messages or more held, the 'dropCount'
    // oldest are deleted first (fewer when the list runs out).
    void appendBounded(KmxTag* message, uint32_t limit, uint32_t dropCount);
    KmxTag* takeFirst();
    // Unlinks 'message', which follows 'before' (null: it is the first).
    void unlink(KmxTag* before, KmxTag* message);
    // Deletes every message.
    void clear();

private:
    KmxTag* m_head = nullptr;
    KmxTag* m_tail = nullptr;
    uint32_t m_size = 0;
};

} // namespace qnet
