#pragma once
// The picture files streamprobe writes: YUV4MPEG2 (4:2:0, one FRAME per
// picture) and PAM (RGB_ALPHA, one image per picture, concatenated).

#include <cstdint>
#include <cstdio>

namespace streamprobe {

void writeY4mHeader(std::FILE* out, int width, int height);
// One picture from planes with their strides; chroma is ceil(w/2) x ceil(h/2).
void writeY4mFrame(std::FILE* out, int width, int height, const uint8_t* const planes[3], int yStride, int uvStride);
// 0xAARRGGBB words, 'width' per row, as one PAM image.
void writePamImage(std::FILE* out, int width, int height, const uint32_t* pixels);

}
