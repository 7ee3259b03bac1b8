/*
 * Ties a channel's life to its place in the mixer: stopping marks it and lets the mixer's reap
 * unlink it, while played buffers turn mixed frames into its heard position.
 */
#include "media/sound/mixer/CSoundChannel.h"

#include "media/sound/decoders/SoundDecoder.h"
#include "media/sound/mixer/SoundMix.h"

namespace media {

CSoundChannel::CSoundChannel(SoundChannelHost* owner, int32_t context) : player(owner), securityContext(context) { }

CSoundChannel::~CSoundChannel()
{
    if (mixer) {
        // The extra reference keeps the release inside reap from reaching zero and deleting this
        // object a second time.
        retain();
        mixer->markStopping(this);
        mixer->reap();
        --refCount;
    }
    dropScriptChannel();
}

void CSoundChannel::release()
{
    if (--refCount <= 0)
        delete this;
}

void CSoundChannel::stop()
{
    if (!mixer)
        return;
    mixer->markStopping(this);
    mixer->reap();
}

void CSoundChannel::setTransform(const SoundXform& xform)
{
    if (!transform)
        transform = std::make_unique<SoundXform>();
    *transform = xform;
}

void CSoundChannel::bufferPlayed(int32_t index, int32_t timeMs)
{
    playedFrames += mixedIn[index];
    lastPlayedFrames = mixedIn[index];
    // A dry source is drained only once a buffer without its frames plays.
    if (sourceDry && mixedIn[index] == 0)
        drained = true;
    if (mixedIn[index] != 0)
        lastPlayedTime = timeMs;
    mixedIn[index] = 0;
}

void CSoundChannel::dropScriptChannel()
{
    if (SoundScriptLink* link = scriptChannel) {
        scriptChannel = nullptr;
        link->dropChannelReference();
    }
}

} // namespace media
