#pragma once
// The bytes of a load held until its kind is known or the load ends. The
// first allocation takes the announced total when it exceeds the piece, but
// never more than kFirstAllocationCap: the response chooses that total, and
// a short body must not cost a large buffer. Later growth follows the data,
// up to the buffer cap.

#include <cstdint>
#include <memory>

namespace coreplayer {

class SniffBuffer {
public:
    static constexpr int64_t kFirstAllocationCap = int64_t(1) << 20;

    // 'announcedTotal' is the response's bytes total (0 when none or when
    // it must not size the buffer). A piece that cannot be held is dropped.
    void append(const uint8_t* data, int32_t length, int32_t announcedTotal);
    void clear();
    void setLength(int32_t length) { m_length = length; }

    const uint8_t* data() const { return m_data.get(); }
    int32_t length() const { return m_length; }
    int64_t capacity() const { return m_capacity; }
    bool empty() const { return m_length == 0; }

private:
    bool reserve(int64_t capacity);

    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_length = 0;
    int64_t m_capacity = 0;
};

} // namespace coreplayer
