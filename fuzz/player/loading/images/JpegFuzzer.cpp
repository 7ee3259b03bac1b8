// JPEG data through the header reader and the decoder: the first byte picks
// the caller's deblocking strength and whether the data comes as a tables
// stream followed by an image stream (split at the second byte's position).

#include "fuzz/support/TouchBits.h"
#include "player/loading/images/jpeg/JpegDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint8_t mode = data[0];
    size_t split = size_t(data[1]) * 4;
    data += 2;
    size -= 2;
    uint16_t deblocking = (mode & 3) == 0 ? 0 : uint16_t((mode & 3) << 7);
    bool incomplete = false;
    JpegDecoder decoder;
    JpegReader whole = jpegReaderOf(data, size);
    JpegReader tables = jpegReaderOf(data, split < size ? split : size);
    JpegReader image = jpegReaderOf(data + (split < size ? split : size), split < size ? size - split : 0);
    bool separate = mode & 4;
    if (!decoder.readHeader(separate ? tables : whole, incomplete))
        return 0;
    if (separate) {
        decoder.setSource(image);
        // An image header read again after the tables.
        if (!decoder.readHeader(image, incomplete))
            return 0;
    }
    // Sizes up to the library's limit are valid; the fuzzer keeps each input
    // small in memory.
    if (int64_t(decoder.imageWidth()) * decoder.imageHeight() > (4 << 20))
        return 0;
    render::SBitmapCore store;
    if (decoder.decode(store, incomplete, deblocking, 1 + (mode >> 6))) {
        if (!store.hasBits())
            std::abort();
        fuzz::touchBits(store);
    }
    return 0;
}
