#include "gc/marking/StackSnapshot.h"

#include "base/vmpi/VMPIAlloc.h"

namespace KKgc {

StackSnapshot::~StackSnapshot()
{
    VMPI_free(m_words);
}

// Reads the stack across the frames of its callers, which the address
// sanitizer would take for overflows; word by word (not a memcpy, which the
// sanitizer checks).
__attribute__((no_sanitize("address"))) bool StackSnapshot::take(uintptr_t top, uintptr_t base)
{
    m_taken = false;
    top = (top + sizeof(uintptr_t) - 1) & ~uintptr_t(sizeof(uintptr_t) - 1);
    base &= ~uintptr_t(sizeof(uintptr_t) - 1);
    if (base <= top)
        return false;
    size_t count = (base - top) / sizeof(uintptr_t);
    if (count > m_capacity) {
        VMPI_free(m_words);
        m_capacity = count + count / 4;
        m_words = static_cast<uintptr_t*>(VMPI_alloc(m_capacity * sizeof(uintptr_t), base::kAllocCanFail));
        if (!m_words) {
            m_capacity = 0;
            return false;
        }
    }
    const volatile auto* from = reinterpret_cast<const volatile uintptr_t*>(top);
    for (size_t i = 0; i < count; ++i)
        m_words[i] = from[i];
    m_top = top;
    m_base = base;
    m_taken = true;
    return true;
}

} // namespace KKgc
