/*
 * Guards a data source with its lock and can carry a read position from one holder to the next.
 */
#include "media/stream/progressive/StreamDataSource.h"

namespace media::stream {

void StreamDataSource::lock(bool savePosition)
{
    m_lock.lock();
    if (!savePosition)
        return;
    int64_t position = 0;
    // A negative value means none saved yet, so the first saving lock records the current
    // position.
    if (m_savedPosition >= 0)
        seek(m_savedPosition, kFromStart, position);
    else if (tell(position))
        m_savedPosition = position;
}

void StreamDataSource::unlock(bool savePosition)
{
    int64_t position = 0;
    if (savePosition && tell(position))
        m_savedPosition = position;
    m_lock.unlock();
}

} // namespace media::stream
