#pragma once
// The two records between a stream's decoder host and its components:
// what to decode and where the frames go, and one decoded picture.

#include <cstddef>
#include <cstdint>

namespace media::stream {

class FrameAllocator;
class FrameBitmap;
class MediaComponent;
class MediaEventSink;
class PlanarVideoFrame;
class PlatformDecoderProvider;
class VideoRenderTarget;

// Codec ids of the first word.
constexpr int32_t kCodecSorenson = 2;
constexpr int32_t kCodecScreenVideo = 3;
constexpr int32_t kCodecVp6 = 4;
constexpr int32_t kCodecVp6Alpha = 5;
constexpr int32_t kCodecScreenVideo2 = 6;
constexpr int32_t kCodecAvc = 7;

constexpr int32_t kOutputKindVideo = 2048;
constexpr int32_t kMediaKindVideo = 2;

constexpr int32_t kNoAudio = 2048;
constexpr int32_t kNoVideo = 2048;
// The sound word of AAC: its tag sound format (10) times 16.
constexpr int32_t kAacSoundWord = 160;
constexpr uint32_t kRefuseDecoderByName = 1;   // bit 0 of decoderOptions
constexpr uint32_t kDecoderPresentsItself = 1; // bit 0 of decoderFlags
constexpr size_t kDecoderDescriptionCapacity = 64;

// What to decode (the input side of configure) and what the decoder made
// of it (the output side). For a decoder host the first words describe the
// stream: the video codec (2048 none) and the sound format times 16 (2048
// none); a video component is given outputKind 2048, an audio component
// codecId 2048.
struct MediaFormat {
    int32_t codecId = 0;
    int32_t outputKind = 0;
    int32_t widthHint = 0;    // 0: none given
    int32_t heightHint = 0;
    int32_t maxQueueSpan = 0; // ms of media a host queue may hold; 0 no limit
    MediaEventSink* eventSink = nullptr;   // not owned
    FrameAllocator* allocator = nullptr;   // not owned
    int32_t mediaKind = 0;    // for a host: the delivery mode (2: its video thread pulls pictures)
    uint32_t decoderOptions = 0;
    // Bits 1-3: the deblocking value (0-7) of the Video object showing the stream.
    uint32_t options = 0;
    int32_t softwareOnly = 0;
    PlatformDecoderProvider* decoderProvider = nullptr;   // not owned; makes H.264 decoders

    // The output side: the audio format a host decodes to, the two words a
    // video decoder reports, its flags and its description of itself.
    uint32_t sampleRate = 0;
    uint8_t channelCount = 0;
    uint8_t bytesPerSample = 0;
    int32_t reportWords[2] = {};
    uint32_t decoderFlags = 0;
    char description[kDecoderDescriptionCapacity] = {};

    int32_t deblocking() const { return int32_t(options >> 1 & 7); }
};

// Where a host gets the platform's decoders from: the one for codec 7, or
// null when the platform has none.
class PlatformDecoderProvider {
public:
    virtual ~PlatformDecoderProvider() = default;
    virtual MediaComponent* makeDecoder(int32_t codecId, int32_t outputKind) = 0;
};

// One decoded picture; it holds content when any image reference is set.
// The references belong to whoever holds the record, who gives them back
// through the frame allocator's releaseFrame.
struct DecodedFrame {
    int32_t timestamp = 0;
    PlanarVideoFrame* planar = nullptr;
    FrameBitmap* bitmap = nullptr;
    VideoRenderTarget* renderTarget = nullptr;
    void* otherImages[4] = {};
    int32_t colorType = 0;
    uint8_t fullRange = 0;
    int32_t width = 0;
    int32_t height = 0;
    MediaComponent* owner = nullptr;   // the decoder that made it, when a host handed it out

    bool hasContent() const
    {
        return planar || bitmap || renderTarget || otherImages[0] || otherImages[1] || otherImages[2] || otherImages[3];
    }
    void clear() { *this = DecodedFrame(); }
};

}
