#pragma once
// One playing sound in the mixer: a timeline event or stream sound, a sound
// started from script, or stream audio. The mixer holds one reference while
// the channel is linked; the starter holds its own.

#include "media/sound/SoundEnvelope.h"
#include "media/sound/SoundXform.h"
#include "media/sound/mixer/SoundChannelLinks.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace media {

class SoundDecoder;
class SoundMix;
struct SoundDef;

class CSoundChannel {
public:
    static constexpr uint8_t kSyncNoMultiple = 0x1;
    static constexpr uint8_t kSyncStop = 0x2;
    static constexpr int32_t kMixerBuffers = 8;
    // Stream channels: asks the source for the next block; 1 when it gave one.
    using PullFunction = int32_t (*)(CSoundChannel* channel);

    CSoundChannel(SoundChannelHost* player, int32_t securityContext);
    virtual ~CSoundChannel();
    CSoundChannel(const CSoundChannel&) = delete;
    CSoundChannel& operator=(const CSoundChannel&) = delete;

    void retain() { ++refCount; }
    // Deletes the channel when the last reference goes.
    void release();
    // When linked: marks it stopping and reaps.
    void stop();
    // The channel's own transform (a script SoundChannel's; a timeline sound's clip chain's).
    void setTransform(const SoundXform& xform);
    // A completed buffer this channel contributed 'mixedIn[index]' frames to
    // started to play at 'timeMs'.
    virtual void bufferPlayed(int32_t index, int32_t timeMs);

    SoundChannelHost* player = nullptr;
    SoundMix* mixer = nullptr;
    CSoundChannel* next = nullptr;
    int32_t refCount = 1;
    bool stopping = false;
    const void* ownerThread = nullptr;
    SoundTransformNode* transformNode = nullptr;
    const SoundDef* completionDef = nullptr;
    SoundDef* def = nullptr;
    const SoundEnvelope* envelope = nullptr;
    uint8_t syncFlags = 0;
    int32_t loops = 1;
    int32_t inPoint = 0;
    int32_t outPoint = INT_MAX;
    PullFunction pull = nullptr;
    SoundStreamTimeline* timeline = nullptr;
    int32_t mixedIn[kMixerBuffers] = {};
    int32_t playedFrames = 0;
    int32_t lastPlayedFrames = 0;
    int32_t lastPlayedTime = 0;
    int32_t blockRemaining = 0;
    int32_t seekAdjust = 0;
    bool seekPending = false;
    bool fadeIn = true;
    bool silentBlock = false;
    bool sourceDry = false;
    int32_t contentVersion = 0;
    bool drained = false;
    int32_t position = 0;
    int32_t end = 0;
    bool havePrevFrame = false;
    uint8_t prevFrame[4] = {};
    std::unique_ptr<SoundDecoder> decoder;
    SoundScriptLink* scriptChannel = nullptr;
    std::unique_ptr<SoundXform> transform;
    bool startPending = false;
    bool measurePeaks = false;
    int32_t leftPeak = 0;
    int32_t rightPeak = 0;
    bool completed = false;
    SoundPositionListener* positionListener = nullptr;
    int32_t securityContext = 0;
    int32_t ownerTag = 0;
    // 44k frames mixed so far: the position of the envelope.
    int32_t envelopePosition = 0;
    // Event channels: 44k frames of silence before the sound (one a stream's
    // pull started, heard where its block begins in the chunk).
    int32_t startDelay = 0;
    // Stream channels, while their pull runs: the 44k frames of the chunk
    // being mixed that come before the block the pull gives.
    int32_t pullOffset = 0;

    // The script channel's reference, once.
    void dropScriptChannel();
};

} // namespace media
