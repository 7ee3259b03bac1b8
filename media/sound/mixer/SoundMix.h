#pragma once
// The process's software mixer. Every sound of every player plays as a
// CSoundChannel linked into the one SoundMix: each pull of an output buffer
// decodes every channel, converts it to the output format, applies its
// envelope and transform, and sums the channels with saturation. The
// platform output derives from it and fills the device hooks (the virtual
// operations below the list operations).
//
// Locking: every walk of the channel list, admission, reap and pull runs
// under the owner's sound lock (recursive). Closing the device must happen
// without it: a device thread inside a pull waits for the lock, and closing
// waits for that thread.

#include "media/sound/mixer/CSoundChannel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace media {


class SoundMix {
public:
    static constexpr int32_t kMaxChannels = 32;
    static constexpr int32_t kMaxLegacyChannels = 8;
    static constexpr int32_t kMaxBuffers = 8;
    static constexpr int32_t kSpectrumFrames = 512;
    // Ten seconds of 44k frames with nothing audible.
    static constexpr int64_t kIdleFrames44 = 441000;

    // An output buffer and its state.
    struct BufferRecord {
        // Filled and handed to the device, which has not taken it yet.
        int32_t queued = 0;
        uint8_t* data = nullptr;
        int32_t size = 0;
        int32_t index = 0;
        int32_t submitted = 0;
    };

    virtual ~SoundMix();
    SoundMix(const SoundMix&) = delete;
    SoundMix& operator=(const SoundMix&) = delete;

    // The output format, buffer count and size from nativeFormat.
    void init(SoundMixOwner* owner);
    // Stops every channel, closes the device, frees the buffers, shuts the device down.
    void shutdown();
    void stopAll();

    // Admits the channel: false when refused (the caller keeps its reference).
    bool addChannel(CSoundChannel* channel, int32_t contentVersion);
    // From a stream channel's pull, on the mixer's thread under the lock:
    // admits and starts an event channel as addChannel does and links it at
    // the tail, so the mix under way plays it. Nothing is reaped and no
    // device opened (a reap may free script objects, which belong to the
    // main thread): a stop-sync sound marks its definition's channels
    // stopping for the main thread's next reap.
    bool addChannelInPull(CSoundChannel* channel, int32_t contentVersion);
    // Starts the player's channels that were linked before their data.
    void startPendingChannels(SoundChannelHost* player);
    bool startChannel(CSoundChannel* channel);
    // Fills buffer 'index' (silence, or a mix) and submits it.
    void fillBuffer(int32_t index, bool silence);
    // Unlinks every stopping channel.
    void reap();
    // Marks a linked channel stopping (under the lock: a pull may be reading it).
    void markStopping(CSoundChannel* channel);

    void stopDefinition(const SoundDef* def);
    bool isPlaying(const SoundDef* def);
    void stopPlayer(SoundChannelHost* player);
    // Channels of the given content: script channel's owner, node's movie or
    // the security context's owner (as 'contextOwner' answers).
    void stopByObject(const void* object, const std::function<const void*(int32_t)>& contextOwner = nullptr);
    void stopMovie(const void* movie);
    void stopTimelineSounds(const void* thread, const char* linkageName);
    // The transform of every linked timeline channel (event or stream, not
    // one a script channel owns) of 'thread', under the lock.
    void setTimelineTransform(const void* thread, const SoundXform& xform);
    // Channels of 'player' whose security context 'mayAccess' answers true for.
    void stopAccessible(const std::function<bool(int32_t)>& mayAccess, SoundChannelHost* player);
    bool anyInaccessible(const std::function<bool(int32_t)>& mayAccess);
    // The distinct security contexts of the linked channels, so that access
    // can be decided before the walks above, outside the sound lock.
    std::vector<int32_t> linkedSecurityContexts();
    // A dying node: its channels take its movie's root (no lock).
    void detachDisplayNode(SoundTransformNode* node);

    // The player paused / resumed.
    void closeIfOnlyPlayer(SoundChannelHost* player);
    void resumePlayer(SoundChannelHost* player);
    // Once per player tick.
    void closeWhenIdle();

    void setPlaybackMode(int32_t mode);
    int32_t playbackMode() const { return m_playbackMode; }

    // Timeline frames of a stream channel already heard; 0 when unlinked or
    // when its blocks hold no samples.
    int32_t streamFramePosition(const CSoundChannel* channel);

    bool openDevice();
    void closeDeviceIfOpen(int32_t arg);

    void allocateBuffers();
    void freeBuffers();
    void addBuffer(int32_t index);
    void releaseBuffer(int32_t index);
    bool isBufferFree(int32_t index) const;
    void bufferQueued(int32_t index, int32_t delayMs);
    uint8_t* nextScratch();

    // What the platform output and tests read.
    uint32_t format() const { return m_format; }
    int32_t frames44PerBuffer() const { return m_frames44PerBuffer; }
    int32_t bufferCount() const { return m_bufferCount; }
    int32_t bytesPerBuffer() const { return m_bytesPerBuffer; }
    BufferRecord* record(int32_t index) { return index >= 0 && index < kMaxBuffers && m_buffers[size_t(index)] ? &m_records[size_t(index)] : nullptr; }
    int32_t linkedChannels();
    // Each linked channel in list order, under the lock; 'visit' only reads.
    void forEachChannel(const std::function<void(const CSoundChannel&)>& visit);
    bool spectrumWanted() const { return m_spectrumWanted; }
    // The snapshot of the last 16-bit mix, read without the sound lock while
    // the audio thread may rewrite it: each value is whole, but a reader can
    // see parts of two consecutive mixes.
    int16_t spectrumLeft(int32_t frame) const { return m_spectrumLeft[size_t(frame)].load(std::memory_order_relaxed); }
    int16_t spectrumRight(int32_t frame) const { return m_spectrumRight[size_t(frame)].load(std::memory_order_relaxed); }
    // The owner tags (security contexts) of the channels of the last mix.
    int32_t spectrumOwner(int32_t index) const { return m_spectrumOwners[size_t(index)].load(std::memory_order_relaxed); }
    SoundMixOwner* owner() const { return m_owner; }
    int32_t& scratchIndex() { return m_scratchNext; }

    // The device hooks, in the order platform outputs fill them.
    virtual void setUseSpeaker(bool speaker) { m_useSpeaker = speaker; }
    virtual bool useSpeaker() const { return m_useSpeaker; }
    virtual bool mayCloseWhenIdle() const { return true; }
    virtual void destroy() { delete this; }
    virtual void applyPlaybackMode() { }
    virtual bool openDevice(uint32_t* format) = 0;
    virtual void closeDevice(int32_t arg) = 0;
    virtual void nativeFormat(uint32_t* format, int32_t* bufferCount, int32_t* bufferBytes) = 0;
    virtual void shutdownDevice() { }
    virtual bool isOpen() const = 0;
    virtual void recordAllocated(BufferRecord*) { }
    virtual void beginFill(BufferRecord*) { }
    virtual void submitBuffer(BufferRecord* record) = 0;

protected:
    SoundMix() = default;

    bool m_useSpeaker = false;

private:
    struct Lock;
    // What starting a channel came to, and what its caller undoes.
    enum class Prepared { Started, Refused, Unlink, StopDefinition };
    Prepared prepareChannel(CSoundChannel* channel);
    // Room for one more channel of content of that version.
    bool admits(int32_t contentVersion);
    // Links a started channel at the tail, with the mixer's reference.
    void link(CSoundChannel* channel, int32_t contentVersion);
    void mix(int32_t index);
    void fillChannel(CSoundChannel& channel, uint8_t* chunk, int32_t frames, int32_t index);
    void fillEventSound(CSoundChannel& channel, uint8_t* chunk, int32_t frames);
    void fillScriptSound(CSoundChannel& channel, uint8_t* chunk, int32_t frames, int32_t index);
    void fillStream(CSoundChannel& channel, uint8_t* chunk, int32_t frames, int32_t index);
    SoundXform channelXform(const CSoundChannel& channel) const;
    // Marks stopping every channel 'match' answers true for, then reaps.
    void stopWhere(const std::function<bool(const CSoundChannel&)>& match);
    void restartDecoder(CSoundChannel& channel);

    SoundMixOwner* m_owner = nullptr;
    CSoundChannel* m_head = nullptr;
    int32_t m_idleMixes = 0;
    int32_t m_frames44PerBuffer = 0;
    int32_t m_bufferCount = 0;
    int32_t m_framesPerBuffer = 0;
    int32_t m_bytesPerBuffer = 0;
    std::array<std::unique_ptr<uint8_t[]>, kMaxBuffers> m_buffers;
    int32_t m_scratchBytes = 0;
    int32_t m_scratchNext = 0;
    std::array<std::unique_ptr<uint8_t[]>, kMaxChannels> m_scratch;
    // A channel past the 32nd decodes here, unheard.
    std::unique_ptr<uint8_t[]> m_overflowScratch;
    std::array<int32_t, 1024> m_accumulator {};
    bool m_spectrumWanted = false;
    std::array<std::atomic<int16_t>, kSpectrumFrames> m_spectrumLeft {};
    std::array<std::atomic<int16_t>, kSpectrumFrames> m_spectrumRight {};
    std::array<std::atomic<int32_t>, kMaxChannels> m_spectrumOwners {};
    std::array<BufferRecord, kMaxBuffers> m_records {};
    int32_t m_playbackMode = 0;
    uint32_t m_format = 0;
    std::array<int32_t, kMaxBuffers> m_playTime {};
};

} // namespace media
