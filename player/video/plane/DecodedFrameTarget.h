#pragma once
// A video plane that takes decoded frames as they are (a GPU plane): the
// decoder hands it each 4:2:0 frame with its conversion, the plane copies
// the planes into a free frame of its ring under that frame's lock and
// shows it. Nothing is converted on the decoder's side.

#include "player/video/plane/SoftwareVideoFrame.h"

#include <cstdint>

namespace coreplayer {

// The conversion to RGB: rows red, green, blue; columns Y, U, V (chroma
// about 128), applied to luma less 'lumaOffset' (0-255 units).
struct DecodedFrameColour {
    float matrix[9] = { 1, 0, 0, 1, 0, 0, 1, 0, 0 };
    float lumaOffset = 0;

    // The plain matrix of a stream's matrix code (the software plane's
    // conversion): luma weights of the code, video range stretched to full.
    static DecodedFrameColour forMatrix(int32_t matrixCode, bool fullRange);
};

class DecodedFrameTarget {
public:
    virtual ~DecodedFrameTarget() = default;
    // False when the size is empty, no frame of the ring is free or the
    // planes cannot be taken; the frame shown stays then.
    virtual bool deliverDecodedFrame(const YuvFrameData& planes, int32_t width, int32_t height,
                                     const DecodedFrameColour& colour) = 0;
};

} // namespace coreplayer
