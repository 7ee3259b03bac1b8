/*
 * Converts rows of pixels into the layout a texture format stores. One path copies rows as they
 * are, or with bytes 0 and 2 swapped, and pads them with zeros in a buffer the caller provides.
 * The other takes bgra pixels only and returns a new buffer the caller owns: compressed targets go
 * through the block encoder, and the others are converted row by row into half floats, floats or
 * packed 16-bit texels.
 */
#include "render/3d/core/TextureDataConversion.h"

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/TextureBlockEncoder.h"
#include "render/3d/core/TextureCores3D.h"

#include <cstring>
#include <new>

namespace render {

void convertTextureRows(const uint8_t* source, int32_t bytesPerTexel, int64_t sourceStride, int64_t destinationStride,
                        int32_t width, int32_t height, int32_t extraTexels, int32_t extraRows, uint8_t* destination,
                        bool swap)
{
    const size_t rowBytes = size_t(width) * size_t(bytesPerTexel);
    const size_t padBytes = size_t(extraTexels) * size_t(bytesPerTexel);
    for (int32_t y = 0; y < height; ++y, source += sourceStride, destination += destinationStride) {
        if (swap) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* in = source + x * 4;
                uint8_t* out = destination + x * 4;
                // Source and destination must not overlap: in place, byte 0 would be overwritten
                // before out[2] reads it.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        } else {
            std::memcpy(destination, source, rowBytes);
        }
        std::memset(destination + rowBytes, 0, padBytes);
    }
    for (int32_t y = 0; y < extraRows; ++y, destination += destinationStride)
        std::memset(destination, 0, rowBytes + padBytes);
}

namespace {

constexpr float kByteToFloat = 0.003921568859368563f;

inline float channelFloat(uint8_t byte) { return float(byte) * kByteToFloat; }

// Exponent rebiased by -112, mantissa truncated to 10 bits; 0 stays 0.
inline uint16_t channelHalf(uint8_t byte)
{
    const float f = channelFloat(byte);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Without this, zero would come out as 0x4000, which is 2.0 in half precision.
    if (!bits)
        return 0;
    // Adding 0x4000 equals subtracting 112 << 10 once the result is cut to 16 bits. Byte 255 gives
    // 1.0, 0x3F800000, which becomes 0x1FC00, then 0x23C00, then 0x3C00. Nonzero bytes give at
    // least 1/255, so the half exponent stays clear of the subnormal range.
    return uint16_t((((bits >> 13) & 0x7FC00u) + 0x4000u) | ((bits >> 13) & 0x3FFu));
}

// Bytes of one converted texel of an uncompressed target; 0 for none.
int32_t convertedTexelBytes(int32_t target)
{
    // Also decides which uncompressed targets uploadTextureData accepts: for 1 and 11 it gets 0
    // and returns null.
    switch (target) {
    case 2: return 8;
    case 3: return 8;
    case 4: return 16;
    case 5: return 4;
    case 7: return 4;
    case 9: return 2;
    case 10: return 2;
    default: return 0;
    }
}

void convertRow(const uint8_t* in, int32_t width, int32_t target, uint8_t* out)
{
    // Source texels: blue, green, red, alpha.
    switch (target) {
    case 2: {
        auto* h = reinterpret_cast<uint16_t*>(out);
        for (int32_t x = 0; x < width; ++x, in += 4, h += 4) {
            h[0] = channelHalf(in[2]);
            h[1] = channelHalf(in[1]);
            h[2] = channelHalf(in[0]);
            h[3] = channelHalf(in[3]);
        }
        break;
    }
    case 3:
    case 4:
    case 5: {
        // Target 3 keeps red and green, target 5 red alone; kOrder maps the output order to the
        // blue-first source.
        const int32_t channels = target == 4 ? 4 : target == 3 ? 2 : 1;
        static constexpr int32_t kOrder[4] = { 2, 1, 0, 3 };
        auto* f = reinterpret_cast<float*>(out);
        for (int32_t x = 0; x < width; ++x, in += 4)
            for (int32_t c = 0; c < channels; ++c)
                *f++ = channelFloat(in[kOrder[c]]);
        break;
    }
    case 7: {
        auto* h = reinterpret_cast<uint16_t*>(out);
        for (int32_t x = 0; x < width; ++x, in += 4, h += 2) {
            h[0] = channelHalf(in[2]);
            h[1] = channelHalf(in[1]);
        }
        break;
    }
    case 9: {
        auto* p = reinterpret_cast<uint16_t*>(out);
        // Red 255, green 128, blue 0 gives 0xF800 | 0x0400 = 0xFC00; the low bits are dropped, not
        // rounded.
        for (int32_t x = 0; x < width; ++x, in += 4)
            *p++ = uint16_t(((in[2] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[0] >> 3));
        break;
    }
    case 10: {
        auto* p = reinterpret_cast<uint16_t*>(out);
        for (int32_t x = 0; x < width; ++x, in += 4)
            *p++ = uint16_t(((in[3] >> 4) << 12) | ((in[2] >> 4) << 8) | ((in[1] >> 4) << 4) | (in[0] >> 4));
        break;
    }
    default: break;
    }
}

} // namespace

std::unique_ptr<uint8_t[]> RenderContext3D::uploadTextureData(const TextureCore3D& texture, const uint8_t* pixels,
                                                              int32_t sourceFormat, int32_t sourceStride, int32_t width,
                                                              int32_t height, int32_t targetFormat,
                                                              int32_t& outStride) const
{
    if (sourceFormat != 1 || !pixels || width < 1 || height < 1)
        return nullptr;
    const bool dxt1 = targetFormat == 6 || targetFormat == 12;
    const bool dxt5 = targetFormat == 8 || targetFormat == 13;
    if (dxt1 || dxt5) {
        // The target must match the encoding chosen for the texture, 0x01 for DXT1 and 0x10 for
        // DXT5; otherwise nothing is made and outStride keeps its old value.
        if (texture.compressedKind() != (dxt1 ? 0x01 : 0x10))
            return nullptr;
        std::unique_ptr<uint8_t[]> blocks;
        uint32_t length = 0;
        if (!TextureBlockEncoder::encode(pixels, width, height, sourceStride,
                                         dxt1 ? TextureBlockEncoder::kDxt1 : TextureBlockEncoder::kDxt5, blocks,
                                         length, m_backgroundThreads))
            return nullptr;
        // Bytes in one row of 4 x 4 blocks, the width rounded up: width 10 gives 3 blocks, 24
        // bytes for DXT1.
        outStride = (dxt1 ? 8 : 16) * ((width + 3) / 4);
        return blocks;
    }
    const int32_t texelBytes = convertedTexelBytes(targetFormat);
    if (!texelBytes)
        return nullptr;
    const size_t rowBytes = size_t(texelBytes) * size_t(width);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[rowBytes * size_t(height)]);
    if (!out)
        return nullptr;
    // The stride is widened to 64 bits so that its product with the row cannot overflow; a
    // negative stride steps backwards through memory.
    for (int32_t y = 0; y < height; ++y)
        convertRow(pixels + int64_t(sourceStride) * y, width, targetFormat, out.get() + rowBytes * size_t(y));
    outStride = int32_t(rowBytes);
    return out;
}

} // namespace render
