#pragma once
// The block a LocalConnection shares between movies: its header says
// whether the block is set up (first word 1) and holds the listener count.
// The platform subclass finds the block and guards it; this base only
// stores it and writes or checks the header.
//
// The platform subclass supplies the lock and its clock; the block's
// layout and its walkers are LocalConnectionBlock's.

#include <cstddef>
#include <cstdint>

namespace realtime {

class SharedMemoryTransport {
public:
    // Byte offset of the listener count in the block.
    static constexpr size_t kListenerCountOffset = 40976;

    SharedMemoryTransport() = default;
    virtual ~SharedMemoryTransport() = default;
    SharedMemoryTransport(const SharedMemoryTransport&) = delete;
    SharedMemoryTransport& operator=(const SharedMemoryTransport&) = delete;

    // Stores 'block'; a new block gets its header: words 0 and 1 set to 1,
    // words 2 and 3 and the listener count to 0.
    void setBlock(void* block, bool isNew);
    void* block() const { return m_block; }
    // A block whose first word is 1.
    bool isValid() const;

    // The platform's guard of the block: the lock depth of the calling
    // thread after the call (0: not taken).
    virtual int32_t lock() = 0;
    virtual void unlock() = 0;
    // The tick count (sixtieths of a second) of the last outermost
    // acquisition; a nested lock leaves it alone.
    virtual uint32_t lockTime() const = 0;
    // Ticks a message may wait unread in the block before the receiving side
    // discards it.
    virtual uint32_t staleMessageAge() const = 0;
    // Called with the lock held: whether a message posted at 'postingTime'
    // (the sender's lockTime when it wrote the message) has waited longer
    // than staleMessageAge(), the difference taken as a signed 32-bit
    // count so that the tick counter's wrap does not matter.
    bool isStaleMessage(uint32_t postingTime) const
    {
        return int32_t(lockTime() - postingTime) > int32_t(staleMessageAge());
    }

    // What posting a message gives.
    enum class Post {
        Failed = 0,    // no block, the lock not taken, a message pending, too long
        Pending = 1,   // the message waits for its listener
        Refused = 2,   // no listener, or one whose version changed
    };
    // Posts 'bytes' into the slot at the lock's time; a message whose
    // first value names a target is checked against the target's listener
    // as seen from 'sandboxType': none clears it; content version
    // 'senderVersion' below 9, or a listener of version 'encodedFor',
    // leaves it pending; otherwise it is refused (and cleared above
    // version 10).
    Post postMessage(const uint8_t* bytes, size_t length, int senderVersion, int encodedFor, int sandboxType);
    // A pending message older than staleMessageAge() goes, with every
    // listener entry of its target's name; true when one went.
    bool checkStaleMessage();

    // What the platform ran into while opening the block: a set flag with
    // value kResourceLimitReached means it was out of a resource of a kind
    // whose limit the user can reach (the class then tells the movie).
    static constexpr int32_t kResourceLimitReached = 1;
    void setStatus(bool flag, int32_t value)
    {
        m_statusFlag = flag;
        m_statusValue = value;
    }
    bool statusFlag() const { return m_statusFlag; }
    int32_t statusValue() const { return m_statusValue; }

private:
    void* m_block = nullptr;
    bool m_statusFlag = false;
    int32_t m_statusValue = 0;
};

} // namespace realtime
