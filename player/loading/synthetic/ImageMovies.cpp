/*
 * Wraps image bytes in a one-frame movie through a MovieWriter. writeImageMovie writes the common
 * start, lets one of two helpers define and place the image, then adds the ShowFrame and patches
 * the file length, which has to follow the last tag. Both helpers give the bitmap the id 1 and
 * write its bytes through writeImageData, so the JPEG prefix is added in one place.
 */
#include "player/loading/synthetic/ImageMovies.h"

#include "player/loading/support/LoadingVersionRules.h"
#include "player/loading/synthetic/MovieTags.h"
#include "player/loading/synthetic/MovieWriter.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

namespace {

using namespace movie_tags;

constexpr uint32_t kAttributesTv3 = 8;
// A JPEG's data starts with an empty table stream: end of image, start of image.
constexpr uint8_t kJpegPrefix[4] = {0xFF, 0xD9, 0xFF, 0xD8};

void writeImageData(MovieWriter& writer, const uint8_t* image, int32_t length, bool jpeg)
{
    if (jpeg)
        writer.writeBytes(kJpegPrefix, 4);
    writer.writeBytes(image, length);
}

void writeWithLoader(MovieWriter& writer, const uint8_t* image, int32_t length, const ImageMovieShape& shape, const MovieRect& bounds)
{
    const bool jpeg = shape.type == ImageMovieType::Jpeg;
    writer.beginTag(kFileAttributes, true);
    writer.writeU32(0);
    writer.writeU32(kAttributesTv3);
    writer.endTag();

    writer.beginTag(kDefineBitsJpeg4, true);
    writer.writeU32(0);
    writer.writeU16(1);
    // Counts the deblocking field, the JPEG prefix if there is one, and the image: a 1,000-byte
    // JPEG gives 1006, a PNG of that size 1002.
    writer.writeU32(uint32_t(length) + 2 + (jpeg ? 4 : 0));
    // 8.8 fixed point: a strength of 0.5 is stored as 128.
    writer.writeU16(uint32_t(std::lround(shape.deblocking * 256)));
    writeImageData(writer, image, length, jpeg);
    writer.endTag();

    writer.beginTag(kBitmapShape, false);
    writer.writeU16(1);
    writer.writeU16(1);
    writer.writeRect(bounds);
    writer.endTag();
}

void writeWithoutLoader(MovieWriter& writer, const uint8_t* image, int32_t length, const ImageMovieShape& shape, const MovieRect& bounds, int32_t version)
{
    const int32_t w = bounds.xmax;
    const int32_t h = bounds.ymax;
    writer.beginTag(kDefineBitsJpeg2, true);
    writer.writeU32(0);
    writer.writeU16(1);
    writeImageData(writer, image, length, shape.type == ImageMovieType::Jpeg);
    writer.endTag();

    writer.beginTag(kDefineShape, true);
    writer.writeU32(0);
    writer.writeU16(2);
    writer.writeRect(bounds);
    writer.writeU8(2);
    for (uint32_t bitmapId : {0xFFFFu, 1u}) {
        // imageMovieVersion leaves versions from 8 on unchanged, so testing the loading version
        // here agrees with the version in the file header.
        writer.writeU8(versions::imageMoviesFillUnsmoothed(version) ? 0x43 : 0x41);
        writer.writeU16(bitmapId);
        writer.writeBitmapFillMatrix();
    }
    writer.writeU8(0);
    writer.writeU8(0x20);
    writer.writeBits(0, 1);
    writer.writeBits(0b00101, 5);
    // One extra bit holds the sign: a largest side of 2,000 needs 11 bits, so the fields are 12
    // wide.
    const int32_t moveBits = MovieWriter::bitLength(std::max(w, h)) + 1;
    writer.writeBits(moveBits, 5);
    writer.writeBits(w, moveBits);
    writer.writeBits(h, moveBits);
    // Selects the second fill of the list above, the one that names bitmap 1.
    writer.writeBits(2, 2);
    // The outline starts at (w, h), and these four edges bring it back there, so the shape is
    // closed.
    writer.writeStraightEdge(-w, false);
    writer.writeStraightEdge(-h, true);
    writer.writeStraightEdge(w, false);
    writer.writeStraightEdge(h, true);
    writer.writeBits(0, 6);
    // Byte writes ignore pending bits and endTag does not flush them, so without this the last
    // bits of the shape would be missing from the tag.
    writer.flushBits();
    writer.endTag();

    writer.beginTag(kPlaceObject2, false);
    writer.writeU8(0x02);
    writer.writeU16(1);
    writer.writeU16(2);
    // A translation the flags do not announce; readers skip it with the tag.
    writer.writeBits(0, 1);
    writer.writeBits(0, 1);
    writer.writeBits(16, 5);
    // Minus half the size: a width of 2,000 gives -1,000.
    writer.writeBits(-w / 2, 16);
    writer.writeBits(-h / 2, 16);
    writer.flushBits();
    writer.endTag();
}

}

int32_t imageMovieVersion(int32_t version, bool withLoader)
{
    if (withLoader)
        return std::max(version, 9);
    return version >= 7 ? version : 6;
}

std::vector<uint8_t> writeImageMovie(const uint8_t* image, int32_t length, const ImageMovieShape& shape)
{
    const int32_t version = imageMovieVersion(shape.version, shape.withLoader);
    const MovieRect bounds{0, shape.widthTwips, 0, shape.heightTwips};
    MovieWriter writer;
    writer.writeFileHeader(version);
    writer.writeRect(bounds);
    writer.writeU16(kTwelveFramesPerSecond);
    writer.writeU16(1);
    if (shape.withLoader)
        writeWithLoader(writer, image, length, shape, bounds);
    else
        writeWithoutLoader(writer, image, length, shape, bounds, shape.version);
    writer.beginTag(kShowFrame, false);
    writer.endTag();
    writer.patchFileLength();
    return writer.take();
}

} // namespace coreplayer
