#pragma once
// Rows of pixels in one of the renderer's sixteen texture pixel formats,
// read and written as R, G, B, A bytes: the two sides of every converting
// texture upload.
//
//   0..3  palette index of 1, 2, 4, 8 bits, first pixel in the high bits
//   4     16-bit R4 G4 B4 A4, red in the top nibble
//   5, 6  16-bit A1 R5 G5 B5, alpha in bit 15
//   7     16-bit X1 R5 G5 B5
//   8     16-bit R5 G6 B5
//   9     R, G, B bytes
//   10    B, G, R, X bytes
//   11,12 B, G, R, A bytes
//   13    R, G, B, X bytes
//   14    one alpha byte
//   15    R, G, B, A bytes
//
// Palettes hold 256 words of the 0xAARRGGBB layout (in memory blue, green,
// red, alpha); palette formats cannot be written.

#include <cstdint>
#include <memory>

namespace render {

inline constexpr int32_t kPixelFormatCount = 16;

class PixelRowAccessor {
public:
    PixelRowAccessor(uint8_t* data, int32_t rowBytes, int32_t width, int32_t height, const uint32_t* palette)
        : m_data(data)
        , m_rowBytes(rowBytes)
        , m_width(width)
        , m_height(height)
        , m_palette(palette)
    {
    }
    virtual ~PixelRowAccessor() = default;
    PixelRowAccessor(const PixelRowAccessor&) = delete;
    PixelRowAccessor& operator=(const PixelRowAccessor&) = delete;

    // 'count' pixels from (x, y) into 'out' as R, G, B, A bytes. The caller
    // keeps x + count within the width and y within the height.
    virtual void readRow(int32_t x, int32_t y, uint8_t* out, int32_t count) const = 0;
    // 'count' R, G, B, A pixels from 'in' stored at (x, y).
    virtual void writeRow(int32_t x, int32_t y, const uint8_t* in, int32_t count) = 0;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    // Null for a format outside 0-15, a palette format without a palette,
    // or a negative size.
    static std::unique_ptr<PixelRowAccessor> create(int32_t format, uint8_t* data, int32_t rowBytes, int32_t width,
        int32_t height, const uint32_t* palette);
    // The same over pixels that are only read.
    static std::unique_ptr<const PixelRowAccessor> createReader(int32_t format, const uint8_t* data, int32_t rowBytes,
        int32_t width, int32_t height, const uint32_t* palette)
    {
        return create(format, const_cast<uint8_t*>(data), rowBytes, width, height, palette);
    }

protected:
    uint8_t* row(int32_t y) const { return m_data + static_cast<intptr_t>(y) * m_rowBytes; }
    const uint32_t* palette() const { return m_palette; }

private:
    uint8_t* m_data;
    int32_t m_rowBytes;
    int32_t m_width;
    int32_t m_height;
    const uint32_t* m_palette;
};

} // namespace render
