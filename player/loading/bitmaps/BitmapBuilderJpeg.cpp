// JPEG images of tags 21, 35 and 90 and the deflated alpha channel that
// follows the image in tags 35 and 90.

#include "player/loading/bitmaps/BitmapBuilder.h"

#include "player/core/player/PlayerFacts.h"
#include "player/loading/bitmaps/RowInflater.h"
#include "player/loading/images/jpeg/JpegDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace coreplayer {

namespace {

// Colours never exceed alpha in a premultiplied pixel.
void applyAlphaRow(uint8_t* pixels, const uint8_t* alpha, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = pixels + int64_t(x) * 4;
        uint8_t a = alpha[x];
        p[0] = std::min(p[0], a);
        p[1] = std::min(p[1], a);
        p[2] = std::min(p[2], a);
        p[3] = a;
    }
}

// A failure the decoder reports as fatal: invalid data, not data that ran out.
bool fatalFailure(const JpegDecoder& decoder, bool headerIncomplete)
{
    return decoder.messageCode() != 0 && !headerIncomplete;
}

} // namespace

void BitmapBuilder::jpegDecodeFailed(const JpegDecoder& decoder, bool headerIncomplete)
{
    failed = true;
    abortContent = fatalFailure(decoder, headerIncomplete);
    if (decoder.sizeRefused())
        leftOut = "a JPEG of " + std::to_string(decoder.imageWidth()) + " x " + std::to_string(decoder.imageHeight())
                  + " pixels";
}

void BitmapBuilder::decodeJpeg()
{
    JpegDecoder decoder;
    decoder.setContentVersion(contentVersionOf(*player));
    // An empty table stream (end of image, start of image) may come first.
    static constexpr uint8_t kEmptyTables[4] = {0xFF, 0xD9, 0xFF, 0xD8};
    const int32_t skipped = imageLength >= 8 && std::memcmp(imageData(), kEmptyTables, 4) == 0 ? 4 : 0;
    JpegReader reader = jpegReaderOf(imageData() + skipped, size_t(imageLength - skipped));
    bool incomplete = false;
    if (!decoder.readHeader(reader, incomplete)) {
        failed = true;
        abortContent = fatalFailure(decoder, incomplete);
        return;
    }
    // A header-only read describes the bitmap and stops.
    if (headerOnly) {
        bitmap->describe(render::kBitmap32, decoder.imageWidth(), decoder.imageHeight());
        bitmap->setHasAlpha(tagCode == 35 || (tagCode == 90 && parser.end() != tagEnd));
        return;
    }
    if (!decoder.decode(*bitmap, incomplete, uint16_t(deblocking), 1)) {
        jpegDecodeFailed(decoder, incomplete);
        return;
    }
    // An alpha channel follows the image in tags 35 and 90.
    parser.setPosition(parser.position() + skipped + int32_t(reader.position));
    parser.setEnd(tagEnd);
    if (tagCode == 35 || (tagCode == 90 && parser.position() < tagEnd))
        applyAlphaChannel();
}

void BitmapBuilder::applyAlphaChannel()
{
    bitmap->setHasAlpha(true);
    int32_t width = bitmap->width();
    int32_t height = bitmap->height();
    int32_t available = std::max(0, tagEnd - parser.position());
    RowInflater inflater(parser.data() + parser.position(), size_t(available));
    std::vector<uint8_t> alpha(size_t(std::max(width, 0)));
    bitmap->lockBits(true);
    uint8_t* bits = bitmap->getBits();
    for (int32_t y = 0; bits && y < height; ++y) {
        // An error ends the pass; the rows done so far keep their alpha.
        if (inflater.next(alpha.data(), alpha.size()) == RowInflater::Result::Failed)
            break;
        applyAlphaRow(bits + int64_t(y) * bitmap->rowBytes(), alpha.data(), width);
    }
    bitmap->unlockBits();
}

} // namespace coreplayer
