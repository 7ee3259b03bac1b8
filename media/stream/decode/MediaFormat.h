#pragma once
// The two records between a stream's decoder host and its components:
// what to decode and where the frames go, and one decoded picture.

#include <cstdint>

namespace media::stream {

class FrameAllocator;
class FrameBitmap;
class MediaEventSink;
class PlanarVideoFrame;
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

struct MediaFormat {
    int32_t codecId = 0;
    int32_t outputKind = 0;
    int32_t widthHint = 0;    // 0: none given
    int32_t heightHint = 0;
    int32_t reserved5 = 0;
    MediaEventSink* eventSink = nullptr;   // not owned
    FrameAllocator* allocator = nullptr;   // not owned
    int32_t mediaKind = 0;
    int32_t reserved9 = 0;
    // Bits 1-3: the deblocking value (0-7) of the Video object showing the stream.
    uint32_t options = 0;
    int32_t reserved11 = 0;

    int32_t deblocking() const { return int32_t(options >> 1 & 7); }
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

    bool hasContent() const
    {
        return planar || bitmap || renderTarget || otherImages[0] || otherImages[1] || otherImages[2] || otherImages[3];
    }
    void clear() { *this = DecodedFrame(); }
};

}
