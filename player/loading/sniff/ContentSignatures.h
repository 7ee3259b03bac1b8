#pragma once
// What a load carries, from its first bytes: the signature tests and the
// content kind they give. Each test answers false when fewer bytes than
// it needs are given.

#include <cstdint>

namespace coreplayer {

// "XVQ", "CVQ" or "ZVQ", any case.
bool isMovieSignature(const uint8_t* data, int32_t length);
// "<?", any case (text and variables).
bool isTextSignature(const uint8_t* data, int32_t length);
bool isJpegSignature(const uint8_t* data, int32_t length);
bool isPngSignature(const uint8_t* data, int32_t length);
// "GIF87a" or "GIF89a", case-sensitive.
bool isGifSignature(const uint8_t* data, int32_t length);
bool isJpegXrSignature(const uint8_t* data, int32_t length);
bool isQtfSignature(const uint8_t* data, int32_t length);

// Content kinds of a load.
enum class ContentKind : int32_t {
    Unknown = 0,
    Movie = 1,
    Jpeg = 2,
    Mp3Sound = 4,
    Mp3Stream = 8,
    Png = 16,
    Gif = 32,
    JpegXr = 64,
    Qtf = 256,
};

// The kind that held bytes show to a movie of 'version': movies and text
// first, JPEG at every version, the other images from version 8. Unknown
// while nothing is recognised; MP3 is decided by the caller's frame scan.
ContentKind sniffContentKind(const uint8_t* data, int32_t length, int32_t version);

} // namespace coreplayer
