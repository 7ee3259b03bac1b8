// The per-format pixel readers. They take no locks and read only from
// 'lockedBits': a bitmap that is neither locked nor a view, or whose bits
// could not be built, reads as transparent black. Coordinates outside the
// bitmap repeat its edge pixels.

#include "render/bitmaps/core/SBitmapCore.h"

#include <cstring>

namespace render {

struct PixelReaders {
    struct Row {
        const uint8_t* row;   // null: nothing to read
        int32_t x;
    };

    static int32_t clamp(int32_t v, int32_t size)
    {
        if (v > size - 1)
            v = size - 1;
        return v < 0 ? 0 : v;
    }

    // The start every reader of formats 0-5 shares: the bits made when
    // missing, the point clamped into the bitmap, its row found. Without
    // pixels to address 'out' is transparent black and the row null.
    static Row locate(SBitmapCore& b, int32_t x, int32_t y, PixelSample& out)
    {
        uint32_t cookie = guardCookie();
        if (!b.m_bits.get(cookie))
            b.requireBits();
        int32_t cx = clamp(x, b.m_width.get(cookie));
        int32_t cy = clamp(y, b.m_height.get(cookie));
        const uint8_t* base = b.m_lockedBits.get(cookie);
        if (!base) {
            out = { 0, 0, 0, 0 };
            return { nullptr, 0 };
        }
        return { base + int64_t(cy) * b.m_rowBytes.get(cookie), cx };
    }

    static void paletteEntry(const SBitmapCore& b, uint32_t index, PixelSample& out)
    {
        const uint32_t* table = b.m_colorTable;
        uint32_t entry = table && index < table[0] ? table[1 + index] : 0;
        out = sampleOfArgb(entry);
    }

    template<int kBits>
    static void readPalette(SBitmapCore& b, int32_t x, int32_t y, PixelSample& out)
    {
        Row r = locate(b, x, y, out);
        if (!r.row)
            return;
        constexpr int kPerByte = 8 / kBits;
        constexpr uint32_t kMask = (1u << kBits) - 1;
        uint8_t byte = r.row[r.x / kPerByte];
        int shift = (kPerByte - 1 - r.x % kPerByte) * kBits;
        paletteEntry(b, (byte >> shift) & kMask, out);
    }

    static void read16(SBitmapCore& b, int32_t x, int32_t y, PixelSample& out)
    {
        Row r = locate(b, x, y, out);
        if (!r.row)
            return;
        uint16_t v;
        memcpy(&v, r.row + int64_t(r.x) * 2, 2);
        out = { expand5To8(v & 31), expand5To8((v >> 5) & 31), expand5To8((v >> 10) & 31), 255 };
    }

    static void read32(SBitmapCore& b, int32_t x, int32_t y, PixelSample& out)
    {
        if (b.m_transparentBorder) {
            uint32_t cookie = guardCookie();
            int32_t w = b.m_width.get(cookie);
            int32_t h = b.m_height.get(cookie);
            if (x < 1 || x >= w - 1 || y < 1 || y >= h - 1) {
                out = { 0, 0, 0, 0 };
                return;
            }
        }
        Row r = locate(b, x, y, out);
        if (!r.row)
            return;
        uint32_t v;
        memcpy(&v, r.row + int64_t(r.x) * 4, 4);
        out = sampleOfArgb(v);
    }

    static void readExternal(SBitmapCore& b, int32_t x, int32_t y, PixelSample& out)
    {
        if (!b.m_externalSource) {
            out = { 0, 0, 0, 0 };
            return;
        }
        uint32_t cookie = guardCookie();
        int32_t cx = clamp(x, b.m_width.get(cookie));
        int32_t cy = clamp(y, b.m_height.get(cookie));
        out = sampleOfArgb(b.m_externalSource->copyFrameRgb(cx, cy));
    }
};

void readEmptyPixel(SBitmapCore&, int32_t, int32_t, PixelSample& out)
{
    out = { 0, 0, 0, 255 };
}

PixelReader pixelReaderOfFormat(int32_t format)
{
    static constexpr PixelReader kReaders[kBitmapFormatCount] = {
        PixelReaders::readPalette<1>, PixelReaders::readPalette<2>, PixelReaders::readPalette<4>,
        PixelReaders::readPalette<8>, PixelReaders::read16,         PixelReaders::read32,
        PixelReaders::readExternal,
    };
    return format >= 0 && format < kBitmapFormatCount ? kReaders[format] : readEmptyPixel;
}

} // namespace render
