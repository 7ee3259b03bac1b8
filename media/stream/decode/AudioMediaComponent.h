#pragma once
// The audio stage of a stream's decoder host: takes compressed audio
// samples, decodes them packet by packet through the sound decoders into
// 16-bit PCM, brings the 8 and 16 kHz speech codecs up to the mixer's
// 11025 and 22050 Hz, and hands the PCM out on each pull with a timestamp
// (the packet's time plus the position within it).
//
// A codec the sound engine has no decoder for (AAC) comes from the
// decoder hook given at construction; AAC raw packets before its first
// configuration packet are dropped.
//
// Called from the host's audio thread only; no locks of its own.

#include "media/sound/SoundDef.h"
#include "media/sound/decoders/SoundDecoderCache.h"
#include "media/stream/decode/AudioFormatFunctions.h"
#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaFormat.h"

#include <functional>
#include <memory>
#include <vector>

namespace media::stream {

class AudioMediaComponent final : public MediaComponent {
public:
    // Makes the decoder of a code the sound engine lacks; may answer null.
    using DecoderHook = std::function<std::unique_ptr<SoundDecoder>(uint32_t code)>;

    // 8 kHz and 16 kHz output as 11025 and 22050 Hz.
    static constexpr float kSpeechStretch = 1.378125f;
    static constexpr int32_t kBlockBufferUnits = 8192;
    static constexpr int32_t kDefaultMaxFrames = 88200;

    explicit AudioMediaComponent(DecoderHook hook = {});
    // A decoder host's audio factory: the sound engine's decoders alone.
    static MediaComponent* make(void* owner);

    bool describeFormats(FormatLists*, CapabilityRecord*) override { return true; }
    bool configure(const MediaFormat& input, MediaFormat* output) override;
    bool submit(MediaSample* sample, bool flag) override;
    void endOfStream() override;
    bool outputFormat(const MediaFormat& input, MediaFormat* output) override;
    bool setOptions(uint32_t) override { return false; }
    // Drains what the decoder holds and starts the next packet afresh
    // (AAC continues its stream).
    void resetOutput(int32_t time) override;
    bool pullSamples(PcmRequest* request) override;

    uint32_t code() const { return m_code; }
    const AudioOutputShape& shape() const { return m_shape; }
    bool pending() const { return m_pending; }
    bool aacStarted() const { return m_aacStarted; }
    // Flushes that drained the decoder.
    int32_t drains() const { return m_drains; }

private:
    ~AudioMediaComponent() override;

    void setUp();
    SoundDecoder* decoderFor(uint32_t code);
    void growBuffer(int32_t frames);
    void releaseHeld();
    bool pullBlock(PcmRequest* request);
    bool pullStream(PcmRequest* request);
    bool heldStillInUse() const;
    // The decoder still has samples of the current format to hand out.
    bool holdsOutput() const;
    void letOutHeldFrame();

    DecoderHook m_hook;
    SoundDecoderCache m_cache;
    std::unique_ptr<SoundDecoder> m_hooked;
    uint32_t m_hookedCode = 0;
    SoundDecoder* m_decoder = nullptr;
    SoundDef m_def;
    bool m_reset = true;
    MediaFormat m_input;
    uint32_t m_code = 0;
    AudioOutputShape m_shape;
    // The output asked for at the last configure, before set-up adjusted it.
    AudioOutputShape m_requested;
    // A new format waits until the current one's last samples are out.
    bool m_awaitingFormat = false;
    bool m_outputValid = false;
    bool m_speech = false;
    MediaSample* m_held = nullptr;
    bool m_pending = false;
    bool m_aacStarted = false;
    int32_t m_frameBytes = 0;
    std::vector<uint8_t> m_pcm;
    int32_t m_available = 0;
    int32_t m_readPosition = 0;
    int32_t m_drains = 0;
    // The time after the audio last handed out.
    int32_t m_followingTime = 0;
};

}
