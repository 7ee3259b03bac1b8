#pragma once
// A first-in first-out queue of bytes: written at its write position, read
// and skipped from its read position. One thread uses a queue at a time.

#include <cstdint>

namespace qnet {

class ByteQueue {
public:
    virtual ~ByteQueue() = default;

    [[nodiscard]] virtual bool write(const void* bytes, uint32_t length) = 0;
    // False when fewer bytes are available; nothing changes then.
    virtual bool skip(uint32_t count) = 0;
    virtual bool isEmpty() const = 0;
    virtual uint32_t available() const = 0;
    // A size hint; 0 means none.
    virtual void setExpectedLength(uint32_t low, uint32_t high) = 0;
    virtual int64_t totalWritten() const = 0;
    // Copies up to 'length' available bytes out (the caller checks
    // available() first); without 'peek' they are also consumed. The count copied.
    virtual uint32_t read(void* buffer, uint32_t length, bool peek) = 0;
    virtual void reset() = 0;
    virtual void setReadPosition(int64_t position) = 0;
    virtual int64_t getReadPosition() const = 0;
};

} // namespace qnet
