// The player's side of the sound mixer: the per-tick work, finished
// channels reported once per frame, and stopping the player's sounds.

#include "player/core/player/CorePlayer.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/globals/CTGlobals.h"
#include "player/entry/PlayerCoreLink.h"

namespace coreplayer {

void CorePlayer::queueSoundCompletion(media::CSoundChannel* channel)
{
    // The lock pairs with the two drains below. Each entry is paid for by one release() there, so
    // a channel must not be queued twice for one reference.
    KKgc::PlatformCriticalSectionLock hold(*m_completionLock);
    m_soundCompletions.push_back(channel);
}

media::SoundXform CorePlayer::globalSoundXform() const
{
    // Without a script core there is no linked transform, so the default one is returned and the
    // setter below does nothing.
    return m_oxmCore ? PlayerCoreLink::of(m_oxmCore)->linkedSoundTransform() : media::SoundXform {};
}

void CorePlayer::setGlobalSoundXform(const media::SoundXform& xform)
{
    if (m_oxmCore)
        PlayerCoreLink::of(m_oxmCore)->setLinkedSoundTransform(xform);
}

void CorePlayer::tickSound()
{
    media::SoundMix* mix = m_globals.soundMixIfMade();
    if (!mix)
        return;
    m_globals.soundClockTick();
    // Pending channels start before the idle check, so the mixer has them when it decides whether
    // to close.
    mix->startPendingChannels(this);
    mix->closeWhenIdle();
}

void CorePlayer::processSoundCompletions()
{
    media::SoundMix* mix = m_globals.soundMixIfMade();
    if (!mix)
        return;
    mix->reap();
    std::vector<media::CSoundChannel*> done;
    {
        // The list is swapped out under the lock and the callbacks run without it. A completion
        // queued meanwhile lands in the emptied list and waits for the next pass.
        KKgc::PlatformCriticalSectionLock hold(*m_completionLock);
        done.swap(m_soundCompletions);
    }
    for (media::CSoundChannel* channel : done) {
        // Both listeners hear of the end before the script link is dropped; release() comes last
        // because the channel may not be touched after it.
        if (channel->scriptChannel)
            channel->scriptChannel->channelCompleted();
        if (channel->positionListener)
            channel->positionListener->soundCompleted();
        channel->dropScriptChannel();
        channel->release();
    }
}

void CorePlayer::stopSounds()
{
    // Stopping comes first, so completions queued by it are swept up below. Those are released
    // without telling any listener, and also when there is no mixer.
    if (media::SoundMix* mix = m_globals.soundMixIfMade())
        mix->stopPlayer(this);
    std::vector<media::CSoundChannel*> done;
    {
        KKgc::PlatformCriticalSectionLock hold(*m_completionLock);
        done.swap(m_soundCompletions);
    }
    for (media::CSoundChannel* channel : done) {
        channel->dropScriptChannel();
        channel->release();
    }
}

} // namespace coreplayer
