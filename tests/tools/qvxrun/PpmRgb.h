#pragma once
// A binary PPM file (qvxrun's --ppm frames) as 8-bit RGB rows.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace coreplayer::test {

// The size and pixels of a P6 file with 255 as its largest value; false
// when the file is missing or not exactly one such image.
inline bool readPpm(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int maxValue = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", &width, &height, &maxValue) == 3 && maxValue == 255 && std::fgetc(f) == '\n' &&
              width >= 0 && height >= 0;
    if (ok) {
        rgb.resize(size_t(width) * size_t(height) * 3);
        ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size() && std::fgetc(f) == EOF;
    }
    std::fclose(f);
    return ok;
}

} // namespace coreplayer::test
