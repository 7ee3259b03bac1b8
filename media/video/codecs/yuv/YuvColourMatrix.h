#pragma once
// The YUV-to-RGB matrices of a video stream's colour type (1 BT.709,
// 2 SMPTE 240M, 3 FCC, anything else BT.601) and range: 9 floats,
// row-major, rows R, G, B over columns Y, U, V (offsets removed first).

#include <cstdint>

namespace media::video {

// The plain matrix of the type's luma weights, stretched from video range
// unless fullRange.
void yuvMatrix(int32_t type, bool fullRange, float out[9]);

// The plain matrix times the type's primaries (types 0-3) and the display
// matrix: what a picture of that type shows as on an sRGB screen.
void displayColourMatrix(int32_t type, bool fullRange, float out[9]);

}
