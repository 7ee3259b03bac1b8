#pragma once
// The native byte sources and sinks that player code outside the script
// world hands to PlayerToplevel::readObject and writeObject, and the
// source over a range of memory (tag data of movies, decoded values).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace coreplayer {

class NativeByteSource {
public:
    virtual ~NativeByteSource() = default;
    // 'count' bytes into 'destination'; false, with nothing read or
    // consumed, when fewer remain.
    [[nodiscard]] virtual bool read(void* destination, uint32_t count) = 0;
    virtual uint32_t remaining() const = 0;
    virtual uint32_t position() const = 0;
};

class NativeByteSink {
public:
    virtual ~NativeByteSink() = default;
    virtual void write(const void* bytes, uint32_t count) = 0;
};

// A read-only source over 'length' bytes at 'data' (which outlive it). A
// short read is refused whole: truncated data never decodes as zeros.
class MemoryByteSource final : public NativeByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t length)
        : m_data(data), m_length(length > UINT32_MAX ? UINT32_MAX : uint32_t(length))
    { }

    [[nodiscard]] bool read(void* destination, uint32_t count) override
    {
        if (count > m_length - m_position)
            return false;
        if (count)
            std::memcpy(destination, m_data + m_position, count);
        m_position += count;
        return true;
    }
    uint32_t remaining() const override { return m_length - m_position; }
    uint32_t position() const override { return m_position; }

private:
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_position = 0;
};

} // namespace coreplayer
