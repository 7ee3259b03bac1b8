/*
 * Decodes screen video packets into a grid of blocks, each keeping its own B, G, R pixels, and
 * paints that grid into a 32-bit buffer. configure has to build the grid first; decodePacket then
 * walks the blocks in grid order, each led by a 16-bit size. Version 1 blocks are inflated
 * straight into place, while version 2 blocks may use colour codes, cover a band of rows or depend
 * on the block's earlier data. Pixels and history therefore persist between packets, and a block
 * that is not sent keeps its picture. Grid rows and block rows both run from the bottom of the
 * picture upward.
 */
#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"

#include "media/video/codecs/CodecMemory.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace media::video {

namespace {

static_assert(std::endian::native == std::endian::little, "painting stores B, G, R, A as one word");

constexpr int64_t kMaxCells = 0x3FFFFFFF;
// Three bytes for each palette entry; a record that inflates to any other length is ignored.
constexpr uint32_t kPaletteRecordBytes = ScreenVideoDecoder::kPaletteSize * 3;

// Format byte of a version-2 block.
constexpr uint8_t kPrimedByPrevious = 0x01;
// Two more bytes follow the format byte: the first row and the number of rows.
constexpr uint8_t kBand = 0x04;
// A block with any of these bits set goes through inflateStreaming; one with none stands on its
// own.
constexpr uint8_t kStreamingBits = 0x07;

uint32_t readBig16(const uint8_t* at) { return uint32_t(at[0]) << 8 | at[1]; }

// The pixel buffer every block gets: max(256, (bw x bh x 312 / 100 + 64) & ~15),
// which is more than bw x bh x 3 + 1 bytes.
uint32_t blockBufferSize(int32_t blockWidth, int32_t blockHeight)
{
    // A 16 x 16 block gives 798 + 64 = 862, rounded down to 848, against 769 bytes needed. The
    // product is taken in 64 bits so that it cannot overflow.
    const int64_t size = (int64_t(blockWidth) * blockHeight * 312 / 100 + 64) & ~int64_t(15);
    return uint32_t(std::max<int64_t>(256, size));
}

}

ScreenVideoBytes::~ScreenVideoBytes() { release(); }

// Growing frees the old block first, so the contents are lost, and a refusal leaves the buffer
// empty. A buffer that is large enough keeps its bytes, which lets a block's pixels survive from
// packet to packet.
bool ScreenVideoBytes::reserve(uint32_t size)
{
    if (data && capacity >= size)
        return true;
    release();
    data = static_cast<uint8_t*>(codecAlloc(size ? size : 1));
    if (!data)
        return false;
    capacity = size;
    return true;
}

// 'from' must not point into this buffer, since reserve may free it before the copy.
bool ScreenVideoBytes::assign(const uint8_t* from, uint32_t count)
{
    if (!reserve(count))
        return false;
    std::memcpy(data, from, count);
    length = count;
    return true;
}

void ScreenVideoBytes::release()
{
    codecFree(data);
    data = nullptr;
    length = 0;
    capacity = 0;
}

// 100 / 32 gives 4 with remainder 4: three full blocks and one of 4.
int32_t ceilDiv(int32_t a, int32_t b, int32_t* outRemainder)
{
    const int32_t remainder = a % b;
    if (outRemainder)
        *outRemainder = remainder;
    return a / b + (remainder ? 1 : 0);
}

ScreenVideoDecoder::ScreenVideoDecoder() = default;

ScreenVideoDecoder::~ScreenVideoDecoder()
{
    // The pointer is set only while the inflater is initialised, because decompress clears it when
    // inflateInit fails.
    if (m_inflater)
        inflateEnd(m_inflater.get());
    freeGrid();
}

// On entry *inOutLength is the room in 'out', on success the bytes produced. The whole stream has
// to end within that room: a truncated or oversized one fails, though part of 'out' may already be
// written.
bool ScreenVideoDecoder::decompress(uint8_t* out, uint32_t* inOutLength, const uint8_t* data, uint32_t length)
{
    if (length == 0)
        return true;
    // One inflater for every block: a reset costs far less than the set-up
    // and tear-down uncompress does for each stream.
    if (!m_inflater) {
        // Value-initialised, so the allocator fields are null and zlib uses its own.
        m_inflater = std::make_unique<z_stream>();
        if (inflateInit(m_inflater.get()) != Z_OK) {
            m_inflater.reset();
            return false;
        }
    } else if (inflateReset(m_inflater.get()) != Z_OK) {
        return false;
    }
    z_stream& z = *m_inflater;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = length;
    z.next_out = out;
    z.avail_out = *inOutLength;
    if (inflate(&z, Z_FINISH) != Z_STREAM_END)
        return false;
    *inOutLength = uint32_t(z.total_out);
    return true;
}

bool ScreenVideoDecoder::readHeader(const uint8_t* packet, size_t length, ScreenVideoHeader& out)
{
    if (length < kHeaderSize)
        return false;
    out.frameType = packet[0] >> 4;
    out.codecId = packet[0] & 0x0F;
    // The high four bits hold the block size in steps of 16 and the low four the top of a 12-bit
    // image size: bytes 0x31 0x40 mean blocks 64 wide and an image 320 wide.
    out.blockWidth = ((packet[1] >> 4) + 1) * 16;
    out.imageWidth = int32_t(packet[1] & 0x0F) << 8 | packet[2];
    out.blockHeight = ((packet[3] >> 4) + 1) * 16;
    out.imageHeight = int32_t(packet[3] & 0x0F) << 8 | packet[4];
    return true;
}

uint32_t ScreenVideoDecoder::workSizeFor(int32_t blockWidth, int32_t blockHeight)
{
    return std::max<uint32_t>(1024, blockBufferSize(blockWidth, blockHeight));
}

void ScreenVideoDecoder::freeGrid()
{
    for (ScreenVideoBlock* block : m_blocks)
        delete block;
    m_blocks.clear();
    m_columns = 0;
    m_rows = 0;
}

// Returns 1 with a usable grid and 0 with an empty one. An unchanged geometry keeps the blocks,
// whose pixels and history later packets build on; any change discards them all. A failed attempt
// leaves no blocks, so repeating it with the same sizes does not take the early exit.
int ScreenVideoDecoder::configure(int32_t imageWidth, int32_t imageHeight, int32_t blockWidth, int32_t blockHeight)
{
    if (!m_blocks.empty() && imageWidth == m_imageWidth && imageHeight == m_imageHeight && blockWidth == m_blockWidth &&
        blockHeight == m_blockHeight)
        return 1;
    m_work.release();
    freeGrid();
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    m_blockWidth = blockWidth;
    m_blockHeight = blockHeight;
    if (imageWidth <= 0 || imageHeight <= 0 || blockWidth <= 0 || blockHeight <= 0)
        return 0;
    m_workSize = workSizeFor(blockWidth, blockHeight);
    int32_t widthRemainder = 0, heightRemainder = 0;
    const int32_t columns = ceilDiv(imageWidth, blockWidth, &widthRemainder);
    const int32_t rows = ceilDiv(imageHeight, blockHeight, &heightRemainder);
    // Multiplied in 64 bits, so that the check itself cannot overflow.
    if (int64_t(columns) * rows > kMaxCells)
        return 0;
    try {
        // With the room reserved up front, push_back cannot throw and leak the block just created.
        m_blocks.reserve(size_t(columns) * size_t(rows));
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                auto* block = new ScreenVideoBlock;
                // The last column and row take the remainder: an image 100 wide with blocks of 32
                // has columns of 32, 32, 32 and 4.
                block->width = (c == columns - 1 && widthRemainder) ? widthRemainder : blockWidth;
                block->height = (r == rows - 1 && heightRemainder) ? heightRemainder : blockHeight;
                m_blocks.push_back(block);
            }
        }
    } catch (const std::bad_alloc&) {
        freeGrid();
        return 0;
    }
    m_columns = columns;
    m_rows = rows;
    return 1;
}

// Row 0 is the bottom row of the picture, as in paint. Anything outside the grid, or before a grid
// exists, gives null.
ScreenVideoBlock* ScreenVideoDecoder::blockAt(int32_t row, int32_t column)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_blocks[size_t(row) * size_t(m_columns) + size_t(column)];
}

const ScreenVideoBlock* ScreenVideoDecoder::blockAt(int32_t row, int32_t column) const
{
    return const_cast<ScreenVideoDecoder*>(this)->blockAt(row, column);
}

const uint32_t* ScreenVideoDecoder::palette() const { return m_palette.empty() ? kScreenVideoDefaultPalette : m_palette.data(); }

bool ScreenVideoDecoder::prepareVersion2()
{
    // configure releases this buffer, so it is reserved again for the new block size on the next
    // version 2 packet.
    if (!m_work.reserve(m_workSize))
        return false;
    try {
        if (m_colorTable.empty()) {
            m_colorTable.resize(32768);
            // Spreads a 15-bit colour, five bits each of red, green and blue, into 0xRRGGBB with
            // the low three bits of each at zero: 0x7FFF becomes 0xF8F8F8.
            for (uint32_t c = 0; c < 32768; ++c)
                m_colorTable[c] = ((c >> 10) & 31) << 19 | ((c >> 5) & 31) << 11 | (c & 31) << 3;
        }
        if (m_palette.empty())
            m_palette.assign(kScreenVideoDefaultPalette, kScreenVideoDefaultPalette + kPaletteSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Returns -1 for a packet that cannot be decoded. Otherwise it returns the bytes consumed, counted
// from after the header for version 1 and from after the flags byte for version 2. Blocks decoded
// before a failure keep their new pixels.
int ScreenVideoDecoder::decodePacket(const uint8_t* packet, size_t length, int32_t codecId)
{
    if (length < kHeaderSize)
        return -1;
    if (codecId != kScreenVideo2Codec)
        return decodeBlockSet(packet + kHeaderSize, length - kHeaderSize, false);

    // 1. Scratch space, colour table and palette.
    if (length < kHeaderSize + 1 || !prepareVersion2())
        return -1;
    // 2. Nothing is updated yet.
    for (ScreenVideoBlock* block : m_blocks)
        block->updated = false;
    // 3. The packet flags.
    const uint8_t flags = packet[kHeaderSize];
    const size_t start = kHeaderSize + 1;
    size_t at = start;
    // 4. The palette record: a size of 0 or past the data consumes the size alone.
    if (flags & 0x01) {
        // 'at' never passes 'length' in this method, so the unsigned differences cannot wrap.
        if (length - at < 2)
            return -1;
        const uint32_t size = readBig16(packet + at);
        at += 2;
        if (size != 0 && size <= length - at) {
            readPalette(packet + at, size);
            at += size;
        }
    }
    // 5. The blocks.
    const int consumed = decodeBlockSet(packet + at, length - at, true);
    // A set takes at least two bytes per block, so 0 can only mean that there is no grid.
    if (consumed <= 0)
        return -1;
    at += size_t(consumed);
    // 6. The key image: a second full set.
    if ((flags & 0x02) && at < length) {
        // Cleared again, so that the marks tell which blocks this second set changed.
        for (ScreenVideoBlock* block : m_blocks)
            block->updated = false;
        const int more = decodeBlockSet(packet + at, length - at, true);
        if (more <= 0)
            return -1;
        at += size_t(more);
    }
    // 7. What the palette record and the sets consumed.
    return int(at - start);
}

// Inflates into the work buffer first, so that a damaged record or one of the wrong length leaves
// the palette as it was. A palette that is accepted stays in force until another replaces it;
// configure does not reset it. prepareVersion2 has to run before this, as it provides both
// buffers.
void ScreenVideoDecoder::readPalette(const uint8_t* data, uint32_t length)
{
    uint32_t produced = m_work.capacity;
    if (!decompress(m_work.data, &produced, data, length) || produced != kPaletteRecordBytes)
        return;
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint8_t* rgb = m_work.data + i * 3;
        m_palette[size_t(i)] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
}

// Returns the bytes consumed, or -1 as soon as a size or a block is bad. Sizes are checked against
// what is left before 'at' moves, so it never runs past the data.
int ScreenVideoDecoder::decodeBlockSet(const uint8_t* data, size_t length, bool version2)
{
    const uint32_t bufferSize = blockBufferSize(m_blockWidth, m_blockHeight);
    size_t at = 0;
    for (ScreenVideoBlock* block : m_blocks) {
        // 1. The size; 0 keeps the block.
        if (length - at < 2)
            return -1;
        const uint32_t size = readBig16(data + at);
        at += 2;
        if (size > length - at)
            return -1;
        if (size == 0)
            continue;
        const uint8_t* body = data + at;
        at += size;
        // The first use allocates zeroed pixels; later calls on the same grid keep the old ones.
        if (!block->pixels.reserve(bufferSize))
            return -1;
        if (!version2) {
            // 2. Version 1: the block's pixels, inflated in place.
            uint32_t produced = block->pixels.capacity;
            if (!decompress(block->pixels.data, &produced, body, size))
                return -1;
            block->pixels.length = produced;
            block->updated = true;
            continue;
        }
        // 3. Version 2: the format byte and the band.
        uint32_t header = 1;
        // The size is not 0 here, so the format byte is always present.
        block->formatFlags = body[0];
        if (block->formatFlags & kBand) {
            if (size < 3)
                return -1;
            block->bandStart = body[1];
            block->bandRows = body[2];
            header = 3;
        }
        if (!decodeVersion2Block(*block, body + header, size - header))
            return -1;
    }
    return int(at);
}

bool ScreenVideoDecoder::decodeVersion2Block(ScreenVideoBlock& block, const uint8_t* data, uint32_t length)
{
    // Two bits choose the pixel form: 0 for 24-bit pixels, 2 for colour codes, while 1 and 3 are
    // refused. Format byte 0x14, for instance, means colour codes with a band.
    const int depth = (block.formatFlags >> 3) & 3;
    if (depth == 1 || depth == 3)
        return false;
    uint32_t produced = 0;
    if ((block.formatFlags & kStreamingBits) == 0) {
        if (depth == 0) {
            // 1. 24-bit pixels straight into the block.
            produced = block.pixels.capacity;
            if (!decompress(block.pixels.data, &produced, data, length))
                return false;
        } else {
            // 2. Colour codes through the work buffer, kept for priming.
            uint32_t codes = m_work.capacity;
            // The codes are kept unexpanded because a later primed block of the same form uses
            // them as its dictionary. Streamed blocks do not replace them.
            if (!decompress(m_work.data, &codes, data, length) || !block.previousIndexed.assign(m_work.data, codes))
                return false;
            produced = expandColourCodes(m_work.data, codes, block.pixels.data, block.pixels.capacity);
        }
    } else {
        // 3. A band of no rows leaves the block as it was.
        if ((block.formatFlags & kBand) && block.bandRows == 0)
            return true;
        if (!inflateStreaming(block, data, length, depth))
            return false;
        produced = block.pixels.length;
    }
    // 4. The decoded pixels become the history of the next packet.
    if (produced == 0)
        return true;
    block.pixels.length = produced;
    block.updated = true;
    return block.previousData.assign(block.pixels.data, produced);
}

// Decodes a block that builds on earlier data, so without previous pixels it fails. The result
// goes into block.pixels while previousData stays untouched, since it serves as the source of the
// rows outside the band and possibly as the dictionary too.
bool ScreenVideoDecoder::inflateStreaming(ScreenVideoBlock& block, const uint8_t* data, uint32_t length, int depth)
{
    const ScreenVideoBytes& previous = block.previousData;
    if (previous.length == 0)
        return false;
    const uint32_t rowBytes = uint32_t(block.width) * 3;
    uint32_t start = 0;
    uint32_t room = block.pixels.capacity;
    if (block.formatFlags & kBand) {
        // The rows outside the band come from the previous pixels.
        const uint32_t bandEnd = uint32_t(block.bandStart) + block.bandRows;
        // The band has to lie inside the block and inside the stored pixels. For a block 32 wide,
        // a row is 96 bytes; a band of 8 rows from row 4 starts at 384, has 768 bytes of room and
        // needs 1152 bytes of history.
        if (bandEnd > uint32_t(block.height) || previous.length < bandEnd * rowBytes || previous.length > block.pixels.capacity)
            return false;
        std::memcpy(block.pixels.data, previous.data, previous.length);
        start = uint32_t(block.bandStart) * rowBytes;
        room = uint32_t(block.bandRows) * rowBytes;
    }

    z_stream z {};
    const bool primed = block.formatFlags & kPrimedByPrevious;
    // Negative window bits select raw deflate, for which zlib accepts a dictionary before any
    // input; a stream with a zlib header takes one only when it asks. The shared m_inflater
    // expects that header, hence the separate stream here.
    if (inflateInit2(&z, primed ? -MAX_WBITS : MAX_WBITS) != Z_OK)
        return false;
    bool ok = true;
    if (primed) {
        // Colour codes are primed with earlier codes if there are any, otherwise with the B, G, R
        // pixels. zlib uses the last 32 KB of a longer history.
        const ScreenVideoBytes& history = (depth == 2 && block.previousIndexed.length) ? block.previousIndexed : previous;
        ok = inflateSetDictionary(&z, history.data, history.length) == Z_OK;
    }
    // 24-bit pixels inflate straight into the band, while codes go to the work buffer and are
    // expanded from there.
    uint8_t* target = depth == 0 ? block.pixels.data + start : m_work.data;
    const uint32_t targetRoom = depth == 0 ? room : m_work.capacity;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = length;
    z.next_out = target;
    z.avail_out = targetRoom;
    if (ok) {
        // A stream cut at a flush point ends with its input: what it gave is kept.
        const int status = inflate(&z, Z_FINISH);
        // Input left over without a stream end means that the target filled up, and the block is
        // refused.
        ok = status == Z_STREAM_END || ((status == Z_OK || status == Z_BUF_ERROR) && z.avail_in == 0);
    }
    const uint32_t inflated = targetRoom - z.avail_out;
    // Reached on failure too, so the stream's memory is always released.
    inflateEnd(&z);
    if (!ok)
        return false;
    uint32_t written = inflated;
    if (depth == 2)
        written = expandColourCodes(m_work.data, inflated, block.pixels.data + start, room);
    // A band leaves the rows beyond it valid, so the length does not shrink: a band ending at byte
    // 1152 of 3072 stored bytes still gives 3072.
    block.pixels.length = (block.formatFlags & kBand) ? std::max(previous.length, start + written) : written;
    return true;
}

uint32_t ScreenVideoDecoder::expandColourCodes(const uint8_t* codes, uint32_t length, uint8_t* out, uint32_t capacity) const
{
    // Two-byte codes give the least output, so 300 code bytes make at least 450 bytes of pixels
    // and are refused if even that does not fit. One-byte codes can make 900, which is why the
    // loop checks the room as well.
    if (uint64_t(capacity) * 2 < uint64_t(length) * 3)
        return 0;
    const uint32_t* palette = this->palette();
    uint32_t in = 0, written = 0;
    while (in < length && written + 3 <= capacity) {
        uint32_t colour;
        // A set high bit starts a two-byte code whose other 15 bits index the colour table: 0xFC
        // 0x00 gives entry 0x7C00, the red 0xF80000. Other bytes index the palette. A two-byte
        // code cut off at the end is dropped.
        if (codes[in] & 0x80) {
            if (in + 1 >= length)
                break;
            colour = m_colorTable[size_t(codes[in] & 0x7F) << 8 | codes[in + 1]];
            in += 2;
        } else {
            colour = palette[codes[in]];
            in += 1;
        }
        // The low byte of the colour is blue, so the bytes come out as B, G, R.
        out[written] = uint8_t(colour);
        out[written + 1] = uint8_t(colour >> 8);
        out[written + 2] = uint8_t(colour >> 16);
        written += 3;
    }
    return written;
}

// 'pixels' needs four bytes per pixel and m_imageHeight rows of 'rowBytes' each. Every block is
// painted, whether or not the last packet updated it.
void ScreenVideoDecoder::paint(uint8_t* pixels, ptrdiff_t rowBytes, bool bottomUp) const
{
    // For a bottom-up buffer picture row 0 is the last buffer row, and the negative step walks
    // back from there.
    uint8_t* firstRow = bottomUp ? pixels + rowBytes * (m_imageHeight - 1) : pixels;
    const ptrdiff_t step = bottomUp ? -rowBytes : rowBytes;
    for (int32_t r = 0; r < m_rows; ++r) {
        for (int32_t c = 0; c < m_columns; ++c) {
            const ScreenVideoBlock& block = *m_blocks[size_t(r) * size_t(m_columns) + size_t(c)];
            for (int32_t k = 0; k < block.height; ++k) {
                // Block row 0 and its first pixel row are the lowest in the picture: with height
                // 100 and blocks of 32, the first row of block row 1 lands on picture row 67.
                const int32_t pictureRow = m_imageHeight - 1 - r * m_blockHeight - k;
                uint8_t* out = firstRow + step * pictureRow + ptrdiff_t(c) * m_blockWidth * 4;
                // A block that never received pixels is painted opaque black.
                if (!block.pixels.data) {
                    for (int32_t x = 0; x < block.width; ++x) {
                        out[x * 4] = out[x * 4 + 1] = out[x * 4 + 2] = 0;
                        out[x * 4 + 3] = 255;
                    }
                    continue;
                }
                // Four bytes from each pixel's first: the buffer holds more
                // than a byte past the block's last pixel (blockBufferSize).
                const uint8_t* in = block.pixels.data + size_t(k) * size_t(block.width) * 3;
                for (int32_t x = 0; x < block.width; ++x) {
                    uint32_t word;
                    std::memcpy(&word, in + x * 3, 4);
                    // The top byte was read from whatever follows the pixel, so it is forced to
                    // full alpha.
                    word |= 0xFF000000u;
                    std::memcpy(out + x * 4, &word, 4);
                }
            }
        }
    }
}

}
