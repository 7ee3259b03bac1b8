// Outside bytes as H.263-style pictures: the first four bytes give the size
// the decoder is created for (each side 1..1024), the rest is a run of
// pictures, each a 16-bit big-endian length and its bytes. Each picture is
// probed and decoded into a 32-bit target; a decoded picture's planes must
// lie inside the decoder's frames. The decoder is made again at a probed
// size when it fits the same bound.
//
// Corpus: seeds/ (pictures of libavcodec's encoder, from h263oracle).

#include "fuzz/support/FuzzCheck.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/sorenson/SorensonDecoderCore.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace media::video;

namespace {

constexpr int32_t kLargestSide = 1024;

int32_t side(uint16_t raw) { return int32_t(raw % kLargestSide) + 1; }

void checkPlanes(const SorensonVideoDecoder& d)
{
    const SorensonDecoderCore& core = *d.core;
    bool inside = false;
    for (const SorensonFrame& frame : core.frames)
        inside = inside || d.planes[kPlaneY] == frame.planes[0];
    fuzz::fuzzCheck(inside);
    fuzz::fuzzCheck(d.yStride == core.lumaStride && d.uvStride == core.chromaStride);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    sorensonAcquireDequantTable();
    SorensonVideoDecoder* decoder = sorensonCreate(side(uint16_t(data[0] << 8 | data[1])), side(uint16_t(data[2] << 8 | data[3])));
    fuzz::fuzzCheck(decoder != nullptr);
    std::vector<uint32_t> pixels;
    size_t at = 4;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size_t(data[at] << 8 | data[at + 1]), size - at - 2);
        const uint8_t* picture = data + at + 2;
        at += 2 + length;
        int32_t type = -1, width = 0, height = 0;
        sorensonProbeHeader(decoder, picture, uint32_t(length), &type, &width, &height);
        pixels.assign(size_t(decoder->width) * size_t(decoder->height), 0);
        PixelImage target { kPixelFormat32, decoder->width, decoder->height, int32_t(at & 1), decoder->width * 4,
                            reinterpret_cast<uint8_t*>(pixels.data()) };
        const int32_t result = sorensonDecodeFrame(decoder, picture, uint32_t(length), &target);
        if (result == kSorensonOk) {
            checkPlanes(*decoder);
        } else if (result == kSorensonSizeMismatch && width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide) {
            sorensonDestroy(decoder);
            decoder = sorensonCreate(width, height);
            fuzz::fuzzCheck(decoder != nullptr && decoder->core != nullptr);
        }
    }
    sorensonDestroy(decoder);
    sorensonReleaseDequantTable();
    return 0;
}
