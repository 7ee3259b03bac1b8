#pragma once
// Builds the bits of a bitmap character from its tag, in three steps: begin
// (tag header, image kind; main thread), decode (the format's decoder; main
// thread or a background decode job) and finish (what the decode deferred,
// the content-aborted mark, the cache item; main thread).
//
// Tags: 6 (JPEG using the movie's shared tables), 20 and 36 (lossless, 36
// with alpha), 21 (an image file), 35 and 90 (an image file and a deflated
// alpha channel; 90 with a deblocking strength). Image files are sniffed as
// PNG, GIF, JPEG XR, QTF or JPEG.

#include "player/loading/parser/StreamParser.h"

#include <cstdint>
#include <string>

namespace render { class SBitmapCore; }

namespace coreplayer {

class CorePlayer;
class JpegDecoder;
class SharedJpegTables;

enum class ImageKind : int32_t { None = 0, Gif = 1, Png = 2, Jpeg = 3, JpegXr = 4, Qtf = 5, Lossless = 6 };

// The kind of the image file at 'data' (JPEG when nothing else matches).
ImageKind sniffImageKind(const uint8_t* data, int32_t length);

struct BitmapBuilder {
    static constexpr int32_t kTagLimit = 0x1fffffff;

    render::SBitmapCore* bitmap = nullptr;
    CorePlayer* player = nullptr;
    // The defining movie's shared tables; may be null.
    SharedJpegTables* movie = nullptr;
    StreamParser parser;
    bool truncated = false;
    int32_t imageLength = 0;
    int32_t tagEnd = 0;
    int32_t tagCode = 0;
    bool headerOnly = false;
    int16_t deblocking = 0;
    bool failed = false;
    bool abortContent = false;
    // What the decode left out of the content (an image past the bitmap
    // limits), told to the player's record of cuts by finish(); empty: none.
    std::string leftOut;
    ImageKind imageKind = ImageKind::None;

    BitmapBuilder(render::SBitmapCore* bitmap, CorePlayer* player, SharedJpegTables* movie);

    void begin(bool headerOnly);
    void decode();
    void finish();

private:
    void sniffImage();
    void decodeSharedTablesJpeg();
    void decodeLossless();
    void decodeJpeg();
    // A JPEG decode that failed: aborts the content on invalid data and
    // keeps what a refusal on the bitmap limits left out.
    void jpegDecodeFailed(const JpegDecoder& decoder, bool headerIncomplete);
    void decodeGif();
    void decodePng();
    void decodeJpegXr();
    void decodeQtf();
    // Header, then the size alone or the decode, for decoders whose alpha
    // may be provisional (JPEG XR, QTF).
    template <class Decoder>
    void decodeWithProvisionalAlpha(Decoder& decoder);
    // The rows of the alpha channel from the parser position to tagEnd.
    void applyAlphaChannel();
    const uint8_t* imageData() const { return parser.data() + parser.position(); }
    void imageDecoded(bool ok);
};

// Builds the bits now (the synchronous road of every lock).
void buildBits(render::SBitmapCore& bitmap, CorePlayer& player, SharedJpegTables* movie, bool headerOnly);
// buildBits unless a background decode is pending, which it waits for; the
// lock and pin counts survive the rebuild.
void ensureBits(render::SBitmapCore& bitmap, CorePlayer& player, SharedJpegTables* movie, bool headerOnly);

} // namespace coreplayer
