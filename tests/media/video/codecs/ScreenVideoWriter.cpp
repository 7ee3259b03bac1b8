/*
 * Builds packets by plain concatenation: the header first, then one size-prefixed record per
 * block, whose body can hold a deflate stream, wrapped behind a format byte for version 2. No
 * state is kept between calls, and arguments go in without range checks, so a test can also write
 * odd packets. A zlib failure throws rather than returning a partial stream.
 */
#include "tests/media/video/codecs/ScreenVideoWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace media::video::test {

Bytes screenHeader(int frameType, int codecId, int blockWidth, int imageWidth, int blockHeight, int imageHeight)
{
    // Each size is split over two bytes: a 32-pixel block and a 320-pixel image give 0x11 (32 / 16
    // - 1 = 1, then 320 >> 8 = 1) and 0x40.
    return {
        uint8_t(frameType << 4 | codecId),
        uint8_t((blockWidth / 16 - 1) << 4 | (imageWidth >> 8 & 0x0F)),
        uint8_t(imageWidth),
        uint8_t((blockHeight / 16 - 1) << 4 | (imageHeight >> 8 & 0x0F)),
        uint8_t(imageHeight),
    };
}

Bytes zlibOf(const Bytes& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

Bytes primedDeflateOf(const Bytes& bytes, const Bytes& dictionary)
{
    z_stream z {};
    // Negative window bits leave out the zlib header and checksum.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The dictionary must be set before the first deflate call; a raw stream does not record that
    // one was used.
    if (!dictionary.empty() && deflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size())) != Z_OK)
        throw std::runtime_error("deflateSetDictionary failed");
    Bytes out(deflateBound(&z, uLong(bytes.size())) + 16);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

void appendRecord(Bytes& packet, const Bytes& body)
{
    // High byte first: 300 bytes give 0x01, 0x2C. The body must stay below 65536 bytes to fit.
    packet.push_back(uint8_t(body.size() >> 8));
    packet.push_back(uint8_t(body.size()));
    packet.insert(packet.end(), body.begin(), body.end());
}

Bytes version2Body(uint8_t format, const Bytes& data, uint8_t bandStart, uint8_t bandRows)
{
    Bytes body { format };
    if (format & 0x04) {
        body.push_back(bandStart);
        body.push_back(bandRows);
    }
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

Bytes solidPixels(int width, int height, uint32_t rgb)
{
    Bytes out;
    for (int i = 0; i < width * height; ++i) {
        out.push_back(uint8_t(rgb));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb >> 16));
    }
    return out;
}

}
