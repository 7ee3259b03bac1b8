#pragma once
// The stream sync message: when a stream sends on two or more flows, each
// of them carries the same 15-byte user-control message (type 4, a zero
// timestamp, event 0x0022, the sync id and the number of flows, big-endian)
// so the receiver can release them together (FlowSyncTable).

#include <cstddef>
#include <cstdint>

constexpr size_t kStreamSyncLength = 15;
constexpr uint16_t kStreamSyncEvent = 0x0022;

class StreamSyncCounter {
public:
    explicit StreamSyncCounter(uint32_t next = 1) : m_next(next) {}

    // The message for a stream with 'flowCount' flows, taking the next id;
    // false (and the id not used) with fewer than two flows.
    bool compose(int32_t flowCount, uint8_t out[kStreamSyncLength]);
    uint32_t next() const { return m_next; }

private:
    uint32_t m_next;
};

// A user-control payload (the message after its type and timestamp) that
// is a stream sync of at least 10 bytes: its id and count.
bool readStreamSync(const uint8_t* payload, size_t length, uint32_t* syncId, uint32_t* count);
