// The GIF reader's header, blocks and canvas.

#include "player/loading/images/gif/GifReader.h"

#include "base/BufferLimits.h"
#include "player/core/player/PlayerFacts.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstring>

namespace coreplayer {

namespace {

constexpr uint8_t kImageDescriptor = 0x2C;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kGraphicControl = 0xF9;

// Low byte first: 0x40 0x01 gives 320.
uint16_t readLittleEndian16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

GifReader::GifReader(const uint8_t* data, uint32_t length, render::SBitmapCore* target, CorePlayer& player)
    : m_data(data)
    , m_length(data ? length : 0)
    , m_target(target)
    , m_player(player)
{
}

bool GifReader::readColourTable(uint32_t* entries, int32_t count)
{
    // Computed in 64 bits so the sum cannot wrap. On failure neither the entries nor m_pos have
    // changed.
    if (uint64_t(m_pos) + 3 * uint64_t(count) > m_length)
        return false;
    for (int32_t i = 0; i < count; ++i, m_pos += 3) {
        const uint8_t* rgb = m_data + m_pos;
        entries[i] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    return true;
}

bool GifReader::readHeader()
{
    // 13 bytes are the 6 of the signature and the 7 of the screen descriptor. The length test
    // comes first, so memcmp does not read past short data.
    if (m_length < 13 || (memcmp(m_data, "GIF87a", 6) != 0 && memcmp(m_data, "GIF89a", 6) != 0))
        return false;
    const uint8_t* screen = m_data + 6;
    m_screenWidth = readLittleEndian16(screen);
    m_screenHeight = readLittleEndian16(screen + 2);
    uint8_t flags = screen[4];
    m_background = screen[5];
    // The low three bits give 2 to 256 colours, in powers of two: 7 gives 2 << 7 = 256.
    m_colourCount = uint16_t(2 << (flags & 7));
    m_pos = 13;
    // Entries of an absent table stay zero; the count still bounds the indices.
    m_globalPalette[0] = m_colourCount;
    if ((flags & 0x80) && !readColourTable(m_globalPalette + 1, m_colourCount))
        return false;
    // The canvas is allocated by the first image: its size is checked now.
    uint64_t canvasBytes = uint64_t(m_screenWidth) * m_screenHeight;
    if (!isBitmapSizeValidFor(m_player, m_screenWidth, m_screenHeight) || canvasBytes > base::kMaxBufferBytes)
        return false;
    // Set last, so readImage refuses to run after a header that failed.
    m_headerRead = true;
    return true;
}

// Leaves m_pos just after the zero-length sub-block that closes the chain.
bool GifReader::skipSubBlocks()
{
    for (;;) {
        if (m_pos >= m_length)
            return false;
        uint32_t size = m_data[m_pos++];
        if (size == 0)
            return true;
        if (uint64_t(m_pos) + size > m_length)
            return false;
        m_pos += size;
    }
}

// Walks the blocks in order, passing over extensions, and stops at the first image. Any other
// block, the file trailer included, answers false.
bool GifReader::readImage()
{
    if (!m_headerRead)
        return false;
    while (m_pos < m_length) {
        uint8_t block = m_data[m_pos++];
        if (block == kImageDescriptor) {
            if (uint64_t(m_pos) + 9 > m_length)
                return false;
            const uint8_t* d = m_data + m_pos;
            Frame frame { readLittleEndian16(d), readLittleEndian16(d + 2), readLittleEndian16(d + 4),
                          readLittleEndian16(d + 6), (d[8] & 0x40) != 0 };
            uint8_t flags = d[8];
            m_pos += 9;
            if (flags & 0x80) {
                Palette local = {};
                // Entry 0 is the count, so the colours start at entry 1. A local table replaces
                // the global one for this image.
                local[0] = uint32_t(2 << (flags & 7));
                if (!readColourTable(local + 1, int32_t(local[0])))
                    return false;
                return decodeImage(frame, local);
            }
            Palette global;
            // Copied because decodeImage may clear the transparent entry of the palette it is
            // given.
            memcpy(global, m_globalPalette, sizeof global);
            return decodeImage(frame, global);
        }
        if (block != kExtension || m_pos >= m_length)
            return false;
        uint8_t label = m_data[m_pos++];
        if (label == kGraphicControl) {
            // The byte at m_pos is the sub-block's size, which has to be 4; with its four bytes
            // that makes 5. m_pos stays put, so skipSubBlocks below starts from the same size
            // byte.
            if (m_pos >= m_length || m_data[m_pos] != 4 || uint64_t(m_pos) + 5 > m_length)
                return false;
            const uint8_t* control = m_data + m_pos + 1;
            // Bit 0 says that the fourth byte is a transparent index. Without it an index from an
            // earlier control block remains.
            if (control[0] & 1)
                m_transparent = control[3];
        }
        if (!skipSubBlocks())
            return false;
    }
    return false;
}

bool GifReader::decodeImage(const Frame& frame, Palette& palette)
{
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    if (m_target) {
        // Entry 1 + index is zeroed before setup because the palette is handed over there. A store
        // that already has bits keeps its own palette and alpha setting.
        if (!m_target->hasBits()) {
            if (m_transparent >= 0)
                palette[1 + m_transparent] = 0;
            if (!m_target->setup(render::kBitmap8, m_screenWidth, m_screenHeight, palette, false, false))
                return false;
            if (m_transparent >= 0)
                m_target->setHasAlpha(true);
        } else if (m_target->format() != render::kBitmap8 || m_target->width() != m_screenWidth
                   || m_target->height() != m_screenHeight) {
            // Pixels of another shape are never written over.
            return false;
        }
        m_target->lockBits(true);
        pixels = m_target->getBits();
        if (!pixels) {
            m_target->unlockBits();
            return false;
        }
        stride = m_target->rowBytes();
        // The frame may cover just part of the canvas, so all of it first gets the background
        // index. Rows are stepped by stride, which may exceed the width.
        for (int32_t y = 0; y < m_screenHeight; ++y)
            memset(pixels + int64_t(y) * stride, m_background, m_screenWidth);
    }
    // The count is a power of two, so count - 1 is a bit mask: 128 colours give 127.
    bool result = decodeLzw(frame, palette[0] - 1, pixels, stride);
    // Reached on success and failure alike, to pair with the lock above.
    if (m_target)
        m_target->unlockBits();
    return result;
}

} // namespace coreplayer
