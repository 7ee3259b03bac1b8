#pragma once
// Bytes placed at the very end of a readable page, the next page unreadable:
// a read past the data faults at once.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace media::test {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t>& bytes)
    {
        m_page = size_t(sysconf(_SC_PAGESIZE));
        m_size = ((bytes.size() + m_page - 1) / m_page + 1) * m_page;
        m_base = static_cast<uint8_t*>(mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_base + m_size - m_page, m_page, PROT_NONE);
        m_data = m_base + m_size - m_page - bytes.size();
        std::copy(bytes.begin(), bytes.end(), m_data);
    }
    ~GuardedBytes() { munmap(m_base, m_size); }
    const uint8_t* data() const { return m_data; }

private:
    size_t m_page = 0;
    size_t m_size = 0;
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
};

} // namespace media::test
