#pragma once
// AAC, which the sound engine has no decoder of, as a sound decoder over
// libavcodec: the stream's decoder hook makes it for code 160. Each packet
// bound by start() is the payload after the audio flags byte: the packet
// type (0 the configuration, which opens the decoder; 1 raw data, decoded
// as it is bound), then its bytes. decode() hands out 16-bit interleaved
// stereo at 44100 Hz: mono is doubled, channels past two are left out, and
// another rate is brought to 44100 Hz by linear interpolation per frame.

#include "media/sound/decoders/SoundDecoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace media::stream {
class MediaComponent;
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace platform {

class AacSoundDecoder final : public media::SoundDecoder {
public:
    static constexpr int32_t kOutputRate = 44100;
    static constexpr uint32_t kCode = 160;

    AacSoundDecoder();
    ~AacSoundDecoder() override;

    // The decoder hook: an AAC decoder for code 160, else null.
    static std::unique_ptr<media::SoundDecoder> forCode(uint32_t code);

    void start(media::SoundDef* def, int32_t restart, int32_t flag) override;
    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;

    bool opened() const { return m_context != nullptr; }
    // Raw packets libavcodec refused.
    int32_t refusedPackets() const { return m_refused; }

private:
    void open(const uint8_t* configuration, int32_t length);
    void close();
    bool receive();

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<int16_t> m_out;
    size_t m_read = 0;
    int32_t m_refused = 0;
};

// A decoder host's audio factory: the stream's audio component with AAC
// through this decoder.
media::stream::MediaComponent* makeAudioComponentWithAac(void* owner);

}
