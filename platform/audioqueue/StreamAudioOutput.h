#pragma once
// The output of one stream audio player: linear PCM through an audio queue
// of eight buffers. Decoded audio reaches it in frames (StreamAudioFrame)
// from the owner's pool, pushed by the owner or pulled from the owner inside
// the queue's callback. The callback copies pending frames into each buffer
// (a frame longer than the room left is split: what fits now, the rest at
// the head of the list), pads an underrun with half a buffer of silence,
// and pulls up to two frames while at most four are pending. While paused
// the callback writes a whole buffer of silence and takes no frame; pushed
// frames are still queued and play after resume.
//
// Threads: the callback runs on the queue's thread (SDL's) or, with the
// clocked file and null sinks, on the thread that calls retireElapsed. It
// holds only a heap enter frame, never the collector or a player. The
// owner is never called under the output's lock (outputFormatWord,
// getFrame, fillFrame and returnFrame run with it released), so the owner
// may call the output while it holds its own lock.

#include "platform/audioqueue/AudioQueue.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {

class StreamAudioFrameOwner;

struct StreamAudioFrame {
    StreamAudioFrame(StreamAudioFrameOwner* frameOwner, uint32_t bytes)
        : owner(frameOwner), capacity(bytes), samples(new uint8_t[bytes > 0 ? bytes : 1])
    {
    }
    StreamAudioFrame(const StreamAudioFrame&) = delete;
    StreamAudioFrame& operator=(const StreamAudioFrame&) = delete;

    StreamAudioFrameOwner* owner;
    // The owner's pool: the next frame, and whether this one is free.
    StreamAudioFrame* poolNext = nullptr;
    bool free = false;
    uint32_t capacity;
    // Valid bytes.
    uint32_t length = 0;
    // The owner's words: the stream time of the frame's end and its
    // duration (ms), and the play position once it has played.
    double timestamp = 0;
    double duration = 0;
    double position = 0;
    std::unique_ptr<uint8_t[]> samples;
    // Bytes already copied into a buffer (a split frame).
    uint32_t consumed = 0;
    // The next frame of the output's pending list.
    StreamAudioFrame* outputNext = nullptr;
};

// The stream audio player as its output sees it.
class StreamAudioFrameOwner {
public:
    // The format word of the samples the owner hands over (bit 0 stereo,
    // bit 1 16-bit, bits 2-3 rate index, bits 4-15 codec).
    virtual uint32_t outputFormatWord() const = 0;
    // A free frame of exactly 'capacity' bytes from the owner's pool.
    virtual StreamAudioFrame* getFrame(uint32_t capacity) = 0;
    // Decodes into the frame: positive when audio came.
    virtual int32_t fillFrame(StreamAudioFrame* frame) = 0;
    // The frame played (or was dropped): back to the pool.
    virtual void returnFrame(StreamAudioFrame* frame) = 0;

protected:
    ~StreamAudioFrameOwner() = default;
};

class PlatformStreamAudioOutput {
public:
    static constexpr int32_t kBuffers = 8;

    // 'role': Beside for an output apart from the mix (an unbuffered
    // stream's player), which the file sink keeps out of the mix's file.
    static std::unique_ptr<PlatformStreamAudioOutput> create(StreamAudioFrameOwner* owner, AudioQueueRole role = AudioQueueRole::Mix);
    ~PlatformStreamAudioOutput();
    PlatformStreamAudioOutput(const PlatformStreamAudioOutput&) = delete;
    PlatformStreamAudioOutput& operator=(const PlatformStreamAudioOutput&) = delete;

    // Registers the interruption and route listeners; opens and primes the
    // queue unless paused or started. Always true: a failure leaves the
    // output silent and not started.
    bool start();
    // Flushes and disposes the queue; every pending frame goes back.
    void stop();
    // Removes the interruption listener, then stops.
    void close();
    void pause();
    void resume();
    bool isPaused() const;
    bool isStarted() const;
    // Queues the frame at the tail of the pending list (paused or not).
    void pushFrame(StreamAudioFrame* frame);
    int32_t pendingCount() const;

    // Clocked sinks: plays the buffers whose time has come on the calling
    // thread. Nothing for a device, whose thread plays.
    void retireElapsed();
    uint32_t bufferSize() const { return m_bufferSize; }

    // The sample rate, queue format and buffer size for a format word: 100 ms
    // of audio, 40 ms for G.711 (codecs 7, 8) and Speex (11).
    static uint32_t sampleRateFor(uint32_t formatWord);
    static AudioStreamBasicDescription formatFor(uint32_t formatWord);
    static uint32_t bufferSizeFor(uint32_t formatWord);

private:
    PlatformStreamAudioOutput(StreamAudioFrameOwner* owner, AudioQueueRole role);
    static void fillCallback(void* userData, AudioQueueRef queue, AudioQueueBuffer* buffer);
    static void interruptionHandler(void* clientData, uint32_t state);
    void fill(AudioQueueBuffer* buffer);
    // Under the lock; the frames that played, linked by outputNext.
    StreamAudioFrame* copyPending(AudioQueueBuffer* buffer);
    // Outside the lock: the frames go back to the owner.
    void returnFrames(StreamAudioFrame* frames);
    void refill();
    // At the tail of the pending list (under the lock).
    void appendPending(StreamAudioFrame* frame);
    void returnPending();

    StreamAudioFrameOwner* m_owner;
    AudioQueueRole m_role;
    bool m_paused = false;
    uint32_t m_bufferSize = 0;
    uint32_t m_frameBytes = 1;   // of the format the output started with
    AudioQueueRef m_queue = nullptr;
    AudioQueueBuffer* m_buffers[kBuffers] = {};
    StreamAudioFrame* m_pendingHead = nullptr;
    StreamAudioFrame* m_pendingTail = nullptr;
    bool m_started = false;
    int32_t m_pendingCount = 0;
    bool m_listenerRegistered = false;
    mutable std::recursive_mutex m_lock;
};

} // namespace platform
