/*
 * Writes raw pictures to an open file, as Y4M planes or as PAM images, going row by row to leave
 * out stride padding or to reorder the colour bytes.
 */
#include "tools/streamprobe/PictureFiles.h"

#include <cstddef>
#include <vector>

namespace streamprobe {

void writeY4mHeader(std::FILE* out, int width, int height) { std::fprintf(out, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n", width, height); }

void writeY4mFrame(std::FILE* out, int width, int height, const uint8_t* const planes[3], int yStride, int uvStride)
{
    std::fputs("FRAME\n", out);
    // The stride may exceed the width, so each row is found by its stride but written by its
    // width.
    for (int row = 0; row < height; ++row)
        std::fwrite(planes[0] + ptrdiff_t(row) * yStride, 1, size_t(width), out);
    // Rounded up for odd sizes: 175x143 has chroma planes of 88x72.
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    for (int plane = 1; plane <= 2; ++plane)
        for (int row = 0; row < chromaHeight; ++row)
            std::fwrite(planes[plane] + ptrdiff_t(row) * uvStride, 1, size_t(chromaWidth), out);
}

void writePamImage(std::FILE* out, int width, int height, const uint32_t* pixels)
{
    std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width, height);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            // PAM wants red, green, blue, alpha: 0xFF102030 is written as 10 20 30 FF whatever the
            // machine's byte order.
            row[size_t(x) * 4] = uint8_t(p >> 16);
            row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(p);
            row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
}

}
