// JPEG XR container bytes through the reader and every accessor of every
// IFD; a file that opens is written again through the writer and must read
// back with the same image fields, and is decoded by the codec glue.

#include "fuzz/player/loading/images/ImageFuzzPlayer.h"
#include "render/bitmaps/codecs/JxrCodec.h"
#include "render/bitmaps/codecs/JxrContainer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace coreplayer;
using namespace render;

// Input that opens as a container passes through three stages, and a failed expectation aborts.
// The accessors run over the IFD indexes, the fields of IFD 0 are copied into a newly written
// container that must read back equal, and the original bytes are decoded. Input with no IFD or an
// unknown pixel format ends early without an abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JxrContainer reader;
    if (reader.open(data, size) != 0)
        return 0;
    int count = reader.ifdCount();
    if (count < 0 || count > JxrContainer::kMaxIfds)
        std::abort();
    // With a count of 2 the indexes are 0, 1 and 2, and index 2 must end in kBadIfdIndex. A new
    // container per index keeps one index's error out of the next test.
    for (int i = 0; i <= count; ++i) {
        JxrContainer c;
        c.open(data, size);
        c.pixelFormat(i);
        c.imageWidth(i);
        c.imageHeight(i);
        c.imageOffset(i);
        c.imageByteCount(i);
        c.alphaOffset(i);
        c.alphaByteCount(i);
        c.imageBandPresence(i);
        c.alphaBandPresence(i);
        if (i == count && c.error() != JxrContainer::kBadIfdIndex)
            std::abort();
    }
    if (count == 0)
        return 0;
    int format = reader.pixelFormat(0);
    uint32_t width = reader.imageWidth(0), height = reader.imageHeight(0);
    bool alpha = reader.alphaOffset(0) != 0;
    if (reader.error() || format == JxrContainer::kUnknownPixelFormat)
        return 0;
    JxrContainer writer;
    writer.beginWrite();
    writer.beginIFD();
    writer.setPixelFormat(format);
    writer.setSize(width, height);
    writer.setAlpha(alpha);
    writer.writeIFD();
    const uint8_t body[3] = { 1, 2, 3 };
    writer.write(body, 3);
    if (writer.finishWrite() != 0)
        std::abort();
    JxrContainer again;
    // The body written is 3 bytes, yet its count must read back as 4.
    if (again.open(writer.writtenData(), writer.writtenSize()) != 0 || again.pixelFormat(0) != format
        || again.imageWidth(0) != width || again.imageHeight(0) != height || again.imageByteCount(0) != 4)
        std::abort();
    // Tested after the round trip, so an oversized image is still rewritten and only its decode is
    // skipped.
    if (int64_t(width) * height > fuzz::kFuzzPixelBudget)
        return 0;
    JxrImage image;
    if (decodeJxrImage(data, size, image) == 0 && image.argb.size() != size_t(image.width) * image.height)
        std::abort();
    return 0;
}
