#pragma once
// The hand-off of a decoded codec picture into a DecodedFrame: uploaded
// into a render target the frame allocator supplies, or placed in a
// planar frame (copied or referenced).

#include <cstdint>

namespace media::video {
struct VideoDecoderHead;
}

namespace media::stream {

class FrameAllocator;
class VideoRenderTarget;
struct DecodedFrame;

// None when a size is 0; the render target of the frame's bitmap when it
// has one; else the allocator's, stored in the frame.
VideoRenderTarget* frameRenderTarget(DecodedFrame& frame, FrameAllocator& allocator, int32_t width, int32_t height);

// Fills 'frame' from 'picture' (a size of 0 takes the picture's); true
// when the frame then holds content.
bool fillFrame(DecodedFrame& frame, const video::VideoDecoderHead& picture, FrameAllocator& allocator, int32_t width, int32_t height,
               bool copy);

}
