/*
 * Encodes a rectangle of a locked store into a sink that must be able to seek. Each row goes
 * through convertRow for channel order and alpha, then through RowFilters in the default mode, and
 * then into IdatStream, which compresses it and writes the output while keeping the checksum.
 * RowFilters depends on the row above, so rows must be handled top to bottom, with advance called
 * after each one is fed. The helpers at the end encode to memory, and the file helper opens its
 * path only after the encoding has succeeded.
 */
#include "render/bitmaps/encoders/PngEncoder.h"

#include "base/WholeFile.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngBasics.h"
#include "render/bitmaps/pixelops/PixelAddress.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace render {

namespace {

constexpr uint8_t kSignature[8] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a };
constexpr int32_t kColorRgb = 2;
constexpr int32_t kColorRgba = 6;

void putBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Any alpha other than 255 counts, 0 included, and the scan stops at the first one found. Only a
// fully opaque rectangle is read to its end.
bool hasPartialAlpha(const uint8_t* first, int32_t stride, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = first + int64_t(y) * stride;
        for (int32_t x = 0; x < width; ++x)
            if (row[4 * x + 3] != 255)
                return true;
    }
    return false;
}

// Stored words are blue, green, red, alpha in memory, premultiplied.
void convertRow(const uint8_t* src, int32_t width, bool alpha, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x, src += 4) {
        uint8_t b = src[0], g = src[1], r = src[2], a = src[3];
        if (!alpha) {
            *out++ = r;
            *out++ = g;
            *out++ = b;
            continue;
        }
        // Alpha 0 would divide by zero, and at 255 the colours are already unscaled, so both are
        // copied as they are.
        if (a != 0 && a != 255) {
            // For example, 100 at alpha 128 becomes 25600 / 128 = 200. The cap is needed because
            // 128 at alpha 128 gives 256, which would wrap to 0 in a byte.
            r = uint8_t(std::min(255u, r * 256u / a));
            g = uint8_t(std::min(255u, g * 256u / a));
            b = uint8_t(std::min(255u, b * 256u / a));
        }
        *out++ = r;
        *out++ = g;
        *out++ = b;
        *out++ = a;
    }
}

// Treats each byte as a signed difference and adds up the magnitudes: 3 counts 3, 255 counts 1 and
// 128 counts 128. Smaller sums suggest a row that compresses better.
uint64_t signedSum(const uint8_t* data, size_t count)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += data[i] < 128 ? data[i] : 256 - data[i];
    return sum;
}

// The five candidates of one row: None and the four filters, each with its
// type byte first. 'raw' and 'previous' hold the data bytes at offset 1.
class RowFilters {
public:
    // Six rows in one block: 0 is the raw row, 1 to 4 are the filtered ones and 5 is the row
    // above. Zero filling gives the first row the blank predecessor PNG prescribes and gives row 0
    // its type byte for None. The length includes the type byte, so it must be at least 1.
    RowFilters(size_t rowLength, int32_t bpp)
        : m_length(rowLength)
        , m_bpp(bpp)
        , m_storage(rowLength * 6, 0)
    {
    }
    // Callers write their pixels from offset 1 and leave the type byte at 0; fast mode feeds this
    // row unchanged.
    uint8_t* raw() { return row(0); }

    // The result points into the row storage, so it has to be consumed before the next raw row is
    // written.
    const uint8_t* choose()
    {
        const uint8_t* raw = row(0) + 1;
        const uint8_t* up = row(5) + 1;
        size_t n = m_length - 1;
        for (int type = 1; type <= 4; ++type)
            row(type)[0] = uint8_t(type);
        uint8_t *sub = row(1) + 1, *upf = row(2) + 1, *avg = row(3) + 1, *pae = row(4) + 1;
        for (size_t i = 0; i < n; ++i) {
            // m_bpp bytes back is the same channel of the pixel to the left. The first pixel has
            // no such neighbour and uses 0.
            uint8_t left = i >= size_t(m_bpp) ? raw[i - m_bpp] : 0;
            uint8_t upLeft = i >= size_t(m_bpp) ? up[i - m_bpp] : 0;
            sub[i] = uint8_t(raw[i] - left);
            // Differences wrap modulo 256, which the decoder undoes: raw 10 under 250 is stored as
            // 16.
            upf[i] = uint8_t(raw[i] - up[i]);
            // The sum is formed wider than a byte so that its carry survives: 200 and 100 average
            // to 150.
            avg[i] = uint8_t(raw[i] - ((unsigned(left) + up[i]) >> 1));
            pae[i] = uint8_t(raw[i] - pngPaeth(left, up[i], upLeft));
        }
        int best = 0;
        uint64_t bestSum = signedSum(raw, n);
        for (int type = 1; type <= 4; ++type) {
            uint64_t sum = signedSum(row(type) + 1, n);
            // The strict comparison lets the lower filter type win a tie, so None stays unless a
            // filter is really better.
            if (sum < bestSum) {
                bestSum = sum;
                best = type;
            }
        }
        return row(best);
    }
    // The raw row becomes the row above the next one.
    void advance() { std::memcpy(row(5), row(0), m_length); }

private:
    uint8_t* row(int index) { return m_storage.data() + size_t(index) * m_length; }

    size_t m_length;
    int32_t m_bpp;
    std::vector<uint8_t> m_storage;
};

// Feeds the deflater and passes its output on, CRC-ed, whenever the buffer
// fills. Any failed write or deflater error is remembered.
class IdatStream {
public:
    IdatStream(PngOutputSink& sink, size_t bufferSize, int level)
        : m_sink(sink)
        , m_buffer(bufferSize)
    {
        // Zeroed allocator fields make zlib use its own allocation functions.
        std::memset(&m_z, 0, sizeof m_z);
        m_open = deflateInit2(&m_z, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
        m_failed = !m_open;
        static const uint8_t kType[4] = { 'I', 'D', 'A', 'T' };
        // A PNG chunk's checksum covers its type as well as its data, so it starts with the four
        // letters, although the encoder writes them to the sink itself.
        m_crc = pngCrcUpdate(0xffffffffu, kType, 4);
        restart();
    }
    ~IdatStream()
    {
        if (m_open)
            deflateEnd(&m_z);
    }

    // Returns once all input is consumed or the stream has failed, so the caller may reuse the row
    // buffer at once.
    void feed(const uint8_t* bytes, size_t count)
    {
        if (m_done)
            return;
        m_z.next_in = const_cast<Bytef*>(bytes);
        m_z.avail_in = uInt(count);
        while (m_z.avail_in > 0 && !m_done) {
            int r = deflate(&m_z, Z_NO_FLUSH);
            // Z_BUF_ERROR only means that no progress was possible and does not end the stream.
            if (r != Z_OK && r != Z_BUF_ERROR)
                fail();
            if (m_z.avail_out == 0)
                drain();
        }
    }

    // Z_OK means the deflater still has output to deliver, so the loop drains and asks again until
    // the stream end. Any other result is a failure and also ends the loop.
    void finish()
    {
        while (!m_done) {
            int r = deflate(&m_z, Z_FINISH);
            drain();
            if (r == Z_STREAM_END)
                m_done = true;
            else if (r != Z_OK)
                fail();
        }
    }

    // The number of compressed bytes, which is the IDAT length once finish has run.
    uint32_t totalOut() const { return uint32_t(m_z.total_out); }
    uint32_t crc() const { return m_crc ^ 0xffffffffu; }
    bool failed() const { return m_failed; }

private:
    void restart()
    {
        m_z.next_out = m_buffer.data();
        m_z.avail_out = uInt(m_buffer.size());
    }
    // Must run before the buffer is handed back to the deflater. A failed write is remembered, but
    // compression goes on, and the encoder checks the flag at the end.
    void drain()
    {
        size_t produced = m_buffer.size() - m_z.avail_out;
        if (produced) {
            if (m_sink.write(m_buffer.data(), produced) != 1)
                m_failed = true;
            m_crc = pngCrcUpdate(m_crc, m_buffer.data(), produced);
        }
        restart();
    }
    void fail()
    {
        m_failed = true;
        m_done = true;
    }

    PngOutputSink& m_sink;
    std::vector<uint8_t> m_buffer;
    z_stream m_z;
    uint32_t m_crc;
    bool m_open = false;
    bool m_failed = false;
    bool m_done = false;
};

// Holds the store's lock; a sink that throws leaves it unlocked too.
class StoreLock {
public:
    explicit StoreLock(LockablePixelStore& store) : m_store(store), m_locked(store.lock(nullptr, 0)) { }
    ~StoreLock() { release(false); }
    bool locked() const { return m_locked; }
    // Unlocks at most once, so the destructor does nothing after an explicit release.
    void release(bool flag)
    {
        if (m_locked)
            m_store.unlock(flag);
        m_locked = false;
    }

private:
    LockablePixelStore& m_store;
    bool m_locked;
};

} // namespace

int32_t writePngChunk(const char (&type)[5], const uint8_t* data, uint32_t length, PngOutputSink& sink)
{
    uint8_t head[12];
    putBigEndian32(head, length);
    std::memcpy(head + 4, type, 4);
    // The checksum covers type and data but not the length. With a length of 0 the data pointer is
    // never read and may be null.
    uint32_t crc = pngCrcUpdate(pngCrcUpdate(0xffffffffu, head + 4, 4), data, length) ^ 0xffffffffu;
    if (length == 0) {
        putBigEndian32(head + 8, crc);
        return sink.write(head, 12) == 1 ? 1 : 0;
    }
    uint8_t tail[4];
    putBigEndian32(tail, crc);
    return sink.write(head, 8) == 1 && sink.write(data, length) == 1 && sink.write(tail, 4) == 1 ? 1 : 0;
}

int32_t PngEncoder(LockablePixelStore& store, const PixelRect& rect, PngOutputSink& sink, bool fast)
{
    if (rect.isEmpty())
        return 0;
    StoreLock lock(store);
    if (!lock.locked())
        return 0;
    int32_t stride = 0;
    const uint8_t* first = pixelAddress(store, SRECT { rect.x0, rect.x1, rect.y0, rect.y1 }, &stride);
    const int32_t format = store.format();
    if (!first || (format != kStoreArgbOpaque && format != kStoreArgb))
        return 0;
    const int32_t width = rect.x1 - rect.x0;
    const int32_t height = rect.y1 - rect.y0;
    int32_t colorType = kColorRgb;
    // Fast mode skips the alpha scan and keeps four channels for a store that can hold
    // transparency.
    if (format == kStoreArgb && (fast || hasPartialAlpha(first, stride, width, height)))
        colorType = kColorRgba;
    const int32_t bpp = colorType == kColorRgba ? 4 : 3;

    uint8_t ihdr[13];
    putBigEndian32(ihdr, uint32_t(width));
    putBigEndian32(ihdr + 4, uint32_t(height));
    ihdr[8] = 8;
    ihdr[9] = uint8_t(colorType);
    // Compression method, filter method and interlacing: the standard methods, not interlaced.
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    if (sink.begin(store) != 1 || sink.write(kSignature, sizeof kSignature) != 1
        || writePngChunk("IHDR", ihdr, sizeof ihdr, sink) != 1) {
        lock.release(true);
        return 0;
    }

    // One extra byte per row for the filter type.
    const size_t rowLength = size_t(width) * size_t(bpp) + 1;
    IdatStream idat(sink, rowLength * 2, fast ? 1 : 9);
    // Taken before the placeholder header is written, so that the later seek lands on the length
    // field.
    const int64_t idatStart = sink.position();
    uint8_t idatHead[8] = { 0, 0, 0, 0, 'I', 'D', 'A', 'T' };
    // From here on a failed write does not stop the encoding; it is collected and turns the final
    // result into 0.
    bool failed = sink.write(idatHead, 8) != 1;

    RowFilters rows(rowLength, bpp);
    for (int32_t y = 0; y < height; ++y) {
        convertRow(first + int64_t(y) * stride, width, colorType == kColorRgba, rows.raw() + 1);
        if (fast) {
            idat.feed(rows.raw(), rowLength);
        } else {
            idat.feed(rows.choose(), rowLength);
            rows.advance();
        }
    }
    // All pixels have been read by now, so the store is not kept locked while the remaining output
    // is written.
    lock.release(false);
    idat.finish();

    // Must come after finish, when the compressed data is complete, and before the seek, so that
    // the checksum follows the data.
    const int64_t end = sink.position();
    putBigEndian32(idatHead, idat.totalOut());
    sink.seek(idatStart);
    failed = sink.write(idatHead, 8) != 1 || failed;
    sink.seek(end);
    uint8_t crc[4];
    putBigEndian32(crc, idat.crc());
    failed = sink.write(crc, 4) != 1 || failed;
    if (writePngChunk("IEND", nullptr, 0, sink) != 1 || failed || idat.failed())
        return 0;
    return sink.finish();
}

// Overwrites bytes that already exist and grows the vector only past its end. That is how the
// length gets patched: writing 8 bytes at position 33 of a 100-byte vector leaves its size at 100.
int32_t PngByteSink::write(const uint8_t* bytes, size_t count)
{
    size_t at = size_t(m_position);
    if (m_out.size() < at + count)
        m_out.resize(at + count);
    std::memcpy(m_out.data() + at, bytes, count);
    m_position += int64_t(count);
    return 1;
}

// When this fails, bytes written up to that point stay in 'out'.
bool encodeStorePng(LockablePixelStore& store, bool fast, std::vector<uint8_t>& out)
{
    PixelRect all { 0, store.width(), 0, store.height() };
    PngByteSink sink(out);
    return PngEncoder(store, all, sink, fast) != 0;
}

bool writeStorePngFile(LockablePixelStore& store, const std::string& path, std::string& error)
{
    std::vector<uint8_t> png;
    if (!encodeStorePng(store, false, png)) {
        error = "cannot encode the pixel store as PNG";
        return false;
    }
    std::string reason;
    if (base::writeWholeFile(path, png.data(), png.size(), reason))
        return true;
    error = "cannot write " + path + ": " + reason;
    return false;
}

} // namespace render
