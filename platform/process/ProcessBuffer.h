#pragma once
// The ring buffer between a process's output pipe and the script reads of
// that stream. The monitor thread fills it (writable region, commit, and
// at the end of the process append); the main thread reads it. Every
// operation takes the buffer's lock. Reading and resetting tell the space
// listener how much room is free, which is how a monitor paused by a full
// buffer learns that it may read again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

class ProcessBuffer {
public:
    static constexpr size_t kDefaultCapacity = 32768;
    // (free space, available) after a read or reset.
    using SpaceListener = std::function<void(size_t freeBytes, size_t available)>;

    explicit ProcessBuffer(size_t capacity = kDefaultCapacity);
    ProcessBuffer(const ProcessBuffer&) = delete;
    ProcessBuffer& operator=(const ProcessBuffer&) = delete;

    size_t capacity() const;
    size_t available() const;
    size_t freeSpace() const;

    // The contiguous region the next platform read may fill; empty when the
    // buffer is full.
    std::span<uint8_t> writableRegion();
    // n bytes of the writable region were filled.
    void commit(size_t n);
    // The final drain: the storage becomes exactly the unread bytes followed
    // by 'bytes' (the buffer grows past its capacity).
    void append(std::span<const uint8_t> bytes);
    // Copies n bytes out; false (nothing read) when fewer are available.
    [[nodiscard]] bool read(uint8_t* out, size_t n);
    // Drops every byte.
    void reset();

    void setSpaceListener(SpaceListener listener);

private:
    void notify(std::unique_lock<std::mutex>& held);

    mutable std::mutex m_lock;
    std::vector<uint8_t> m_bytes;
    size_t m_available = 0;
    size_t m_writeIndex = 0;
    size_t m_readIndex = 0;
    SpaceListener m_spaceListener;
};

} // namespace platform
