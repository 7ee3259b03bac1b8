/*
 * Derives the address of a movie's debug information and collects that response up to a size
 * limit, reporting its end at most once.
 */
#include "net/script/legacyloads/SpecialLoads.h"

namespace coreplayer {

std::string debugInformationUrl(std::string_view movieUrl)
{
    const size_t query = movieUrl.find('?');
    // Without a query npos takes the whole address. "a.qvx?x=1" becomes "a.qvd?x=1", and "a?x=1"
    // becomes "a.qvd?x=1".
    std::string url(movieUrl.substr(0, query));
    if (url.ends_with(".qvx"))
        url.back() = 'd';
    else
        url += ".qvd";
    if (query != std::string_view::npos)
        url += movieUrl.substr(query);
    return url;
}

void DebugInformationLoad::streamData(const uint8_t* bytes, size_t length)
{
    if (m_ended || m_tooLarge)
        return;
    // m_bytes never exceeds kMaxBytes, so the subtraction cannot wrap, whereas adding length to
    // the size could.
    if (length > kMaxBytes - m_bytes.size()) {
        m_tooLarge = true;
        m_bytes.clear();
        return;
    }
    m_bytes.append(reinterpret_cast<const char*>(bytes), length);
}

void DebugInformationLoad::end(bool success)
{
    if (m_ended)
        return;
    // Set before the sink is called, so an end reported from within it does nothing.
    m_ended = true;
    if (!success)
        m_bytes.clear();
    if (m_sink)
        m_sink->debugInformation(m_movie, m_bytes, success);
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

} // namespace coreplayer
