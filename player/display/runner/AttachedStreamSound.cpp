// A timeline as one of the owners of a stream's sound (a clip's attachAudio
// given a NetStream): listed with its sound transform, taken off when it
// detaches, attaches another stream or goes.

#include "player/display/runner/ScriptThread.h"

#include "media/stream/core/StreamSoundOwners.h"

namespace coreplayer {

void ScriptThread::attachStreamSound(const std::shared_ptr<media::stream::StreamSoundOwners>& owners, bool replace)
{
    if (!owners)
        return;
    if (!hasStreamSound(owners.get()))
        detachStreamSound();
    owners->add(this, &m_soundXform, replace);
    m_streamSound = owners;
}

bool ScriptThread::detachStreamSound()
{
    const std::shared_ptr<media::stream::StreamSoundOwners> owners = m_streamSound.lock();
    m_streamSound.reset();
    if (!owners)
        return false;
    owners->remove(this);
    return true;
}

bool ScriptThread::hasStreamSound(const media::stream::StreamSoundOwners* owners) const
{
    const std::shared_ptr<media::stream::StreamSoundOwners> attached = m_streamSound.lock();
    return owners && attached.get() == owners;
}

} // namespace coreplayer
