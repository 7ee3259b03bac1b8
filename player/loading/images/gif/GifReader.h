#pragma once
// Decodes the first image of a GIF file ("GIF87a" or "GIF89a") into an 8-bit
// indexed bitmap store (format 3) of the logical screen's size, with a
// 32-bit palette. The LZW decoder is this reader's own. Later frames are
// never looked at.
//
// The canvas size passes the player's bitmap-size check and the buffer
// limit before anything is allocated; minimum code sizes above 11 are
// refused. Failures answer false and leave the pixels already written.

#include <cstdint>

namespace render { class SBitmapCore; }

namespace coreplayer {

class CorePlayer;

class GifReader {
public:
    static constexpr int32_t kTableSize = 4096;
    static constexpr int32_t kMaxMinimumCodeSize = 11;

    // 'target' may be null: the file is read and decoded, nothing is drawn.
    // The data stays the caller's and must outlive the reader.
    GifReader(const uint8_t* data, uint32_t length, render::SBitmapCore* target, CorePlayer& player);

    // Signature, logical screen, global colour table and the canvas checks.
    bool readHeader();
    // After readHeader: the blocks up to the first image, which is decoded.
    bool readImage();

    uint16_t screenWidth() const { return m_screenWidth; }
    uint16_t screenHeight() const { return m_screenHeight; }
    int16_t transparent() const { return m_transparent; }

private:
    struct Frame {
        uint16_t left, top, width, height;
        bool interlaced;
    };
    // Colour-table layout of a bitmap core: the count, then 256 entries.
    using Palette = uint32_t[1 + 256];

    bool readColourTable(uint32_t* entries, int32_t count);
    bool skipSubBlocks();
    bool decodeImage(const Frame& frame, Palette& palette);
    // The LZW data of one image into 'pixels' (null: decoded and dropped).
    bool decodeLzw(const Frame& frame, uint32_t mask, uint8_t* pixels, int32_t stride);
    // 1 with a code, 0 at the zero-length sub-block, -1 when data is missing.
    int readCode(int32_t size, uint32_t& code);

    const uint8_t* m_data;
    uint32_t m_pos = 0;
    uint32_t m_length;
    render::SBitmapCore* m_target;
    CorePlayer& m_player;
    bool m_headerRead = false;
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
    uint8_t m_background = 0;
    uint16_t m_colourCount = 0;
    int16_t m_transparent = -1;
    Palette m_globalPalette = {};

    // LZW state. The tables start zeroed: a damaged stream can name an entry
    // it never defined, and that entry must read the same in every decode.
    uint16_t m_prefix[kTableSize] = {};
    uint8_t m_suffix[kTableSize] = {};
    uint8_t m_stack[kTableSize + 1] = {};
    uint32_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
    uint32_t m_blockLeft = 0;
};

} // namespace coreplayer
