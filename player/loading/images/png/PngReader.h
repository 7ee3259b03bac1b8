#pragma once
// Decodes a PNG file into a 32-bit premultiplied bitmap store (format 5).
// Chunks, the five row filters and Adam7 are this reader's own (CRC-32 and
// the Paeth predictor are shared with the PNG encoder); the
// inflate is zlib's. The whole inflated image is held in one buffer before
// anything is unfiltered.
//
// The player's rules on top of the file format: the size check of the
// player's content version, a gamma table from gAMA (whose range depends on
// that version), colour keys from tRNS that clear matching pixels, and
// premultiplication as (a * c) >> 8.
//
// Failures answer false and leave the pixels already written. A chunk with a
// bad CRC, or one that runs past the end of the data, ends the chunk scan as
// if the file ended there.

#include <cstdint>

namespace render { class SBitmapCore; }

namespace coreplayer {

class CorePlayer;

class PngReader {
public:
    // 'target' may be null: the header and the chunks are read, nothing is
    // drawn. The data stays the caller's and must outlive the reader.
    PngReader(const uint8_t* data, uint32_t length, render::SBitmapCore* target, CorePlayer& player);

    // Signature, IHDR and its checks, then one scan of the chunks for tRNS.
    bool readHeader();
    // After readHeader. True also when the file has no image data (nothing
    // is drawn then) and when the target already has pixels.
    bool decode();
    // The data length of the next chunk, its type in 'typeOut', the position
    // left after the type; -1 at IEND, at the end of the data, for a chunk
    // that does not fit and for a CRC mismatch.
    int32_t readChunk(uint32_t& typeOut);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    uint8_t colourType() const { return m_colourType; }
    uint8_t bitDepth() const { return m_bitDepth; }
    bool interlaced() const { return m_interlaced; }
    bool hasAlpha() const { return m_hasAlpha; }

    // The geometry of one pass (0 for a non-interlaced image, else Adam7's
    // 1-7). 'rowBytes' counts the filter byte; an empty pass has no rows.
    struct Pass {
        int32_t columns;
        int32_t rows;
        int64_t rowBytes;
        int32_t bytesPerPixel;
    };
    Pass passGeometry(int pass) const;

private:
    bool readPalette(const uint8_t* body, int32_t length);
    bool readGamma(const uint8_t* body, int32_t length);
    bool readTransparency(const uint8_t* body, int32_t length);
    // Unfilters the passes of the inflated buffer and writes their pixels.
    void emitPasses(uint8_t* filtered, uint8_t* pixels, int32_t stride);
    void emitRow(const uint8_t* row, int pass, int32_t columns, int32_t passRow, uint8_t* pixels, int32_t stride);

    render::SBitmapCore* m_target;
    CorePlayer& m_player;
    const uint8_t* m_data;
    uint32_t m_pos = 0;
    uint32_t m_end;
    const uint8_t* m_ihdr = nullptr;
    uint32_t m_colourKey = 0;   // 0: none, else 0xFF000000 | RGB
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t m_colourType = 0;
    uint8_t m_bitDepth = 0;
    bool m_interlaced = false;
    bool m_hasAlpha = false;
    bool m_paletteKnown = false;
    uint32_t m_palette[256] = {};
    // Applied to R, G and B while its last entry is not 0.
    uint8_t m_gamma[256] = {};
};

} // namespace coreplayer
