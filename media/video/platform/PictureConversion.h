#pragma once
// A platform player's picture into 32-bit pixels (0xAARRGGBB words, opaque:
// BGRA bytes in memory) with the matrix of the stream's colour description
// (BT.709, FCC and SMPTE 240M by their numbers, BT.601 otherwise) in the
// stream's range. The stage plane's frames and the texture controller's
// pixel buffers are made by it.

#include "platform/mediaplayer/VideoPicture.h"

#include <cstdint>

namespace media::video::platform {

// The matrix code of a picture's colour space as the planes that take
// decoded frames number them (1 BT.709, 2 SMPTE 240M, 3 FCC, 0 BT.601).
int32_t matrixCodeOf(int32_t colourSpace);

// 'rowBytes' at least 4 × the picture's width, 'destination' its height rows.
void convertPicture(const ::platform::VideoPicture& picture, uint8_t* destination, int32_t rowBytes);

} // namespace media::video::platform
