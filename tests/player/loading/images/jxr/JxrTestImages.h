/*
 * Turns a pixel function into an image file in memory and passes it through JxrEncApp to get a
 * JPEG XR file. A test gives the same function to bmp() or pnm() and later to its own comparison,
 * so the expected pixels need no stored files. The functions return straight alpha; a test that
 * compares with premultiplied output must convert them first.
 */
#pragma once
// Input images for JxrEncApp (BMP, PPM and PGM of a pixel function), the
// pixel patterns the JPEG XR tests encode, and JxrEncApp itself.

#include "tests/player/loading/images/OracleTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace imagetest {

using PixelOf = std::function<uint32_t(uint32_t x, uint32_t y)>;   // 0xAARRGGBB, not premultiplied

inline void put16(Bytes& b, uint32_t v) { b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8) }); }
inline void put32(Bytes& b, uint32_t v) { b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) }); }

// A bottom-up BMP of 24 or 32 bits.
inline Bytes bmp(uint32_t w, uint32_t h, int bits, const PixelOf& pixel)
{
    uint32_t rowBytes = (w * uint32_t(bits) / 8 + 3) & ~3u;
    Bytes b { 'B', 'M' };
    // The pixels start after 14 + 40 header bytes; rowBytes already includes the padding to four
    // bytes.
    put32(b, 54 + rowBytes * h);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, uint32_t(bits));
    for (uint32_t v : { 0u, rowBytes * h, 2835u, 2835u, 0u, 0u })
        put32(b, v);
    // Counts down from h - 1 to 0 without the unsigned y wrapping inside the loop; the bottom row
    // is stored first.
    for (uint32_t y = h; y-- > 0;) {
        size_t start = b.size();
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            b.insert(b.end(), { uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16) });
            if (bits == 32)
                b.push_back(uint8_t(p >> 24));
        }
        // Fills the row with zeros up to its padded length: 37 pixels of 24 bits take 111 bytes
        // and get one more.
        b.resize(start + rowBytes, 0);
    }
    return b;
}

// A PGM (grey: the low byte) or PPM.
inline Bytes pnm(uint32_t w, uint32_t h, bool grey, const PixelOf& pixel)
{
    std::string header = std::string(grey ? "P5" : "P6") + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes b(header.begin(), header.end());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            if (grey)
                b.push_back(uint8_t(p));
            else
                b.insert(b.end(), { uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p) });
        }
    return b;
}

inline uint32_t colourful(uint32_t x, uint32_t y) { return 0xff000000u | (x * 9 & 255) << 16 | (y * 17 & 255) << 8 | (x * y & 255); }
inline uint32_t translucent(uint32_t x, uint32_t y) { return ((x * 13 + y * 7) & 255) << 24 | (colourful(x, y) & 0xffffff); }
// The multiplication copies one byte into all three colour channels, so taking the low byte for a
// PGM loses nothing.
inline uint32_t greyish(uint32_t x, uint32_t y) { return 0xff000000u | ((x * 11 + y * 5) & 255) * 0x010101u; }

// JxrEncApp's file of 'input' (an image file of that extension).
inline Bytes jxrEncApp(const Bytes& input, const std::string& extension, const std::string& options)
{
    // The input keeps its real extension because JxrEncApp tells the format by it.
    std::string in = tempPath("xr-in." + extension), out = tempPath("xr.jxr");
    writeFile(in, input);
    ToolResult r = runTool("JxrEncApp -i '" + in + "' -o '" + out + "' " + options + " >/dev/null 2>&1");
    // EXPECT, since gtest's ASSERT needs a function that returns void; callers check for an empty
    // result themselves.
    EXPECT_TRUE(r.ran) << "JxrEncApp " << options;
    Bytes file = readFile(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return file;
}

} // namespace imagetest
