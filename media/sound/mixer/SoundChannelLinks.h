#pragma once
// What the mixer needs of the code around it, as interfaces the player and
// the script classes fill: the owner of the mixer (its lock and clock), the
// player that owns a channel, the display node whose transforms apply, the
// script channel of a sound started from script, a legacy position
// listener and the timeline of a stream sound.

#include "media/sound/SoundXform.h"
#include "media/sound/decoders/SoundDecoder.h"

#include <cstdint>
#include <memory>

namespace KKgc { class PlatformCriticalSection; }

namespace media {

class CSoundChannel;

// The process globals that own the mixer.
class SoundMixOwner {
public:
    // The recursive lock around every walk of the channel list and every pull.
    virtual KKgc::PlatformCriticalSection& soundLock() = 0;
    // The millisecond clock of play times.
    virtual int64_t soundClockMs() const = 0;

protected:
    ~SoundMixOwner() = default;
};

// The player that started a channel.
class SoundChannelHost {
public:
    // On: a channel of the player was linked or the output opened; off: the
    // output closed or a channel was unlinked.
    virtual void noteSoundActivity(bool on) = 0;
    // A completed channel, with the reference the mixer held; the player
    // reports it on its next frame and then releases it.
    virtual void queueSoundCompletion(CSoundChannel* channel) = 0;
    // Channels of a suspended player are not mixed and do not advance; those
    // of a muted one advance in silence.
    virtual bool soundSuspended() const = 0;
    virtual bool soundMuted() const = 0;
    virtual SoundXform globalSoundXform() const = 0;
    // The player's own decoder for a codec (code << 4); null lets the
    // standard decoders serve.
    virtual std::unique_ptr<SoundDecoder> createSoundDecoder(uint32_t codeShifted) { return nullptr; }

protected:
    ~SoundChannelHost() = default;
};

// A display node whose sound transforms (and those of its ancestors) apply.
class SoundTransformNode {
public:
    // Identity combined with the sound transform of every sprite or movie
    // clip from the node's parent up to, not including, its movie's root (the
    // node's own when it has no parent chain). False when the node is not
    // part of a timeline movie.
    virtual bool chainSoundXform(SoundXform& out) const = 0;
    // The root that takes over when this node goes; null when this is the root.
    virtual SoundTransformNode* soundRootNode() = 0;
    // The content (movie) the node belongs to.
    virtual const void* soundContentOwner() const = 0;

protected:
    ~SoundTransformNode() = default;
};

// The script channel of a sound started from script.
class SoundScriptLink {
public:
    // The sound played to its end: the player reports it on its frame.
    virtual void channelCompleted() { }
    // Drops the channel's counted reference to the script channel; called once.
    virtual void dropChannelReference() = 0;
    // The content the script channel belongs to.
    virtual const void* soundContentOwner() const = 0;
    // Sounds whose samples script code produces (codec 256) pump their source.
    virtual void pumpSampleSource() { }

protected:
    ~SoundScriptLink() = default;
};

// A legacy sound object whose position follows its channel.
class SoundPositionListener {
public:
    // On the mixer's thread, under its lock.
    virtual void setSoundPosition(int32_t position44) = 0;
    // The channel played to its end: the player reports it on its frame,
    // on the main thread.
    virtual void soundCompleted() { }

protected:
    ~SoundPositionListener() = default;
};

// The timeline of a stream sound, whose stream state ends the channel.
class SoundStreamTimeline {
public:
    virtual bool soundStreamEnded() const = 0;

protected:
    ~SoundStreamTimeline() = default;
};

} // namespace media
