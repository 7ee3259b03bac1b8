#pragma once
// The player of one stream's audio (a network stream, or a streamed movie
// file): it takes the stream's audio tags with their timestamps, decodes
// them, applies the sound transform and hands the samples to its own
// platform stream output, not to the mixer.
//
// Two paths:
// - Decoded as they come (non-voice codecs of a stream that is not live):
//   each tag becomes one frame pushed to the output. Output starts once the
//   buffered time reaches the target; past 1.2 × the target the frame is
//   shortened (speeds 16, 32, 64, 128: the strongest first); past the
//   estimator's maximum tags are skipped until the credit is used up.
// - Jitter-buffered (Speex, G.711, and every codec of a live stream): tags
//   go into a libspeexdsp jitter buffer and the output pulls 10 or 20 ms
//   frames, concealing at most 5 missing frames in a row.
//
// A frame at speed s loses every s-th frame (frame 0 included) through the
// sample dropper.
//
// Threads and locks: tags arrive on the player's thread; the output's
// thread pulls frames and hands played ones back. The player's lock guards
// every field. The output calls getFrame, fillFrame and returnFrame with its
// own lock released, and the player never calls its output while holding
// its own lock, so neither lock is ever taken inside the other.

#include "media/sound/CarriedXform.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundXform.h"
#include "media/sound/decoders/SoundDecoder.h"
#include "media/sound/decoders/SoundDecoderCache.h"
#include "media/sound/stream/StreamAudioSupport.h"
#include "media/video/audio/SampleDropper.h"
#include "platform/audioqueue/StreamAudioOutput.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct JitterBuffer_;

namespace media {

class SoundChannelHost;
class SoundTransformNode;

// One audio tag: the first payload byte is the sound format byte.
struct StreamAudioTag {
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    // Milliseconds: 24 bits with an 8-bit high extension.
    uint32_t timestamp = 0;
    // The 24-bit stream id; kCarriedXformStreamId marks a tag that carries
    // a sound transform in the last bytes of its buffer.
    uint32_t streamId = 0;
    // Bytes the tag's buffer holds from 'payload' (0: 'length'). A buffer
    // longer than the payload by a transform holds it behind the data; a
    // marked tag without that room carries it in its payload's last bytes.
    uint32_t extent = 0;
};

// Takes the transform a marked tag carries: from behind its data, or cut
// from the end of its payload. False, with the tag unchanged, for any other.
bool takeCarriedXform(StreamAudioTag& tag, SoundXform& xform);

// Reads one tag in the stream's container form: type (8 for audio), 24-bit
// payload length, 24-bit timestamp and its 8-bit high extension, 24-bit
// stream id, payload, then the 32-bit size of the tag before it. Answers the
// bytes the tag took, or 0 when 'length' bytes do not hold a whole tag of
// type 8 (tags of other types are for other players: their size goes in
// 'skip').
size_t readStreamAudioTag(const uint8_t* bytes, size_t length, StreamAudioTag& tag, size_t& skip);

class AudioStreamPlayer final : public platform::StreamAudioFrameOwner, public SpeakerSource {
public:
    static constexpr int32_t kMaxConcealedRun = 5;
    static constexpr uint32_t kSpareFrameBytes = 2960;
    static constexpr uint32_t kPlaceholderFormat = 82;

    struct Options {
        // The player whose decoder hook and global transform apply; may be null.
        SoundChannelHost* player = nullptr;
        // The player's low-latency option: the stream is then not live, and
        // voice tags are converted to PCM first.
        bool lowLatency = false;
        // Registers the player while it lives; may be null.
        SpeakerManager* speakers = nullptr;
        // An output apart from the mix (an unbuffered stream's own
        // player): the file sink writes it a file beside the mix's.
        bool besideMix = false;
    };
    using DecoderMaker = std::function<std::unique_ptr<SoundDecoder>(uint32_t code)>;

    explicit AudioStreamPlayer(const Options& options);
    // Decoders of codes the sound engine has none of (AAC), asked before
    // the player's hook; given before the first tag.
    void setDecoders(DecoderMaker decoders) { m_decoders = std::move(decoders); }
    ~AudioStreamPlayer();
    AudioStreamPlayer(const AudioStreamPlayer&) = delete;
    AudioStreamPlayer& operator=(const AudioStreamPlayer&) = delete;

    // Milliseconds of audio taken from the tag. An explicit transform wins
    // over the node's chain; the player's global transform applies last.
    int32_t receiveTag(const StreamAudioTag& tag, SoundTransformNode* node = nullptr, const SoundXform* transform = nullptr);
    void stop(bool flush);
    // The stream time heard now (ms).
    double currentTime();
    bool isPlaying();
    bool usesJitterBuffer() const;
    int32_t sampleRate() const;
    double tagDuration(const StreamAudioTag& tag) const;
    // The stream owner's buffer time (ms); 0 leaves the target to the
    // estimator.
    void setBufferTime(int32_t ms);
    int32_t targetBufferTime() const;
    // Clocked sinks: the output plays what is due now (a device plays by
    // itself).
    void clockTick();

    // What tests and the owner read.
    double bufferedMs() const;
    bool outputStarted() const;
    bool stopped() const;
    uint32_t formatByte() const;
    // The speed of the last shortened frame (0: none since the format was set).
    int32_t lastSpeed() const;
    // The jitter buffer's step (ms) and how many were made.
    int32_t jitterStepMs() const;
    int32_t jitterBuffersMade() const;
    int32_t concealedFrames() const;
    int32_t emptyVoiceFrames() const;
    const BufferTimeEstimator& estimator() const { return m_estimator; }
    platform::PlatformStreamAudioOutput& output() { return *m_output; }

    // ---- The output's side ----
    uint32_t outputFormatWord() const override;
    platform::StreamAudioFrame* getFrame(uint32_t capacity) override;
    int32_t fillFrame(platform::StreamAudioFrame* frame) override;
    void returnFrame(platform::StreamAudioFrame* frame) override;

    bool lastPacketEmpty() const override;

    // The clock of timestamps and play positions (ms): the audio host clock.
    static uint32_t nowMs();

private:
    enum class OutputStep { None, Prime, Start, Resume };

    static bool isVoiceCodec(SoundCodec codec);
    SoundCodec codec() const { return SoundFormat::codec(m_def.format); }
    int32_t samplesPerTag(uint32_t formatByte, int32_t dataLength) const;
    void setFormat(uint32_t formatByte, int32_t dataLength, bool reset);
    void makeJitterBuffer(int32_t stepMs);
    void resetJitter();
    void stopLocked(bool flush);
    SoundDecoder* decoder();
    // The tag as 16-bit mono PCM at 11025 or 22050 Hz (format byte 6 or
    // 10); false when it is not a voice tag to convert.
    bool convertVoice(const uint8_t* codecData, int32_t length, uint32_t formatByte);
    int32_t decodeAndQueue(SoundTransformNode* node, const StreamAudioTag& tag, const uint8_t* codecData, int32_t length,
        const SoundXform* transform, platform::StreamAudioFrame*& pushed, bool& startOutput);
    int32_t pullVoiceFrame(platform::StreamAudioFrame* frame);
    void applyTransform(int16_t* samples, int32_t frames, SoundTransformNode* node, const SoundXform* transform);
    // Drops every speed-th frame of 16-bit samples.
    int32_t speedUp(int16_t* samples, int32_t frames, int32_t speed);
    void runOutputStep(OutputStep step);

    Options m_options;
    mutable std::recursive_mutex m_lock;
    double m_bufferedMs = 0;
    bool m_underrun = false;
    bool m_notStarted = true;
    bool m_stopped = true;
    bool m_outputRequested = false;
    BufferTimeEstimator m_estimator;
    int32_t m_bufferTimeMs = 0;
    double m_lastTimestamp = 0;
    double m_lastPosition = 0;
    double m_lastClock = 0;
    bool m_bufferPlayed = false;
    SoundDef m_def;
    int32_t m_samplesPerTag = 0;
    std::unique_ptr<SoundDecoder> m_decoder;
    double m_skipCredit = 0;
    bool m_live;
    bool m_speedConverter = false;
    int32_t m_lastSpeed = 0;
    SampleDropper m_adjuster;
    DecoderMaker m_decoders;
    SoundDecoderCache m_voiceDecoders;
    std::vector<int16_t> m_converted;
    std::vector<uint8_t> m_convertedTag;
    JitterBuffer_* m_jitter = nullptr;
    int32_t m_jitterStep = 20;
    int32_t m_jitterMade = 0;
    int32_t m_jitterSpan = 40;
    uint32_t m_lastJitterTimestamp = 0;
    int32_t m_lostRun = 0;
    double m_pendingLoss = 0;
    int32_t m_concealed = 0;
    int32_t m_emptyFrames = 0;
    std::vector<uint8_t> m_packet;
    // The decoder was started on a packet of the jitter buffer.
    bool m_voicePacketStarted = false;
    // The explicit transform of the newest jitter-buffered tag.
    SoundXform m_voiceTransform;
    bool m_hasVoiceTransform = false;
    bool m_lastPacketEmpty = false;
    std::vector<std::unique_ptr<platform::StreamAudioFrame>> m_pool;
    std::unique_ptr<platform::PlatformStreamAudioOutput> m_output;
};

} // namespace media
