#pragma once
// The decoding side of a playing stream: its set-up, the delivery of its
// queued tags to the media component (the feeder's pass), and the step it
// runs once per player frame: the pending notices first, then set-up when
// it is pending, then the picture due at the stream time, shown on the
// first attached display, with the size changes and the completion of a
// seek or step.
//
// A video tag of another codec than the one delivered before, or an audio
// tag of another format, is a codec change: adopted in place (a
// format-change sample ahead of the tag) when the component lists the
// codec and takes the new format, otherwise the component is rebuilt by
// the step once the stream time reaches the change (the pictures before
// it still show), set-up starting again from the tag that carried the
// change, which stayed queued. An audio change adopted in place reaches
// the stream's sound channel when its pulls come to the new format: the
// channel waits until the next step has made it play that format.
//
// Deterministic by default: the feeder's pass and the component's passes
// run on the calling thread at a fixed point of the step
// (DecodingHost::runPasses). With a feeder thread the host's thread calls
// deliverTags and the step leaves delivery to it; the delivery lock keeps
// the component from changing under a pass. Player thread otherwise.

#include "media/stream/buffer/StreamStatus.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/play/DecoderSetUp.h"
#include "media/stream/play/DirectStreamAudio.h"
#include "media/stream/play/StreamFailureSink.h"
#include "media/stream/play/StreamSoundChannel.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace media::stream {

// Where the stream's pictures go: a Video object, a stage plane, a texture.
// A display either detaches itself before it goes, or hears streamGone
// first and then never reaches the stream again.
class StreamDisplay {
public:
    // False refuses the picture (it is given back).
    virtual bool showFrame(const DecodedFrame& frame) = 0;
    // The stream goes: it holds the display no more.
    virtual void streamGone() { }
    // Pictures of the platform's decoders are welcome (the display's
    // hardware-plane flag): a stream shown first here takes the platform
    // path.
    virtual bool hardwarePlane() const { return false; }

protected:
    ~StreamDisplay() = default;
};

class PlayingStream {
public:
    PlayingStream(KmxTagQueue& queue, StreamPlayState& state, DecodingHost& host, StreamStatusTarget& status);
    ~PlayingStream();
    PlayingStream(const PlayingStream&) = delete;
    PlayingStream& operator=(const PlayingStream&) = delete;

    DecoderSetUp& setUp() { return m_setUp; }
    const DecoderSetUp& setUp() const { return m_setUp; }
    // What the component reports to (its description's event sink).
    MediaEventSink* eventSink() { return &m_events; }

    // A new play: the component goes, set-up is pending again and the
    // first picture shows even while buffering.
    void restart();

    // Decoding starts again from the next video keyframe (timed at the
    // audio head when the stream has audio): the component goes and set-up
    // runs at the next step, the saved codec configurations replayed ahead
    // of the queued tags.
    void restartDecoding();

    // Attaches a display once; only the first shows pictures. When the
    // hardware choice this makes differs from the one the component was
    // set up with, decoding restarts (on the other path).
    void attachDisplay(StreamDisplay* display);
    void detachDisplay(StreamDisplay* display);
    bool hasDisplay(const StreamDisplay* display) const;

    // The feeder's pass: queued tags, earliest first, to the component
    // until it refuses one (which stays at the head of its queue) or the
    // queue is empty; data tags go to the host. An empty queue whose input
    // ended tells the component the stream ended, once. Returns how many went. Any
    // thread.
    int deliverTags();
    // In direct mode the stream reads 'direct' instead of its tag queue
    // (null: it has none).
    void setDirectQueue(DirectTagQueue* direct) { m_setUp.setDirectQueue(direct); }
    // A feeder thread delivers the tags; the step does not.
    void setFeederThread(bool on) { m_feederThread = on; }
    bool feederThread() const { return m_feederThread; }
    // The per-frame step at player time 'now'; true when a picture was
    // shown.
    bool frameStep(uint32_t now);

    // The video codec the component is being fed.
    int32_t deliveredCodec() const { return m_deliveredCodec; }
    int rebuilds() const { return m_rebuilds; }
    // Restarts for a new hardware choice.
    int restarts() const { return m_restarts; }

    // Where the stream's sound goes (null: nowhere, its audio is dropped),
    // the clock its audio drives and the version of the content that plays
    // it; taken at the next set-up.
    void setSoundOutput(StreamSoundOutput* output, StreamAudioClock* clock, int32_t contentVersion);
    // The stream's sound transform, kept for the channel.
    void setSoundTransform(const SoundXform& xform);
    // The transform of the clip the sound is attached to (null: none),
    // the channel's (and the unbuffered player's) while the stream has no
    // transform of its own.
    void setOwnerTransform(const SoundXform* xform);
    StreamSoundChannel& sound() { return m_sound; }
    const StreamSoundChannel& sound() const { return m_sound; }
    // The audio could not join the mix: the stream plays as video only.
    bool audioUnavailable() const { return m_audioUnavailable; }
    // Audio tags dropped since then.
    int droppedAudioTags() const { return m_droppedAudio; }
    // The player of the audio while the stream is in direct mode.
    DirectStreamAudio& directAudio() { return m_directAudio; }
    // The late pictures the component has dropped so far (its statistics),
    // or -1 without a component.
    int32_t componentDroppedFrames() const;

    int32_t videoWidth() const { return m_videoWidth; }
    int32_t videoHeight() const { return m_videoHeight; }
    const DecodedFrame& currentFrame() const { return m_current; }

private:
    bool takeAndShowFrame(uint32_t time);
    // The queue the pass reads: the earliest head's track (-1: none), and
    // that head taken ('forDecoder': it counts as delivered). Direct mode
    // reads the direct queue, passing over disposable pictures that later
    // ones follow. Under both queue locks.
    int nextTrack();
    std::unique_ptr<KmxTag> takeHead(int track, bool forDecoder = true);
    // The component goes (its picture first) and set-up is pending again.
    void dropComponent();
    // After set-up: the saved AVC and AAC configurations go ahead of the
    // queued tags unless the heads are configurations themselves.
    void replayConfigs();
    // The configurations the component took, for the next one.
    void saveConfiguration(const KmxTag& tag);
    // True when the head, a tag of another codec, may go on: the change
    // was adopted in place. False when it waits (a refused format change,
    // or a rebuild asked for).
    bool adoptCodecChange(MediaComponent& component, const KmxTag& head);
    // An audio tag of another format: adopted in place (a format-change
    // sample ahead of it, the tag then goes on) when the component lists
    // the format and takes it; kWait when it refused the change for now;
    // kRebuild when it cannot take it.
    enum class CodecChange { kAdopted, kWait, kRebuild };
    CodecChange adoptAudioChange(MediaComponent& component, const KmxTag& head);
    // Once the sound reached a format adopted in place, its channel plays
    // that format. Player thread.
    void adoptAudioOutput();
    bool isAudioFormatChange(const KmxTag& head) const;
    // The first request holds until the rebuild runs.
    void requestRebuild(uint32_t at, bool forAudio);
    // The stream's channel into the mix after set-up; the audio made
    // unavailable when it cannot join.
    void attachAudio();
    void dropAudio();
    // In direct mode the audio goes to a player of its own, not through
    // the component into the mix: made on entering it (the stream's
    // channel leaves the mix), ended on leaving it (the channel joins the
    // mix again). Player thread.
    void manageDirectAudio();
    // Whether an audio tag goes to that player rather than the component
    // (the software path only).
    bool toDirectAudio() const;
    void reportDimensionChange(int32_t width, int32_t height);
    // Set-up learns of the first display.
    void displaysChanged();
    void post(const char* code, std::optional<std::string> description = std::nullopt);
    void releaseCurrent();

    KmxTagQueue& m_queue;
    StreamPlayState& m_state;
    DecodingHost& m_host;
    StreamStatusTarget& m_status;
    StreamFailureSink m_events;
    DecoderSetUp m_setUp;
    std::vector<StreamDisplay*> m_displays;
    DecodedFrame m_current;
    // Held by a delivery pass and by whatever makes or releases the component.
    std::recursive_mutex m_deliveryLock;
    bool m_feederThread = false;
    int32_t m_deliveredCodec = kNoVideo;
    std::atomic<bool> m_rebuildRequested {false};
    std::atomic<uint32_t> m_rebuildAt {0};
    std::atomic<bool> m_rebuildForAudio {false};
    // The channel's empty pulls when an audio change was met: one more and
    // the audio before the change has all been played.
    std::atomic<int32_t> m_starvedAtChange {0};
    int m_rebuilds = 0;
    int m_restarts = 0;
    std::unique_ptr<KmxTag> m_savedAvcConfig;
    std::unique_ptr<KmxTag> m_savedAacConfig;
    bool m_firstFramePending = true;
    // The component was told the stream ended (until a tag comes again).
    bool m_endOfStreamSent = false;
    bool m_seekComplete = false;
    uint32_t m_completedTarget = 0;
    bool m_completedStep = false;
    int32_t m_videoWidth = 0;
    int32_t m_videoHeight = 0;
    StreamSoundOutput* m_soundOutput = nullptr;
    StreamAudioClock* m_clock = nullptr;
    int32_t m_contentVersion = 0;
    std::optional<SoundXform> m_soundTransform;
    std::optional<SoundXform> m_ownerTransform;
    // What the channel plays under: the stream's transform, else its
    // owner's, else none.
    const SoundXform* channelTransform() const
    {
        return m_soundTransform ? &*m_soundTransform : m_ownerTransform ? &*m_ownerTransform : nullptr;
    }
    // Declared after what it pulls through: it goes first.
    StreamSoundChannel m_sound;
    DirectStreamAudio m_directAudio;
    std::atomic<bool> m_audioUnavailable {false};
    std::atomic<int> m_droppedAudio {0};
};

}
