#pragma once
// The lossless screen-recording codec, versions 1 (codec id 3) and 2
// (codec id 6): a grid of rectangular blocks, each carried per packet
// either not at all (unchanged) or as zlib-compressed pixels.
//
// Invariants: 'blocks' holds columns x rows cells, row-major, grid row 0 at
// the bottom of the picture; the top row and the right column hold the
// remainders when the picture is not a multiple of the block size. A
// block's pixels are B, G, R bytes, rows bottom-up, width x 3 bytes a row,
// and its buffer always holds at least width x height x 3 bytes once it
// exists, so painting never reads past it.
//
// Version 2 keeps per block the last decoded pixels (the history a primed
// stream continues and a band of rows is laid over) and the last palette
// codes; a rebuilt grid starts with none of them.
//
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct z_stream_s;

namespace media::video {

constexpr int32_t kScreenVideoCodec = 3;
constexpr int32_t kScreenVideo2Codec = 6;

// A buffer from the codec heap (CodecMemory.h); 'length' bytes used.
struct ScreenVideoBytes {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;

    ScreenVideoBytes() = default;
    ScreenVideoBytes(const ScreenVideoBytes&) = delete;
    ScreenVideoBytes& operator=(const ScreenVideoBytes&) = delete;
    ~ScreenVideoBytes();
    // At least 'size' bytes of room (the contents are not kept); false when
    // memory is exhausted.
    [[nodiscard]] bool reserve(uint32_t size);
    // A copy of 'length' bytes of 'from'; false when memory is exhausted.
    [[nodiscard]] bool assign(const uint8_t* from, uint32_t length);
    void release();
};

struct ScreenVideoBlock {
    ScreenVideoBytes pixels;            // null until the block first receives data
    ScreenVideoBytes previousData;      // the last decoded pixels (version 2)
    ScreenVideoBytes previousIndexed;   // the last palette-coded bytes (version 2, depth 2)
    int32_t width = 0;
    int32_t height = 0;
    bool updated = false;
    uint8_t formatFlags = 0;
    uint8_t bandStart = 0;
    uint8_t bandRows = 0;
};

// The five header bytes of a packet.
struct ScreenVideoHeader {
    int32_t frameType = 0;   // high nibble of byte 0 (1 key frame)
    int32_t codecId = 0;     // low nibble of byte 0
    int32_t blockWidth = 0;
    int32_t blockHeight = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

class ScreenVideoDecoder {
public:
    static constexpr int32_t kInitialBlockSize = 64;
    static constexpr uint32_t kHeaderSize = 5;
    static constexpr int kPaletteSize = 128;

    ScreenVideoDecoder();
    virtual ~ScreenVideoDecoder();
    ScreenVideoDecoder(const ScreenVideoDecoder&) = delete;
    ScreenVideoDecoder& operator=(const ScreenVideoDecoder&) = delete;

    // Inflates a whole zlib stream into 'out' (room for *inOutLength bytes;
    // on success the bytes written). Empty input succeeds at once. The
    // default answers as zlib's uncompress does (true where it gives Z_OK),
    // over one inflater reset for each stream.
    virtual bool decompress(uint8_t* out, uint32_t* inOutLength, const uint8_t* data, uint32_t length);

    // The header of a packet of at least kHeaderSize bytes; false when shorter.
    static bool readHeader(const uint8_t* packet, size_t length, ScreenVideoHeader& out);

    // 1 at once when the grid already has these four sizes; otherwise every
    // block is freed and the grid rebuilt empty. 0 when memory is exhausted
    // or a size is not positive (the grid is then empty).
    int configure(int32_t imageWidth, int32_t imageHeight, int32_t blockWidth, int32_t blockHeight);

    // Decodes one packet (its header byte included) into the configured
    // grid: the bytes consumed after the header, or -1 when the packet is
    // malformed or a block fails to decompress (blocks decoded before the
    // failure keep their new pixels).
    int decodePacket(const uint8_t* packet, size_t length, int32_t codecId);

    // The picture as 32-bit words 0xAARRGGBB (bytes B, G, R, 255 in memory),
    // 'rowBytes' apart; bottomUp: picture row 0 is the buffer's last row. A
    // block that never received data paints opaque black.
    void paint(uint8_t* pixels, ptrdiff_t rowBytes, bool bottomUp) const;

    ScreenVideoBlock* blockAt(int32_t row, int32_t column);
    const ScreenVideoBlock* blockAt(int32_t row, int32_t column) const;

    int32_t imageWidth() const { return m_imageWidth; }
    int32_t imageHeight() const { return m_imageHeight; }
    int32_t columns() const { return m_columns; }
    int32_t rows() const { return m_rows; }
    int32_t blockWidth() const { return m_blockWidth; }
    int32_t blockHeight() const { return m_blockHeight; }
    // The current palette (0xRRGGBB), the default one until a packet replaces it.
    const uint32_t* palette() const;

    // Blocks of the size formula: max(1024, (bw x bh x 312 / 100 + 64) & ~15).
    static uint32_t workSizeFor(int32_t blockWidth, int32_t blockHeight);

private:
    bool prepareVersion2();
    int decodeBlockSet(const uint8_t* data, size_t length, bool version2);
    bool decodeVersion2Block(ScreenVideoBlock& block, const uint8_t* data, uint32_t length);
    bool inflateStreaming(ScreenVideoBlock& block, const uint8_t* data, uint32_t length, int depth);
    uint32_t expandColourCodes(const uint8_t* codes, uint32_t length, uint8_t* out, uint32_t capacity) const;
    void readPalette(const uint8_t* data, uint32_t length);
    void freeGrid();

    std::vector<uint32_t> m_colorTable;   // 15-bit colour -> 0xRRGGBB, built on first need
    std::vector<uint32_t> m_palette;      // 128 colours, allocated on first need
    ScreenVideoBytes m_work;
    uint32_t m_workSize = 0;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_blockWidth = kInitialBlockSize;
    int32_t m_blockHeight = kInitialBlockSize;
    std::vector<ScreenVideoBlock*> m_blocks;
    std::unique_ptr<z_stream_s> m_inflater;   // made on first use
};

// a / b rounded up, with the remainder; b > 0.
int32_t ceilDiv(int32_t a, int32_t b, int32_t* outRemainder);

// The 128 colours (0xRRGGBB) a version-2 decoder starts with.
extern const uint32_t kScreenVideoDefaultPalette[ScreenVideoDecoder::kPaletteSize];

}
