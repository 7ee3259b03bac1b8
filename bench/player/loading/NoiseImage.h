#pragma once
// The benchmark image of the decoders: a smooth wave and gradients with a
// little noise, handed out pixel by pixel in row order as (r, g, b), or
// written as a PPM file.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace coreplayer::bench {

template <class PixelSink>
void forEachNoisePixel(int width, int height, PixelSink&& sink)
{
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            int n = int(noise >> 28);
            double v = 128 + 60 * std::sin(x / 37.0) * std::cos(y / 53.0);
            sink(uint8_t(int(v) + n), uint8_t((x * 255 / width + n) & 0xFF), uint8_t((y * 255 / height) & 0xFF));
        }
}

// Writes the image to 'path' as a PPM, handing each pixel to 'sink' too.
template <class PixelSink>
void writeNoisePpm(const std::string& path, int width, int height, PixelSink&& sink)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    forEachNoisePixel(width, height, [&](uint8_t r, uint8_t g, uint8_t b) {
        out.put(char(r));
        out.put(char(g));
        out.put(char(b));
        sink(r, g, b);
    });
}

} // namespace coreplayer::bench
