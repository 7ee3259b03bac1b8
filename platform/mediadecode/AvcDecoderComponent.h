#pragma once
// The platform's H.264 decoder: the system has none of its own, so
// libavcodec's decodes H.264 video (codec 7) behind the media component
// interface. Samples carry the stream's video tags: the codec byte, the
// packet type (0 configuration, 1 pictures, 2 end of sequence), a signed
// 24-bit composition offset and the payload. Pictures come out in
// presentation order as planar frames from the stream's frame allocator.
//
// A configuration the decoder cannot open, or a picture before any
// configuration, is refused with code 3 through the event sink; a full
// decoder refuses with no code (take its pictures, then offer again).

#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaFormat.h"

#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace platform {

class AvcDecoderComponent final : public media::stream::MediaComponent {
public:
    static constexpr const char* kDescription = "Platform,H.264,System stand-in,,";

    AvcDecoderComponent();

    bool describeFormats(media::stream::FormatLists* lists, media::stream::CapabilityRecord* capabilities) override;
    bool configure(const media::stream::MediaFormat& input, media::stream::MediaFormat* output) override;
    bool submit(media::stream::MediaSample* sample, bool flag) override;
    void endOfStream() override;
    void resetOutput(int32_t startTime) override;
    bool takeFrame(int32_t time, media::stream::DecodedFrame* out, bool firstFrame = false) override;
    void releaseFrame(media::stream::DecodedFrame* frame) override;
    void pictureSize(int32_t* width, int32_t* height) override;
    bool describeDecoder(std::string* out) override;

    int32_t decodedFrames() const { return m_decodedFrames; }

private:
    ~AvcDecoderComponent() override;

    bool openWithConfiguration(const uint8_t* record, uint32_t length);
    void closeDecoder();
    bool refuse();   // reports code 3 and refuses

    media::stream::MediaFormat m_format;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_draining = false;
    int32_t m_outputStart = 0;
    int32_t m_decodedFrames = 0;
};

// Makes the H.264 decoder for codec 7 decoded to video (output kind 2048).
class AvcDecoderProvider final : public media::stream::PlatformDecoderProvider {
public:
    media::stream::MediaComponent* makeDecoder(int32_t codecId, int32_t outputKind) override;
};

}
