#pragma once
// MP3 (code 2): frames through an Mp3Decoder into a PCM buffer, then to the
// declared rate and channel count. A stream whose own rate or channels
// differ from the declared ones goes through a phase accumulator over a
// ring of the last 32 decoded frames (the output then lags by those 32
// frames). Frames to skip (the latency seek, and skips asked for with a
// null output) are decoded and dropped.

#include "media/sound/Mp3Decoder.h"
#include "media/sound/decoders/SoundDecoder.h"

#include <memory>

namespace media {

class Mp3SoundDecoder final : public SoundDecoder {
public:
    static constexpr int32_t kPcmBufferBytes = 10240;
    static constexpr int32_t kRingFrames = 32;

    Mp3SoundDecoder();

    void start(SoundDef* def, int32_t restart, int32_t count) override;
    void restart(SoundDef* def) override { start(def, 1, 0); }
    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;
    int32_t status() const override { return m_status; }
    bool refersTo(const uint8_t* address, int32_t length) const override;

    // The stream's own rate (-1 unknown) and channel count.
    double actualRate() const { return m_actualRate; }
    int32_t actualChannels() const { return m_actualChannels; }

private:
    // What a refill of the PCM buffer gave: a frame; nothing more this call;
    // nothing, with the rest of the output to be silence.
    enum class Refill { Ready, Stop, ZeroRest };

    void scanFrames(int32_t count);
    Refill refill();
    int32_t produce(int16_t* out, int32_t frames);
    int32_t convert(int16_t* out, int32_t frames);

    std::unique_ptr<Mp3Decoder> m_decoder;
    int32_t m_readOffset = 0;
    int32_t m_pcmBytes = 0;
    int32_t m_pcmRead = 0;
    int64_t m_framesToSkip = 0;
    double m_actualRate = 44100;
    int32_t m_actualChannels = 2;
    int32_t m_status = 0;
    int32_t m_dataLength = 0;
    const uint8_t* m_lastData = nullptr;
    bool m_guardFed = false;
    double m_accumulator = 0;
    float m_ring[kRingFrames][2] = {};
    int32_t m_ringNext = 0;
    int16_t m_pcm[kPcmBufferBytes / 2] = {};
};

} // namespace media
