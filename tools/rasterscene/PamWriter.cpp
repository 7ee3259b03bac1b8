/*
 * Writes a text header and then the picture row by row as R, G, B, A bytes, dividing the alpha
 * back out of each colour.
 */
#include "tools/rasterscene/PamWriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace rasterscene {

bool writePam(const PaintResult& image, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", image.width, image.height);
    std::vector<uint8_t> row(size_t(image.width) * 4);
    bool ok = true;
    for (int32_t y = 0; y < image.height && ok; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            uint32_t v = image.pixel(x, y);
            uint32_t a = v >> 24;
            // Rounded division: colour 64 under alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha
            // 0 would divide by zero and gives 0 instead.
            auto straight = [a](uint32_t c) { return a == 0 ? 0u : a == 255 ? c : std::min(255u, (c * 255 + a / 2) / a); };
            uint8_t* p = &row[size_t(x) * 4];
            p[0] = uint8_t(straight((v >> 16) & 0xff));
            p[1] = uint8_t(straight((v >> 8) & 0xff));
            p[2] = uint8_t(straight(v & 0xff));
            p[3] = uint8_t(a);
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // fclose comes first so that the file is closed even after a short write; its result also
    // catches errors in flushing buffered data.
    return std::fclose(f) == 0 && ok;
}

} // namespace rasterscene
