/*
 * Serves reads from the owned remainder first and then from the borrowed append, with one offset
 * into each. setAppended starts an append, and compact or discard must end it before the caller's
 * buffer goes away.
 */
#include "media/stream/play/AppendedInput.h"

#include <algorithm>
#include <cstring>

namespace media::stream {

void AppendedInput::setAppended(const uint8_t* bytes, size_t length)
{
    m_appended = bytes;
    m_appendedLength = bytes ? length : 0;
    m_appendedAt = 0;
}

bool AppendedInput::peek(uint8_t* out, size_t length) const
{
    if (available() < length)
        return false;
    // With 3 owned bytes left, a peek of 11 copies those 3 and then 8 from the append.
    const size_t fromOwned = std::min(length, m_owned.size() - m_ownedAt);
    if (fromOwned)
        std::memcpy(out, m_owned.data() + m_ownedAt, fromOwned);
    if (length > fromOwned)
        std::memcpy(out + fromOwned, m_appended + m_appendedAt, length - fromOwned);
    return true;
}

bool AppendedInput::read(uint8_t* out, size_t length)
{
    if (!peek(out, length))
        return false;
    return skip(length);
}

bool AppendedInput::skip(size_t length)
{
    if (available() < length)
        return false;
    const size_t fromOwned = std::min(length, m_owned.size() - m_ownedAt);
    m_ownedAt += fromOwned;
    m_appendedAt += length - fromOwned;
    m_consumed += length;
    return true;
}

size_t AppendedInput::readSome(uint8_t* out, size_t length)
{
    const size_t taken = std::min(length, available());
    // Cannot fail, as the length was cut to what is available.
    read(out, taken);
    return taken;
}

void AppendedInput::compact()
{
    if (available() == 0) {
        // Swapping with an empty vector frees the memory, which clear would not have to do.
        std::vector<uint8_t>().swap(m_owned);
    } else {
        // The rest is copied out before m_owned is replaced, because peek still reads from it.
        std::vector<uint8_t> rest(available());
        peek(rest.data(), rest.size());
        m_owned.swap(rest);
    }
    m_ownedAt = 0;
    setAppended(nullptr, 0);
}

void AppendedInput::discard()
{
    std::vector<uint8_t>().swap(m_owned);
    m_ownedAt = 0;
    setAppended(nullptr, 0);
}

}
