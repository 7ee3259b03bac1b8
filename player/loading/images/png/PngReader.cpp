// The PNG reader's header, chunk scan and inflate.

#include "player/loading/images/png/PngReader.h"

#include "base/BufferLimits.h"
#include "base/vmpi/VMPIAlloc.h"
#include "player/core/player/PlayerFacts.h"
#include "player/loading/images/png/PngFormat.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/encoders/PngBasics.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace coreplayer {

namespace {

constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
constexpr int32_t kIhdrLength = 13;

// Whether a colour type allows a bit depth: grey 1-16, palette 1-8, the
// others 8 and 16.
bool depthAllowed(uint8_t colourType, uint8_t depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

struct FreeBlock {
    void operator()(uint8_t* p) const { VMPI_free(p); }
};

// One zlib stream over the IDAT chunks, writing into one buffer.
class IdatInflater {
public:
    IdatInflater(uint8_t* out, uint32_t size)
    {
        m_stream.next_out = out;
        m_stream.avail_out = size;
    }
    ~IdatInflater()
    {
        if (m_started)
            inflateEnd(&m_stream);
    }
    IdatInflater(const IdatInflater&) = delete;
    IdatInflater& operator=(const IdatInflater&) = delete;

    // False for a failing initialisation or a result other than OK or the
    // stream's end.
    bool feed(const uint8_t* body, uint32_t length)
    {
        if (!m_started) {
            uint8_t* out = m_stream.next_out;
            uInt room = m_stream.avail_out;
            if (inflateInit(&m_stream) != Z_OK)
                return false;
            m_stream.next_out = out;
            m_stream.avail_out = room;
            m_started = true;
        }
        // An empty IDAT carries nothing; inflate would answer "no progress".
        if (length == 0)
            return true;
        m_stream.next_in = const_cast<Bytef*>(body);
        m_stream.avail_in = length;
        int result = inflate(&m_stream, Z_SYNC_FLUSH);
        return result == Z_OK || result == Z_STREAM_END;
    }

    // Zeroes what inflate has not written.
    void zeroRest() { memset(m_stream.next_out, 0, m_stream.avail_out); }

private:
    z_stream m_stream {};
    bool m_started = false;
};

} // namespace

PngReader::PngReader(const uint8_t* data, uint32_t length, render::SBitmapCore* target, CorePlayer& player)
    : m_target(target)
    , m_player(player)
    , m_data(data)
    , m_end(data ? length : 0)
{
}

int32_t PngReader::readChunk(uint32_t& typeOut)
{
    typeOut = 0;
    if (uint64_t(m_pos) + 8 > m_end)
        return -1;
    const uint8_t* head = m_data + m_pos;
    uint32_t length = readBigEndian32(head);
    uint32_t type = readBigEndian32(head + 4);
    uint64_t crcAt = uint64_t(m_pos) + 8 + length;
    if (length > 0x7fffffffu || crcAt + 4 > m_end)
        return -1;
    uint32_t crc = render::pngCrcUpdate(0xffffffffu, head + 4, size_t(m_data + crcAt - (head + 4)));
    if ((crc ^ 0xffffffffu) != readBigEndian32(m_data + crcAt))
        return -1;
    m_pos += 8;
    typeOut = type;
    return type == kChunkIEND ? -1 : int32_t(length);
}

bool PngReader::readHeader()
{
    if (m_end < sizeof kSignature || memcmp(m_data, kSignature, sizeof kSignature) != 0)
        return false;
    m_pos = sizeof kSignature;
    uint32_t type;
    if (readChunk(type) != kIhdrLength || type != kChunkIHDR)
        return false;
    const uint8_t* ihdr = m_data + m_pos;
    int32_t width = int32_t(readBigEndian32(ihdr));
    int32_t height = int32_t(readBigEndian32(ihdr + 4));
    uint8_t depth = ihdr[8];
    uint8_t colourType = ihdr[9];
    if (width <= 0 || height <= 0 || !isBitmapSizeValidFor(m_player, width, height))
        return false;
    if (!depthAllowed(colourType, depth) || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1)
        return false;
    m_ihdr = ihdr;
    m_width = width;
    m_height = height;
    m_bitDepth = depth;
    m_colourType = colourType;
    m_interlaced = ihdr[12] == 1;
    m_hasAlpha = colourType == 4 || colourType == 6;
    m_pos += kIhdrLength + 4;

    // Whether a tRNS chunk lies anywhere before the scan ends.
    uint32_t afterHeader = m_pos;
    for (int32_t length; (length = readChunk(type)) >= 0; m_pos += uint32_t(length) + 4)
        if (type == kChunkTRNS)
            m_hasAlpha = true;
    m_pos = afterHeader;
    return true;
}

bool PngReader::decode()
{
    if (!m_ihdr)
        return false;
    // Every pass's filtered rows in one buffer, zero where inflate wrote
    // nothing (zeroed after the chunks, so that no page is written twice).
    int64_t size = 0;
    for (int pass = m_interlaced ? 1 : 0, last = m_interlaced ? 7 : 0; pass <= last; ++pass) {
        Pass g = passGeometry(pass);
        if (g.columns > 0 && g.rows > 0)
            size += int64_t(g.rows) * g.rowBytes;
    }
    if (size < 1 || size > int64_t(base::kMaxBufferBytes))
        return false;
    std::unique_ptr<uint8_t, FreeBlock> filtered(
        static_cast<uint8_t*>(VMPI_alloc(size_t(size), base::kAllocCanFail)));
    if (!filtered)
        return false;

    // The chunks up to IEND, the end of the data or a damaged chunk.
    IdatInflater inflater(filtered.get(), uint32_t(size));
    bool imageData = false;
    uint32_t type;
    for (int32_t length; (length = readChunk(type)) >= 0; m_pos += uint32_t(length) + 4) {
        const uint8_t* body = m_data + m_pos;
        bool ok = true;
        switch (type) {
        case kChunkIDAT:
            imageData = true;
            ok = inflater.feed(body, uint32_t(length));
            break;
        case kChunkPLTE: ok = readPalette(body, length); break;
        case kChunkGAMA: ok = readGamma(body, length); break;
        case kChunkTRNS: ok = readTransparency(body, length); break;
        default: break;
        }
        if (!ok)
            return false;
    }

    // Nothing is drawn without image data; a palette image needs its palette.
    if (!imageData)
        return true;
    inflater.zeroRest();
    if (m_colourType == 3 && !m_paletteKnown)
        return false;
    // Drawn only into a store without pixels.
    if (!m_target || m_target->hasBits())
        return true;
    if (!m_target->setup(render::kBitmap32, m_width, m_height, nullptr, false, false))
        return false;
    m_target->setHasAlpha(m_hasAlpha);
    m_target->lockBits(true);
    uint8_t* pixels = m_target->getBits();
    if (pixels)
        emitPasses(filtered.get(), pixels, m_target->rowBytes());
    m_target->unlockBits();
    return pixels != nullptr;
}

} // namespace coreplayer
