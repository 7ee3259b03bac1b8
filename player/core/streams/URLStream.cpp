#include "player/core/streams/URLStream.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/requests/URLRequestParties.h"

namespace coreplayer {

URLStream::URLStream(CorePlayer* player, StreamProvider& provider)
    : ASyncObject(player)
    , m_provider(provider)
{
}

URLStream::~URLStream() = default;

bool URLStream::start()
{
    return m_provider.start(*this);
}

void URLStream::onError()
{
    if (CorePlayer* owner = player())
        owner->onStreamFailed(*this);
}

bool URLStream::takeFailureReport()
{
    if (m_failureReported)
        return false;
    m_failureReported = true;
    return true;
}

} // namespace coreplayer
