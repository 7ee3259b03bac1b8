#include "render/bitmaps/codecs/QtfEndpointPlanes.h"

#include "render/bitmaps/codecs/JxrPlaneImage.h"
#include "render/bitmaps/codecs/TextureBlocks.h"

#include <algorithm>
#include <array>
#include <vector>

namespace render {

namespace {

// One block's two endpoint values as decoded (c0, c1, c2), and which of
// them the image covered.
struct Endpoints {
    std::array<uint32_t, 3> first {};
    std::array<uint32_t, 3> second {};
    bool hasFirst = false;
    bool hasSecond = false;
};

uint8_t diff3(int32_t from, int32_t to) { return uint8_t(std::clamp(to - from, -4, 3) & 7); }

// The filler bits of an ETC2 red, green or blue field pair that make a
// decoder see it overflow: 'low' the field's two low bits, 'delta' the
// delta's two low bits. Returns the field's three high bits and the
// delta's sign bit.
struct Overflow {
    uint8_t high;
    uint8_t sign;
};
Overflow overflowing(uint32_t low, uint32_t delta)
{
    // 28 + low + delta passes 31, or low + delta - 4 stays below 0.
    return low + delta >= 4 ? Overflow { 7, 0 } : Overflow { 0, 1 };
}
// The top bit of a 4-bit field whose 3-bit signed delta must keep it in
// range (0 .. 31).
uint8_t inRange(uint32_t field4, uint32_t delta3)
{
    int32_t delta = int32_t(delta3 & 3) - int32_t(delta3 & 4);
    return int32_t(field4) + delta < 0 ? 1 : 0;
}

// ETC1 base colours from 5-bit values, by the differential bit.
void packEtc1(const Endpoints& e, uint8_t* block)
{
    bool differential = block[3] & 2;
    for (int k = 0; k < 3; ++k) {
        uint8_t& field = block[2 - k];
        int32_t a = int32_t(e.first[k] & 31), b = int32_t(e.second[k] & 31);
        if (!differential) {
            field = uint8_t(a >> 1 << 4 | (e.hasSecond ? b >> 1 : 0));
        } else {
            field = uint8_t(a << 3 | (e.hasSecond ? diff3(a, b) : 0));
        }
    }
}

enum Etc2Mode : uint8_t { kModeT = 0, kModeH = 1, kModeDifferential = 2, kModePlanar = 3, kModeIndividual = 4 };

Etc2Mode etc2Mode(const Endpoints& e, const uint8_t* block, bool blockModes)
{
    if (!(block[3] & 2))
        return kModeIndividual;
    if (blockModes)
        return Etc2Mode(block[7] & 3);
    // The first colour's low bits: red 0 T, 2 differential; 1 and 3 defer
    // to blue (3 planar, otherwise H).
    uint32_t red = e.first[2] & 3, blue = e.first[0] & 3;
    if (red == 0)
        return kModeT;
    if (red == 2)
        return kModeDifferential;
    return blue == 3 ? kModePlanar : kModeH;
}

// ETC2 colours from 8-bit values (c0 blue, c1 green, c2 red) into bytes
// 0 to 2 of the colour block; byte 3 and the word come with other planes.
void packEtc2(const Endpoints& e, uint8_t* block, bool blockModes)
{
    const auto& a = e.first;
    std::array<uint32_t, 3> b = e.hasSecond ? e.second : std::array<uint32_t, 3> {};
    // The second colour's blue of T and H blocks lies in byte 3.
    uint32_t r1 = a[2], g1 = a[1], b1 = a[0], r2 = b[2], g2 = b[1];
    switch (etc2Mode(e, block, blockModes)) {
    case kModeIndividual:
        for (int k = 0; k < 3; ++k)
            block[2 - k] = uint8_t((a[k] >> 4) << 4 | (b[k] >> 4));
        break;
    case kModeDifferential:
        for (int k = 0; k < 3; ++k) {
            uint8_t delta = !e.hasSecond ? 0
                : blockModes            ? diff3(int32_t(a[k] >> 3), int32_t(b[k] >> 3))
                                        : uint8_t(b[k] >> 5);
            block[2 - k] = uint8_t((a[k] >> 3) << 3 | delta);
        }
        break;
    case kModeT: {
        uint32_t red = r1 >> 4;
        Overflow o = overflowing(red >> 2, red & 3);
        block[0] = uint8_t(o.high << 5 | (red >> 2) << 3 | o.sign << 2 | (red & 3));
        block[1] = uint8_t((g1 >> 4) << 4 | b1 >> 4);
        block[2] = uint8_t((r2 >> 4) << 4 | g2 >> 4);
        break;
    }
    case kModeH: {
        uint32_t red = r1 >> 4, green = g1 >> 4, blue = b1 >> 4;
        uint32_t greenLow = (green & 1) << 1 | blue >> 3, greenDelta = blue >> 1 & 3;
        Overflow o = overflowing(greenLow, greenDelta);
        block[0] = uint8_t(inRange(red, green >> 1) << 7 | red << 3 | green >> 1);
        block[1] = uint8_t(o.high << 5 | (green & 1) << 4 | (blue >> 3) << 3 | o.sign << 2 | (blue >> 1 & 3));
        block[2] = uint8_t((blue & 1) << 7 | (r2 >> 4) << 3 | (g2 >> 4) >> 1);
        break;
    }
    case kModePlanar: {
        uint32_t red = r1 >> 2, green = g1 >> 1, blue = b1 >> 2;
        uint32_t blueLow = blue >> 3 & 3, blueDelta = blue >> 1 & 3;
        Overflow o = overflowing(blueLow, blueDelta);
        block[0] = uint8_t(inRange(red >> 2, (red & 3) << 1 | green >> 6) << 7 | red << 1 | green >> 6);
        block[1] = uint8_t(inRange(green >> 2 & 15, (green & 3) << 1 | blue >> 5) << 7 | (green & 63) << 1 | blue >> 5);
        block[2] = uint8_t(o.high << 5 | blueLow << 3 | o.sign << 2 | (blue >> 1 & 3));
        break;
    }
    }
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void packBlock(const QtfEndpointPlane& plane, const Endpoints& e, uint8_t* block)
{
    uint8_t* colour = block + plane.offset;
    switch (plane.role) {
    case QtfEndpointRole::DxtColours:
        if (e.hasFirst)
            put16(colour, e.first[2] << 11 | e.first[1] << 5 | e.first[0]);
        if (e.hasSecond)
            put16(colour + 2, e.second[2] << 11 | e.second[1] << 5 | e.second[0]);
        break;
    case QtfEndpointRole::DxtAlpha:
        if (e.hasFirst)
            colour[0] = uint8_t(e.first[0]);
        if (e.hasSecond)
            colour[1] = uint8_t(e.second[0]);
        break;
    case QtfEndpointRole::Etc2Alpha:
        if (e.hasFirst)
            colour[0] = uint8_t(e.first[0]);
        break;
    case QtfEndpointRole::PvrtcColours: {
        // Colour A: bits 0 to 15 of word 1 (bit 0 is the mode), colour B
        // bits 16 to 31; the bits are those of either layout, the opaque
        // flags (bits 15 and 31) choosing which.
        uint32_t opaque = plane.withAlpha ? 0 : 0x8000;
        if (e.hasFirst)
            put16(colour + 4, (uint32_t(colour[4]) | uint32_t(colour[5]) << 8)
                                  | (e.first[2] << 10 | e.first[1] << 5 | (e.first[0] & 0x1E) | opaque));
        if (e.hasSecond)
            put16(colour + 6, (uint32_t(colour[6]) | uint32_t(colour[7]) << 8)
                                  | (e.second[2] << 10 | e.second[1] << 5 | e.second[0] | opaque));
        break;
    }
    case QtfEndpointRole::Etc1Colours:
        if (e.hasFirst)
            packEtc1(e, colour);
        break;
    case QtfEndpointRole::Etc2Colours:
        if (e.hasFirst)
            packEtc2(e, colour, plane.blockModes);
        break;
    }
}

} // namespace

int32_t qtfEndpointPixelFormat(QtfEndpointRole role)
{
    switch (role) {
    case QtfEndpointRole::DxtColours: return 56;
    case QtfEndpointRole::DxtAlpha:
    case QtfEndpointRole::Etc2Alpha: return 48;
    case QtfEndpointRole::PvrtcColours:
    case QtfEndpointRole::Etc1Colours: return 55;
    case QtfEndpointRole::Etc2Colours: return 1;
    }
    return 0;
}

uint32_t qtfEndpointImageRows(const QtfEndpointPlane& plane)
{
    return plane.role == QtfEndpointRole::Etc2Alpha ? plane.rows : 2 * plane.rows;
}

bool decodeQtfEndpointPlane(const uint8_t* data, uint32_t length, const QtfEndpointPlane& plane, uint8_t* blocks)
{
    std::vector<Endpoints> endpoints(size_t(plane.columns) * plane.rows);
    bool ok = decodeJpegXrPlane(data, length, qtfEndpointPixelFormat(plane.role), plane.columns, qtfEndpointImageRows(plane),
                                [&](uint32_t x, uint32_t y, const uint32_t* c, bool) {
                                    bool second = y >= plane.rows;
                                    Endpoints& e = endpoints[size_t(second ? y - plane.rows : y) * plane.columns + x];
                                    auto& value = second ? e.second : e.first;
                                    std::copy(c, c + (plane.role == QtfEndpointRole::DxtAlpha
                                                              || plane.role == QtfEndpointRole::Etc2Alpha ? 1 : 3),
                                              value.begin());
                                    (second ? e.hasSecond : e.hasFirst) = true;
                                },
                                plane.jobs);
    if (!ok)
        return false;
    bool twiddled = plane.role == QtfEndpointRole::PvrtcColours;
    for (uint32_t y = 0; y < plane.rows; ++y)
        for (uint32_t x = 0; x < plane.columns; ++x) {
            size_t index = twiddled ? pvrtcTwiddleIndex(plane.columns, plane.rows, x, y) : size_t(y) * plane.columns + x;
            packBlock(plane, endpoints[size_t(y) * plane.columns + x], blocks + index * size_t(plane.blockBytes));
        }
    return true;
}

} // namespace render
