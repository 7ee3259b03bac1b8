/*
 * Gathers a socket policy answer piece by piece: append() makes room, stores the bytes, then looks
 * for a NUL and, once, at the first element; text() reads back what came before the NUL.
 */
#include "net/policy/PolicyAnswer.h"

#include <algorithm>
#include <new>

namespace coreplayer {

PolicyAnswer::Outcome PolicyAnswer::append(const uint8_t* bytes, uint32_t length)
{
    const uint64_t needed = uint64_t(length) + m_bytes.size();
    if (needed > m_capacity) {
        if (uint64_t(m_capacity) + length > kMaxBytes)
            return Outcome::TooBig;
        // Room grows in steps of 1000: 1500 bytes into an empty buffer give 2000, then 600 more
        // give 3000.
        m_capacity += kGrowthStep * (uint32_t((needed + 1 - m_capacity) / kGrowthStep) + 1);
        try {
            m_bytes.reserve(m_capacity);
        } catch (const std::bad_alloc&) {
            return Outcome::NoMemory;
        }
    }
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    if (std::find(bytes, bytes + length, uint8_t(0)) != bytes + length) {
        m_terminated = true;
        return Outcome::Complete;
    }
    if (!m_rootChecked) {
        m_rootChecked = true;
        if (!m_looksLikePolicy(text()))
            return Outcome::NotPolicy;
    }
    return Outcome::More;
}

std::string_view PolicyAnswer::text() const
{
    std::string_view all(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
    return all.substr(0, all.find('\0'));
}

} // namespace coreplayer
