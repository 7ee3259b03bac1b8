#pragma once
// The player's decoders for its NetStreams beside the stream core's own:
// the platform's H.264 decoder and the audio stage with its AAC decoder
// (platform/mediadecode, over libavcodec). One per player, handed to the
// streams through the connection list.

#include "media/stream/decode/StreamDecoderSource.h"
#include "platform/mediadecode/AvcDecoderComponent.h"

namespace coreplayer {

class PlatformStreamDecoders final : public media::stream::StreamDecoderSource {
public:
    media::stream::PlatformDecoderProvider* platformDecoders() override { return &m_avc; }
    media::stream::MediaComponent* makeAudioComponent() override;
    std::unique_ptr<media::SoundDecoder> makeSoundDecoder(uint32_t code) override;

private:
    platform::AvcDecoderProvider m_avc;
};

} // namespace coreplayer
