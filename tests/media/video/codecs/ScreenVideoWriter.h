#pragma once
// Test-only screen-video packet writing from the packet layout: the
// header, block records of both versions, palette records and the zlib
// streams (whole, raw and primed with a dictionary) they carry.

#include <cstdint>
#include <vector>

namespace media::video::test {

using Bytes = std::vector<uint8_t>;

// Byte 0 (frame type, codec id) and the four size bytes; sizes as in the
// packet (block sizes multiples of 16 up to 256, image sizes up to 4095).
Bytes screenHeader(int frameType, int codecId, int blockWidth, int imageWidth, int blockHeight, int imageHeight);

// A zlib stream of 'bytes'.
Bytes zlibOf(const Bytes& bytes);
// A raw deflate stream of 'bytes' that continues 'dictionary'.
Bytes primedDeflateOf(const Bytes& bytes, const Bytes& dictionary);

// A block record: the 16-bit size, then 'body' (empty: an unchanged block).
void appendRecord(Bytes& packet, const Bytes& body);
// A version-2 block body: the format byte, the band bytes when format bit
// 2 is set, then 'data'.
Bytes version2Body(uint8_t format, const Bytes& data, uint8_t bandStart = 0, uint8_t bandRows = 0);

// A block of w x h pixels of one colour (0xRRGGBB), as B, G, R bytes.
Bytes solidPixels(int width, int height, uint32_t rgb);

}
