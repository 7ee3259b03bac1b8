#pragma once
// Memory the kernel refuses to write: getrandom into it fails for real.

#include <sys/mman.h>

#include <cstddef>

namespace platform::test {

class UnwritablePage {
public:
    UnwritablePage() { m_page = mmap(nullptr, kBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }
    ~UnwritablePage() { munmap(m_page, kBytes); }
    UnwritablePage(const UnwritablePage&) = delete;
    UnwritablePage& operator=(const UnwritablePage&) = delete;

    void* get() const { return m_page; }
    static constexpr size_t kBytes = 4096;

private:
    void* m_page;
};

} // namespace platform::test
