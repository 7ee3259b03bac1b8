#pragma once
// Runs the PNG reader over a file into a fresh bitmap store and copies out
// what it drew.

#include "player/loading/images/png/PngReader.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace coreplayer::test {

struct DecodedPng {
    bool header = false;
    bool decoded = false;
    bool drawn = false;
    bool hasAlpha = false;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;   // ARGB words, row after row
};

inline DecodedPng decodePng(const std::vector<uint8_t>& file, CorePlayer& player)
{
    DecodedPng d;
    render::SBitmapCore store;
    PngReader reader(file.data(), uint32_t(file.size()), &store, player);
    d.header = reader.readHeader();
    if (!d.header)
        return d;
    d.width = reader.width();
    d.height = reader.height();
    d.decoded = reader.decode();
    d.drawn = store.hasBits();
    d.hasAlpha = store.hasAlpha();
    if (d.drawn) {
        store.lockBits(false);
        const uint8_t* bits = store.getBits();
        d.pixels.resize(size_t(d.width) * d.height);
        for (int32_t y = 0; y < d.height; ++y)
            memcpy(d.pixels.data() + size_t(y) * d.width, bits + size_t(y) * store.rowBytes(), 4 * size_t(d.width));
        store.unlockBits();
    }
    return d;
}

} // namespace coreplayer::test
