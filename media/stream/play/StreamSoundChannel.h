#pragma once
// The sound channel of a playing stream: one channel in the player's sound
// mix whose decoder, a StreamAudioSource, pulls the decoded PCM from the
// stream's media component on the mix's thread and counts what it hands
// into the stream's audio clock. The channel plays as a stream sound of
// the mix (a pull channel whose blocks never end: a block the source runs
// dry in ends the mixed chunk in silence), so the mix counts the units it
// has played, which drive the clock.
//
// The component is retained while the channel is attached; detaching
// unlinks the channel from the mix before the component is released, so
// the mix never pulls from a component that went.
//
// Player thread. The clock's counters are shared with the mix's thread:
// every read and reset of them here runs under the mix's sound lock, the
// lock the mix holds while it pulls.

#include "media/sound/SoundDef.h"
#include "media/sound/SoundXform.h"
#include "media/stream/buffer/StreamAudioClock.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace media {
class CSoundChannel;
class SoundChannelHost;
class SoundMix;
}

namespace media::stream {

class MediaComponent;
class StreamAudioSource;

// What a stream's sound needs of the player it plays in.
class StreamSoundOutput {
public:
    // The player's sound mix; null when it has none (the stream then plays
    // without its audio).
    virtual SoundMix* soundMix() = 0;
    // The player the channel belongs to (its mute, suspension and global
    // volume).
    virtual SoundChannelHost* soundHost() = 0;

protected:
    ~StreamSoundOutput() = default;
};

class StreamSoundChannel {
public:
    // The mark a stream channel's block length is set to: one block that
    // never ends.
    static constexpr int32_t kEndlessBlock = 0x100000;

    StreamSoundChannel() = default;
    ~StreamSoundChannel() { detach(); }
    StreamSoundChannel(const StreamSoundChannel&) = delete;
    StreamSoundChannel& operator=(const StreamSoundChannel&) = delete;

    // The audio flags nibble of PCM of that shape, or -1 when the mix does
    // not play its rate (5512, 11025, 22050 and 44100 Hz; 1 or 2 bytes; 1
    // or 2 channels).
    static int32_t channelFormatFor(uint32_t rate, uint32_t channels, uint32_t bytesPerSample);

    // A channel playing 'component's PCM of 'channelFormat' into 'mix' for
    // 'host', counting into 'clock' (the played count starts at 0, the
    // clock's base with it); 'xform', when given, is its volume. False
    // when the mix refuses it (it is full): nothing is kept then.
    bool attach(SoundMix& mix, SoundChannelHost* host, MediaComponent* component, uint32_t channelFormat, StreamAudioClock& clock,
                const SoundXform* xform, int32_t contentVersion);
    // Out of the mix, then the component released. Nothing when not attached.
    void detach();
    bool attached() const { return m_channel != nullptr; }
    uint32_t channelFormat() const { return m_channelFormat; }
    // The attached channel plays its PCM in 'channelFormat' from its next
    // mix on (a format change the component made in place).
    void adoptFormat(uint32_t channelFormat);
    // The flag that holds the channel's pulls while a new format waits to
    // be adopted (given to each channel attached after). Not owned.
    void setFormatWait(const std::atomic<bool>* waiting) { m_formatWait = waiting; }

    // The stream's sound transform, on the channel while it is attached.
    void setTransform(const SoundXform& xform);
    // While paused or resyncing the source hands nothing.
    void setPaused(bool paused);
    void setResyncPending(bool pending);

    // What the clock reads of the channel, taken under the sound lock.
    struct State {
        // 44.1 kHz units played, and the player time the last played
        // buffer began with its length in units.
        uint32_t played = 0;
        int32_t lastPlayedTime = 0;
        int32_t lastPlayedUnits = 0;
        // Pulls that came back empty after audio had flowed.
        int32_t starvedPulls = 0;
        int64_t newestDecoded = 0;
    };
    State state() const;

    // The clock starts again at 'offsetMs' as of player time 'nowMs': the
    // channel's played count starts again from 0, and the audio already
    // mixed but not yet played counts as handed, so both counts keep one
    // origin.
    void restartClock(StreamAudioClock& clock, int64_t nowMs, int64_t offsetMs);
    void stopClock(StreamAudioClock& clock);
    // The stream time (ms) while the channel's audio drives 'clock':
    // 'reading' completed with the channel's played count and the time
    // since its last played buffer ended (at most one buffer's length).
    int64_t clockNow(StreamAudioClock& clock, StreamAudioClock::Reading reading);
    // True when a pull came back empty, after audio had flowed, since the
    // last call.
    bool takeStarved();
    // Runs 'use' under the sound lock (with the clock the channel counts
    // into); directly when not attached.
    void withSoundLock(const std::function<void()>& use) const;

private:
    // The mix's pull of the channel: a new endless block, or 0 when the
    // source ran dry in the current one.
    static int32_t pull(CSoundChannel* channel);

    SoundMix* m_mix = nullptr;
    CSoundChannel* m_channel = nullptr;
    StreamAudioSource* m_source = nullptr;   // the channel's decoder
    MediaComponent* m_component = nullptr;
    SoundDef m_def;
    uint32_t m_channelFormat = 0;
    int32_t m_starvedSeen = 0;
    const std::atomic<bool>* m_formatWait = nullptr;
};

}
