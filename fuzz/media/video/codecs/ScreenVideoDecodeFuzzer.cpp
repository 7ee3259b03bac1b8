// Outside bytes as screen-video packets of both versions: the first byte's
// bit 0 picks version 2, the rest is a run of packets, each a 16-bit
// big-endian length and its bytes. Each packet configures the grid from its
// own header and is decoded into it; a decoded picture is painted when it
// is small enough. The result must be -1 or a count of bytes within the
// packet, and every block's pixels must hold at least its picture.
//
// Corpus: screenseeds/ (packets of libavcodec's encoders of both versions,
// from screenoracle: key images, primed streams, bands and palette codes).

#include "fuzz/support/FuzzCheck.h"
#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace media::video;

namespace {

constexpr int64_t kLargestPaintedPicture = 1 << 20;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t codec = (data[0] & 1) ? kScreenVideo2Codec : kScreenVideoCodec;
    ScreenVideoDecoder decoder;
    std::vector<uint32_t> pixels;
    size_t at = 1;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size_t(data[at] << 8 | data[at + 1]), size - at - 2);
        const uint8_t* packet = data + at + 2;
        at += 2 + length;
        ScreenVideoHeader header;
        if (!ScreenVideoDecoder::readHeader(packet, length, header) ||
            decoder.configure(header.imageWidth, header.imageHeight, header.blockWidth, header.blockHeight) != 1)
            continue;
        const int result = decoder.decodePacket(packet, length, codec);
        fuzz::fuzzCheck(result >= -1 && result <= int(length) - int(ScreenVideoDecoder::kHeaderSize));
        for (int32_t r = 0; r < decoder.rows(); ++r) {
            for (int32_t c = 0; c < decoder.columns(); ++c) {
                const ScreenVideoBlock& block = *decoder.blockAt(r, c);
                fuzz::fuzzCheck(!block.pixels.data || block.pixels.capacity >= uint32_t(block.width * block.height * 3));
                fuzz::fuzzCheck(block.pixels.length <= block.pixels.capacity);
            }
        }
        if (result >= 0 && int64_t(header.imageWidth) * header.imageHeight <= kLargestPaintedPicture) {
            pixels.assign(size_t(header.imageWidth) * size_t(header.imageHeight), 0);
            decoder.paint(reinterpret_cast<uint8_t*>(pixels.data()), ptrdiff_t(header.imageWidth) * 4, at & 1);
            for (const uint32_t p : pixels)
                fuzz::fuzzCheck(p >> 24 == 0xFF);
        }
    }
    return 0;
}
