/*
 * Turns a restrict pattern into a table of one bit per UTF-16 unit and tests text against it. The
 * constructor does all the parsing; later checks only read bits. A disabled map allows everything,
 * while an enabled one without a table allows nothing.
 */
#include "text/classic/native/RestrictMap.h"

#include <cstring>
#include <new>

namespace textinput {

RestrictMap::RestrictMap(std::u16string_view pattern, bool enabled) : m_enabled(enabled)
{
    if (pattern.empty())
        return;
    // If the allocation fails the table stays null, and an enabled map then refuses every unit.
    m_map.reset(new (std::nothrow) uint8_t[kMapBytes]);
    if (!m_map)
        return;
    setAll(false);
    if (pattern.front() == u'^')
        setAll(true);
    // The leading "^" is read again here: it turns the units after it off.
    bool on = true, rangePending = false, escape = false;
    // The start of a possible range: "a-z^m" allows a to z except m. It is 0 at first, so "-c"
    // covers U+0000 to c. A trailing "-" adds nothing.
    char16_t last = 0;
    for (char16_t c : pattern) {
        if (!escape) {
            if (c == u'-') {
                rangePending = true;
                continue;
            }
            if (c == u'\\') {
                escape = true;
                continue;
            }
            if (c == u'^') {
                on = !on;
                continue;
            }
        }
        escape = false;
        if (rangePending) {
            // Counted in 32 bits so that a range ending at U+FFFF ends.
            for (uint32_t u = last; u <= c; ++u)
                setCode(char16_t(u), on);
            rangePending = false;
            last = 0;
        } else {
            setCode(c, on);
            last = c;
        }
    }
}

void RestrictMap::setCode(char16_t unit, bool on)
{
    const uint8_t bit = uint8_t(1u << (unit & 7));
    if (on)
        m_map[unit >> 3] |= bit;
    else
        m_map[unit >> 3] &= uint8_t(~bit);
}

void RestrictMap::setAll(bool on) { std::memset(m_map.get(), on ? 0xff : 0, kMapBytes); }

bool RestrictMap::isCharAvailable(char16_t unit, bool ignoreCase) const
{
    if (!m_enabled)
        return true;
    if (!m_map)
        return false;
    if (m_map[unit >> 3] & (1u << (unit & 7)))
        return true;
    // Flipping 0x20 switches the case of an ASCII letter; passing false stops the recursion after
    // one step.
    if (ignoreCase && ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')))
        return isCharAvailable(char16_t(unit ^ 0x20), false);
    return false;
}

bool RestrictMap::allows(std::u16string_view text) const
{
    for (char16_t c : text)
        if (!isCharAvailable(c, false))
            return false;
    return true;
}

} // namespace textinput
