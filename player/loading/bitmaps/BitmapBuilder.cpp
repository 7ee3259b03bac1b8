/*
 * Turns a bitmap character's tag data into decoded bits, or into just a size and alpha description
 * when only the header is wanted. begin parses the tag and picks an image kind, decode hands the
 * image bytes to the matching codec, and finish reports problems to the player and attaches the
 * cache item. The steps share the parser and the failed, abortContent and truncated flags, so they
 * must run in that order; buildBits does so. ensureBits is the entry that also copes with a decode
 * already pending.
 */
#include "player/loading/bitmaps/BitmapBuilder.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/player/FrameSession.h"
#include "player/loading/bitmaps/CharacterBits.h"
#include "player/loading/bitmaps/SharedJpegTables.h"
#include "player/loading/images/gif/GifReader.h"
#include "player/loading/images/jxr/JpegXrImageDecoder.h"
#include "player/loading/images/png/PngReader.h"
#include "player/loading/sniff/ContentSignatures.h"
#include "render/bitmaps/codecs/QtfImageDecoder.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace coreplayer {

// Jpeg is the fallback and not a match: empty or unrecognised data ends up there, leaving the JPEG
// path to accept or reject it.
ImageKind sniffImageKind(const uint8_t* data, int32_t length)
{
    if (isPngSignature(data, length))
        return ImageKind::Png;
    if (isGifSignature(data, length))
        return ImageKind::Gif;
    if (isJpegXrSignature(data, length))
        return ImageKind::JpegXr;
    if (isQtfSignature(data, length))
        return ImageKind::Qtf;
    return ImageKind::Jpeg;
}

BitmapBuilder::BitmapBuilder(render::SBitmapCore* bitmap, CorePlayer* player, SharedJpegTables* movie)
    : bitmap(bitmap)
    , player(player)
    , movie(movie)
{
}

void BitmapBuilder::begin(bool headerOnlyMode)
{
    render::SBitmapCore& b = *bitmap;
    // Waits for anyone holding the bitmap's lock.
    b.waitForLock();
    headerOnly = headerOnlyMode;
    // The bitmap's cache item, made or touched.
    if (!b.cacheItem())
        b.setCacheItem(new render::BitmapCharacterItem(&player->bitmapCache(), &b, std::make_unique<CharacterBits>(*player)));
    else if (!headerOnly)
        b.cacheItem()->touch();
    // Bits already decoded are kept.
    if (b.hasBits())
        return;
    // The character's data never reaches past its own bytes.
    b.freeBits(false);
    parser.attach(b.characterData(), 0, b.characterLength());
    tagCode = parser.getTag(kTagLimit);
    // Setting failed makes decode return at once, while abortContent is acted on later, in finish.
    if (tagCode == -2) {
        failed = abortContent = true;
        return;
    }
    // A tag may claim more than the character holds. With an end of 100 and 60 bytes of data, the
    // end becomes 60, truncated is set and decoding goes on with what is there.
    if (parser.end() > b.characterLength()) {
        parser.setEnd(b.characterLength());
        truncated = true;
    }
    // The character id.
    parser.getWord();
    truncated = truncated || parser.underrun();
    // What the tag holds decides how it decodes.
    switch (tagCode) {
    // This kind is decoded right here in begin and sets no imageKind, so decode has no codec to
    // pick for it.
    case 6: decodeSharedTablesJpeg(); break;
    case 20:
    case 36: imageKind = ImageKind::Lossless; break;
    case 21:
    case 35:
    case 90: sniffImage(); break;
    default: break;
    }
}

void BitmapBuilder::sniffImage()
{
    // Kept before the parser's end is narrowed below, since the offset check needs the end of the
    // whole tag.
    tagEnd = parser.end();
    if (tagCode == 35 || tagCode == 90) {
        uint32_t alphaDataOffset = parser.getDWord();
        truncated = truncated || parser.underrun();
        // An offset past the bytes left would move the image's end beyond
        // the tag: refused like an invalid header.
        if ((alphaDataOffset & 0x80000000u) || int64_t(alphaDataOffset) > int64_t(tagEnd) - parser.position()) {
            // The offset counts from just after its own field. With the position at 10 and the tag
            // ending at 100, 90 is accepted and 91 refused. Values with the top bit set are
            // refused as well, so the cast to int32_t below cannot turn negative.
            failed = abortContent = true;
            return;
        }
        parser.setEnd(parser.position() + int32_t(alphaDataOffset));
    }
    deblocking = tagCode == 90 ? int16_t(parser.getWord()) : 0;
    // A position already past the end gives a length of 0, not a negative one that would become
    // huge when cast to unsigned for the readers.
    imageLength = std::max(0, parser.end() - parser.position());
    imageKind = sniffImageKind(imageData(), imageLength);
}

void BitmapBuilder::decodeSharedTablesJpeg()
{
    // These tags rely on JPEG tables shared across the movie. Having no movie tables object aborts
    // the content; having one that holds no tables yet just leaves the bitmap without bits.
    if (!movie) {
        abortContent = true;
        return;
    }
    if (!movie->hasTables())
        return;
    bitmap->setSharedJpegTables(true);
    JpegDecoder& decoder = movie->decoder();
    int32_t length = std::max(0, parser.end() - parser.position());
    JpegReader reader = jpegReaderOf(imageData(), size_t(length));
    decoder.setSource(reader);
    decoder.setContentVersion(player->contentVersion());
    bool incomplete = false;
    if (!decoder.decode(*bitmap, incomplete, 0, 1))
        jpegDecodeFailed(decoder, incomplete);
    // The parser moves on by what the reader consumed, after a failed decode as well as a good
    // one.
    parser.setPosition(parser.position() + int32_t(reader.position));
}

void BitmapBuilder::decode()
{
    if (failed)
        return;
    switch (imageKind) {
    case ImageKind::Gif: decodeGif(); break;
    case ImageKind::Png: decodePng(); break;
    case ImageKind::Jpeg: decodeJpeg(); break;
    case ImageKind::JpegXr: decodeJpegXr(); break;
    case ImageKind::Qtf: decodeQtf(); break;
    case ImageKind::Lossless: decodeLossless(); break;
    case ImageKind::None: break;
    }
}

// Success leaves the parser just past the image, which relies on the position not having moved
// since imageLength was measured. Failure sets the flag that keeps finish from attaching the cache
// item.
void BitmapBuilder::imageDecoded(bool ok)
{
    if (ok)
        parser.setPosition(parser.position() + imageLength);
    else
        failed = true;
}

void BitmapBuilder::decodeGif()
{
    GifReader reader(imageData(), uint32_t(imageLength), bitmap, *player);
    if (!reader.readHeader())
        return;
    if (headerOnly) {
        bitmap->describe(render::kBitmap8, reader.screenWidth(), reader.screenHeight());
        // A GIF's screen header does not tell whether a frame uses a transparent colour, so alpha
        // is only assumed until the image is read.
        bitmap->setProvisionalAlpha(true);
        return;
    }
    imageDecoded(reader.readImage());
}

void BitmapBuilder::decodePng()
{
    PngReader reader(imageData(), uint32_t(imageLength), bitmap, *player);
    if (!reader.readHeader())
        return;
    if (headerOnly) {
        bitmap->describe(render::kBitmap32, reader.width(), reader.height());
        bitmap->setHasAlpha(reader.hasAlpha());
        return;
    }
    imageDecoded(reader.decode());
}

// Shared by the JPEG XR and QTF decoders, which offer the same calls. readHeader also reports
// whether the alpha it found is final, and that picks the setter in header-only mode.
template <class Decoder>
void BitmapBuilder::decodeWithProvisionalAlpha(Decoder& decoder)
{
    bool provisional = false;
    if (!decoder.readHeader(&provisional))
        return;
    if (headerOnly) {
        bitmap->describe(render::kBitmap32, decoder.width(), decoder.height());
        provisional ? bitmap->setProvisionalAlpha(decoder.hasAlpha()) : bitmap->setHasAlpha(decoder.hasAlpha());
        return;
    }
    imageDecoded(decoder.decode());
}

void BitmapBuilder::decodeJpegXr()
{
    JpegXrImageDecoder decoder(imageData(), uint32_t(imageLength), bitmap, player);
    decodeWithProvisionalAlpha(decoder);
}

void BitmapBuilder::decodeQtf()
{
    render::QtfImageDecoder decoder(imageData(), uint32_t(imageLength), bitmap, player->contentVersion());
    decodeWithProvisionalAlpha(decoder);
}

void BitmapBuilder::finish()
{
    // Runs on failed builds too, and before the hasBits test below.
    bitmap->runDeferredWork();
    if (abortContent)
        player->setContentAborted();
    if (!leftOut.empty()) {
        noteContentCut(*player, ContentCut::ImageSize, std::move(leftOut));
        // A moved-from object has no promised content, so it is cleared explicitly to keep a
        // second finish from reporting the same cut again.
        leftOut.clear();
    }
    // All three conditions matter: a header-only pass may leave no bits, and a failed decode may
    // leave partial ones that must not be attached.
    if (!failed && bitmap->hasBits() && bitmap->cacheItem())
        bitmap->cacheItem()->attach();
}

// finish is called even when begin or decode failed, because that is where an abort reaches the
// player.
void buildBits(render::SBitmapCore& bitmap, CorePlayer& player, SharedJpegTables* movie, bool headerOnly)
{
    BitmapBuilder builder(&bitmap, &player, movie);
    builder.begin(headerOnly);
    builder.decode();
    builder.finish();
}

void ensureBits(render::SBitmapCore& bitmap, CorePlayer& player, SharedJpegTables* movie, bool headerOnly)
{
    // Building or waiting may change the lock and pin counts, so they are saved first and put back
    // afterwards; the caller sees the counts it came with. If a decode is already pending, it is
    // waited for and headerOnly and movie go unused.
    int32_t lockCount = bitmap.lockCount();
    int32_t pinCount = bitmap.pinCount();
    if (bitmap.isDecodePending())
        bitmap.waitForDecode();
    else
        buildBits(bitmap, player, movie, headerOnly);
    bitmap.restoreCounts(lockCount, pinCount);
}

} // namespace coreplayer
