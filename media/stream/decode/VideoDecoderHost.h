#pragma once
// The media component a stream puts between its tag queues and its
// outputs when it decodes inside the runtime: compressed samples go into
// one queue per track; an audio thread decodes into a PcmBufferQueue and a
// video thread into a DecodedFrameQueue, from which the stream pulls PCM
// and pictures. The video decoder comes from a six-entry factory table
// (the platform's H.264 decoder first, then the software components),
// with a fallback along the table when a decoder cannot handle the stream.
//
// Threads: every control operation (configure, flush, reconfigure,
// setRunning, the destructor) clears the run flags and waits until the
// loops have ended before it touches what they use; the audio loop
// notices within 20 ms, the video loop at once (its wake event is
// signalled) or within 1000 ms. With Threading::Inline no thread is
// started and the caller runs each loop's passes itself (deterministic
// runs, tests).
//
// Locks: the control lock serialises the control operations; the decoder
// lock guards decoder replacement and every use of a decoder from outside
// its thread, and is taken before a queue's own lock.

#include "media/stream/decode/DecodedFrameQueue.h"
#include "media/stream/decode/DecoderCallbackSink.h"
#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/SampleQueue.h"
#include "platform/threads/PlatformEvent.h"
#include "platform/threads/TSafeThread.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace media::stream {

class PcmBufferQueue;

class VideoDecoderHost final : public MediaComponent, private FrameReleaser {
public:
    using ComponentFactory = MediaComponent* (*)(void* owner);
    enum class Threading { Threads, Inline };

    static constexpr int32_t kDefaultMaxQueueSpan = 100;
    static constexpr uint32_t kPcmBufferBytes = 4096;
    static constexpr uint32_t kPcmBufferCount = 10;
    static constexpr int kTableSize = 6;
    static constexpr int32_t kCannotHandleStream = 3;   // a decoder's refusal code: try the next entry
    static constexpr uint32_t kAudioIdleMillis = 20;
    static constexpr uint32_t kVideoBusyWaitMillis = 5;
    static constexpr uint32_t kVideoIdleWaitMillis = 1000;
    static constexpr uint32_t kStopPollLimitMillis = 100000;

    // 'owner' is the player context handed to the component factories;
    // 'audioFactory' makes the audio decoder component.
    VideoDecoderHost(void* owner, ComponentFactory audioFactory, Threading threading = Threading::Threads);

    // The formats the host decodes (13 sound formats, 6 video codecs, H.264 not listed), kind 2.
    bool describeFormats(FormatLists* lists, CapabilityRecord* capabilities) override;
    // Refuses delivery mode 1; makes the video decoder, the audio decoder
    // and the queues and starts the threads. 'output' is read and written.
    bool configure(const MediaFormat& description, MediaFormat* output) override;
    // Queues a sample on its track (8, 10, 11 audio; 9, 12 video); false
    // while the track already spans the maximum. Other kinds are released.
    bool submit(MediaSample* sample, bool flag) override;
    void queryStatistics(ComponentStatistics* statistics) override;
    void endOfStream() override;
    // Video that starts after playback began; false for AAC.
    bool outputFormat(const MediaFormat& description, MediaFormat* output) override;
    bool setOptions(uint32_t value) override;
    // Stops the loops, empties every queue, moves the decoders to 'time'
    // and starts again.
    void resetOutput(int32_t time) override;
    bool takeFrame(int32_t time, DecodedFrame* out, bool firstFrame = false) override;
    void releaseFrame(DecodedFrame* frame) override;
    bool pullSamples(PcmRequest* request) override;
    void pictureSize(int32_t* width, int32_t* height) override;
    bool describeDecoder(std::string* out) override;

    void setMaxQueueSpan(int32_t milliseconds);
    // False stops both loops and drops the audio side, keeping the video decoder.
    bool setRunning(bool running);
    // Stops both loops and releases the PCM queue, the audio decoder, the
    // video decoder (unless kept) and the kept sequence header.
    void stopAll(bool keepVideoDecoder);

    // One pass of each loop on the calling thread (Threading::Inline); the
    // audio pass answers whether it did anything (a pass takes at most one
    // message off the audio queue).
    bool runAudioPass();
    void runVideoPass();

    bool audioLoopRunning() const { return m_audioThread.isRunning(); }
    bool videoLoopRunning() const { return m_videoThread.isRunning(); }
    int32_t tableIndex() const { return m_tableIndex; }
    int32_t startTime() const { return m_startTime; }
    int32_t currentTime() const { return m_currentTime.load(); }
    bool recreatedAfterError() const { return m_recreatedAfterError.load(); }
    int32_t droppedMessages() const { return m_dropped.load(); }
    const MediaFormat& outputDescription() const { return m_output; }
    // The current video decoder, for inspection under no lock by the
    // thread that drives the host inline.
    MediaComponent* videoDecoder() const { return m_video; }
    bool endOfStreamSet() const { return m_endOfStream.load(); }
    const SampleQueue& audioQueue() const { return m_audioQueue; }
    const SampleQueue& videoQueue() const { return m_videoQueue; }
    void clearFrameQueue();

private:
    ~VideoDecoderHost() override;

    friend class DecoderCallbackSink;

    bool createDecoder(const MediaFormat& description, int firstIndex);
    void startAudioLoop();
    void startVideoLoop();
    void stopAudioLoop();
    void stopVideoLoop();
    // Clears both run flags and waits until both loops have ended.
    void stopLoops();
    void audioLoop();
    void videoLoop();
    // One pass; true when it stayed idle (audio) or ends with a message in hand (video).
    bool audioPass();
    bool videoPass();
    void fillFrameQueue();
    // False ends the pass.
    bool handleVideoMessage();
    void changeVideoCodec(int32_t codec);
    void handleVideoError(int32_t code);
    void drainAtEndOfStream(bool audio);
    void reportOutput();
    bool frameQueueHasRoom() const;

    void releaseQueuedFrame(DecodedFrame& frame) override { releaseFrame(&frame); }

    const Threading m_threading;
    void* const m_owner;
    const ComponentFactory m_audioFactory;
    platform::TSafeThread m_audioThread;
    platform::TSafeThread m_videoThread;
    platform::PlatformEvent m_videoWake;
    SampleQueue m_audioQueue;
    SampleQueue m_videoQueue;
    mutable std::recursive_mutex m_decoderLock;
    MediaComponent* m_audio = nullptr;
    MediaComponent* m_video = nullptr;
    std::atomic<bool> m_audioRun { true };
    std::atomic<bool> m_videoRun { true };
    std::atomic<bool> m_recreatedAfterError { false };
    std::recursive_mutex m_controlLock;
    std::unique_ptr<PcmBufferQueue> m_pcm;
    std::unique_ptr<DecodedFrameQueue> m_frames;
    std::atomic<int32_t> m_maxQueueSpan { kDefaultMaxQueueSpan };
    MediaFormat m_description;
    std::atomic<int32_t> m_audioFormat { kNoAudio };   // follows the audio format messages
    MediaFormat m_output;
    std::atomic<int32_t> m_currentTime { 0 };
    int32_t m_startTime = 0;
    std::atomic<int32_t> m_dropped { 0 };
    std::atomic<bool> m_waiting { true };
    std::atomic<bool> m_endOfStream { false };
    std::atomic<bool> m_audioDrained { false };
    std::atomic<bool> m_videoDrained { false };
    DecoderCallbackSink m_sink { *this };
    std::atomic<int32_t> m_tableIndex { 0 };
    MediaSample* m_sequenceHeader = nullptr;   // the last H.264 configuration sample, replayed after a decoder change
    MediaSample* m_audioHeld = nullptr;        // the message each loop has in hand
    MediaSample* m_videoHeld = nullptr;
};

}
