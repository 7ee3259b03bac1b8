/*
 * Implements the pixel formats behind one row interface, so that an upload can read rows of one
 * format and write rows of another through plain R, G, B, A bytes. The factory maps a format
 * number to a template instance, which fixes the bit or byte layout at compile time; afterwards a
 * virtual call is made per run of pixels and not per pixel. The accessors work directly on the
 * caller's memory and own neither the pixels nor the palette, so both must outlive them.
 * Coordinates are not checked here.
 */
#include "render/gpu/renderer/PixelRowAccessor.h"

#include "render/gpu/renderer/PixelConversion.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

// A 5-bit channel widened as the texture code always has: the low three
// bits repeat the value's own low bits.
constexpr uint8_t widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v & 7)); }
// The same for 6 bits, repeating the low two: 1 becomes 5, 32 becomes 128 and 63 becomes 255.
constexpr uint8_t widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v & 3)); }

// Shifting the word, and not copying its memory, gives R, G, B, A order whatever the byte order of
// the machine.
void putColor(uint8_t* out, uint32_t argb)
{
    out[0] = static_cast<uint8_t>(argb >> 16);
    out[1] = static_cast<uint8_t>(argb >> 8);
    out[2] = static_cast<uint8_t>(argb);
    out[3] = static_cast<uint8_t>(argb >> 24);
}

// Copied bytewise because a row may start at an odd address; the word is taken in the machine's
// own byte order, as store16 writes it.
uint16_t load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void store16(uint8_t* p, uint32_t v)
{
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}

// Indices of 'Bits' bits, the first pixel of a byte in its high bits.
template<int Bits>
class PaletteAccessor final : public PixelRowAccessor {
public:
    using PixelRowAccessor::PixelRowAccessor;
    // The bit position comes from the absolute pixel number, so a run may start in the middle of a
    // byte. With 2-bit indices, pixel 5 lies in byte 1 at shift 8 - 2 - 1 * 2 = 4, that is in bits
    // 5 and 4. With 8 bits the shift is 0 for every pixel.
    void readRow(int32_t x, int32_t y, uint8_t* out, int32_t count) const override
    {
        constexpr int32_t perByte = 8 / Bits;
        constexpr uint32_t mask = (1u << Bits) - 1;
        const uint8_t* p = row(y);
        for (int32_t i = 0; i < count; ++i, out += 4) {
            const int32_t px = x + i;
            const int32_t shift = 8 - Bits - (px % perByte) * Bits;
            putColor(out, palette()[(p[px / perByte] >> shift) & mask]);
        }
    }
    // Does nothing, so a copy into a palette target leaves its memory as it was.
    void writeRow(int32_t, int32_t, const uint8_t*, int32_t) override { }
};

// 16-bit pixels of a layout with decode (word to R, G, B, A) and encode;
// a dithered layout dithers each run of the row before encoding it.
template<typename Layout>
class Word16Accessor final : public PixelRowAccessor {
public:
    using PixelRowAccessor::PixelRowAccessor;
    void readRow(int32_t x, int32_t y, uint8_t* out, int32_t count) const override
    {
        const uint8_t* p = row(y) + x * 2;
        for (int32_t i = 0; i < count; ++i, out += 4, p += 2)
            Layout::decode(load16(p), out);
    }
    // Works in chunks of up to 64 pixels because the dither changes its pixels in place: the input
    // is const, so each chunk is dithered in a copy on the stack. Layouts without dither encode
    // straight from the input.
    void writeRow(int32_t x, int32_t y, const uint8_t* in, int32_t count) override
    {
        uint8_t* p = row(y) + x * 2;
        uint8_t run[64 * 4];
        while (count > 0) {
            const int32_t n = std::min(count, 64);
            const uint8_t* source = in;
            if constexpr (Layout::kDithered) {
                std::memcpy(run, in, static_cast<size_t>(n) * 4);
                ditherRow(run, x, y, n);
                source = run;
            }
            for (int32_t i = 0; i < n; ++i, p += 2)
                store16(p, Layout::encode(source + i * 4));
            in += n * 4;
            // The dither pattern is chosen by x, so x must advance with the chunks for the pattern
            // to follow the position in the row.
            x += n;
            count -= n;
        }
    }
};

// R4 G4 B4 A4, red in the top nibble.
struct Rgba4444 {
    static constexpr bool kDithered = true;
    static void decode(uint32_t w, uint8_t* out)
    {
        // Multiplying by 17 repeats the nibble in both halves of the byte, so 0 stays 0, 8 becomes
        // 136 and 15 becomes 255.
        out[0] = static_cast<uint8_t>((w >> 12) * 17);
        out[1] = static_cast<uint8_t>(((w >> 8) & 15) * 17);
        out[2] = static_cast<uint8_t>(((w >> 4) & 15) * 17);
        out[3] = static_cast<uint8_t>((w & 15) * 17);
    }
    static uint32_t encode(const uint8_t* in) { return pack4444(in); }
};

// A1 R5 G5 B5 (alpha in bit 15) or, without alpha, X1 R5 G5 B5.
template<bool HasAlpha>
struct Argb1555 {
    static constexpr bool kDithered = false;
    static void decode(uint32_t w, uint8_t* out)
    {
        out[0] = widen5((w >> 10) & 31);
        out[1] = widen5((w >> 5) & 31);
        out[2] = widen5(w & 31);
        // A set alpha bit reads as 129, as the texture code always has.
        out[3] = HasAlpha ? ((w & 0x8000) ? 129 : 0) : 255;
    }
    static uint32_t encode(const uint8_t* in)
    {
        // Channels are cut to their top five bits without rounding: 200 is stored as 25 and reads
        // back as 201.
        const uint32_t w = static_cast<uint32_t>(in[0] >> 3) << 10 | static_cast<uint32_t>(in[1] >> 3) << 5 | (in[2] >> 3);
        // Alpha becomes one bit with its threshold at 128: 127 stores 0, while 128 and above set
        // bit 15. Without alpha the bit is written as 0.
        return HasAlpha ? w | static_cast<uint32_t>(in[3] >> 7) << 15 : w;
    }
};

// R5 G6 B5 with red in the top bits. Alpha is dropped on writing and reads as 255.
struct Rgb565 {
    static constexpr bool kDithered = false;
    static void decode(uint32_t w, uint8_t* out)
    {
        // No mask is needed for red, as the word comes from 16 bits and only five remain after the
        // shift.
        out[0] = widen5(w >> 11);
        out[1] = widen6((w >> 5) & 63);
        out[2] = widen5(w & 31);
        out[3] = 255;
    }
    static uint32_t encode(const uint8_t* in)
    {
        return static_cast<uint32_t>(in[0] >> 3) << 11 | static_cast<uint32_t>(in[1] >> 2) << 5 | (in[2] >> 3);
    }
};

// Byte pixels: 'Size' bytes each, the red, green and blue byte offsets,
// the alpha byte's offset (-1: none, reads 255). Writing leaves a padding
// byte untouched.
template<int Size, int Red, int Green, int Blue, int Alpha>
class ByteAccessor final : public PixelRowAccessor {
public:
    using PixelRowAccessor::PixelRowAccessor;
    void readRow(int32_t x, int32_t y, uint8_t* out, int32_t count) const override
    {
        const uint8_t* p = row(y) + x * Size;
        for (int32_t i = 0; i < count; ++i, out += 4, p += Size) {
            out[0] = p[Red];
            out[1] = p[Green];
            out[2] = p[Blue];
            if constexpr (Alpha < 0)
                out[3] = 255;
            else
                out[3] = p[Alpha];
        }
    }
    void writeRow(int32_t x, int32_t y, const uint8_t* in, int32_t count) override
    {
        uint8_t* p = row(y) + x * Size;
        for (int32_t i = 0; i < count; ++i, in += 4, p += Size) {
            p[Red] = in[0];
            p[Green] = in[1];
            p[Blue] = in[2];
            if constexpr (Alpha >= 0)
                p[Alpha] = in[3];
        }
    }
};

// One byte per pixel. Reading repeats it in all four channels, so reading and writing back keeps
// the value.
class AlphaAccessor final : public PixelRowAccessor {
public:
    using PixelRowAccessor::PixelRowAccessor;
    void readRow(int32_t x, int32_t y, uint8_t* out, int32_t count) const override
    {
        const uint8_t* p = row(y) + x;
        for (int32_t i = 0; i < count; ++i, out += 4)
            std::memset(out, p[i], 4);
    }
    // The red byte stands for the pixel.
    void writeRow(int32_t x, int32_t y, const uint8_t* in, int32_t count) override
    {
        uint8_t* p = row(y) + x;
        for (int32_t i = 0; i < count; ++i)
            p[i] = in[i * 4];
    }
};

// Gives every accessor type the same constructor call; the palette is passed on for all formats,
// but only the palette accessors read it.
template<typename Accessor>
std::unique_ptr<PixelRowAccessor> make(uint8_t* data, int32_t rowBytes, int32_t width, int32_t height,
    const uint32_t* palette)
{
    return std::make_unique<Accessor>(data, rowBytes, width, height, palette);
}

} // namespace

std::unique_ptr<PixelRowAccessor> PixelRowAccessor::create(int32_t format, uint8_t* data, int32_t rowBytes,
    int32_t width, int32_t height, const uint32_t* palette)
{
    // A size of 0 is accepted and gives an accessor without pixels, which copyScaled skips. The
    // palette is required only for formats 0 to 3.
    if (width < 0 || height < 0 || (format >= 0 && format <= 3 && !palette))
        return nullptr;
    switch (format) {
    case 0: return make<PaletteAccessor<1>>(data, rowBytes, width, height, palette);
    case 1: return make<PaletteAccessor<2>>(data, rowBytes, width, height, palette);
    case 2: return make<PaletteAccessor<4>>(data, rowBytes, width, height, palette);
    case 3: return make<PaletteAccessor<8>>(data, rowBytes, width, height, palette);
    case 4: return make<Word16Accessor<Rgba4444>>(data, rowBytes, width, height, palette);
    case 5:
    case 6: return make<Word16Accessor<Argb1555<true>>>(data, rowBytes, width, height, palette);
    case 7: return make<Word16Accessor<Argb1555<false>>>(data, rowBytes, width, height, palette);
    case 8: return make<Word16Accessor<Rgb565>>(data, rowBytes, width, height, palette);
    case 9: return make<ByteAccessor<3, 0, 1, 2, -1>>(data, rowBytes, width, height, palette);
    // The template arguments are byte offsets of red, green, blue and alpha, not the order in
    // memory: 2, 1, 0 means blue comes first.
    case 10: return make<ByteAccessor<4, 2, 1, 0, -1>>(data, rowBytes, width, height, palette);
    case 11:
    case 12: return make<ByteAccessor<4, 2, 1, 0, 3>>(data, rowBytes, width, height, palette);
    case 13: return make<ByteAccessor<4, 0, 1, 2, -1>>(data, rowBytes, width, height, palette);
    case 14: return make<AlphaAccessor>(data, rowBytes, width, height, palette);
    case 15: return make<ByteAccessor<4, 0, 1, 2, 3>>(data, rowBytes, width, height, palette);
    default: return nullptr;
    }
}

} // namespace render
