/*
 * Builds the bit set of a restrict pattern in one pass over its units, and decides when an
 * insertion is filtered by it.
 */
#include "text/classic/engine/RestrictSet.h"

#include "text/classic/fonts/FieldVersions.h"

namespace coreplayer::text {

std::unique_ptr<RestrictSet> RestrictSet::build(const std::u16string& pattern)
{
    if (pattern.empty())
        return nullptr;
    auto set = std::make_unique<RestrictSet>();
    // The loop meets this same "^" again and switches to removing, so "^0-9" starts full and loses
    // the digits.
    if (pattern[0] == u'^')
        set->m_bits.set();
    bool adding = true, rangePending = false, escaped = false;
    char16_t rangeStart = 0;
    for (char16_t c : pattern) {
        if (!escaped) {
            if (c == u'-') {
                rangePending = true;
                continue;
            }
            if (c == u'\\') {
                escaped = true;
                continue;
            }
            if (c == u'^') {
                adding = !adding;
                continue;
            }
        }
        escaped = false;
        if (rangePending) {
            // In "a-z" the a was already set and kept as rangeStart. A reversed range changes
            // nothing, and the 32-bit counter lets a range ending at 0xFFFF stop.
            for (uint32_t u = rangeStart; u <= c; ++u)
                set->m_bits.set(u, adding);
            rangePending = false;
            rangeStart = 0;
        } else {
            set->m_bits.set(c, adding);
            rangeStart = c;
        }
    }
    return set;
}

RestrictFilter::RestrictFilter(const std::u16string& pattern, bool hasPattern, int32_t version)
    : m_set(hasPattern ? RestrictSet::build(pattern) : nullptr)
    , m_active(versions::keepsEmptyRestriction(version) ? hasPattern : m_set != nullptr)
{
}

} // namespace coreplayer::text
