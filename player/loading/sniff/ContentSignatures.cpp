/*
 * Classifies a load by comparing its leading bytes with fixed signatures. sniffContentKind runs
 * the single tests in order and returns at the first match, with a version gate between JPEG and
 * the other images. The tests keep no state and check the length before they touch a byte, so they
 * can be called alone and with short or empty input.
 */
#include "player/loading/sniff/ContentSignatures.h"

#include "player/loading/support/LoadingVersionRules.h"

#include <cctype>
#include <cstring>

namespace coreplayer {

namespace {

// The parameter is unsigned because std::toupper is undefined for negative values other than EOF,
// which a plain char of 0x80 or above could give.
int upper(uint8_t c) { return std::toupper(c); }

}

bool isMovieSignature(const uint8_t* data, int32_t length)
{
    if (length < 3)
        return false;
    const int first = upper(data[0]);
    return (first == 'X' || first == 'C' || first == 'Z') && upper(data[1]) == 'V' && upper(data[2]) == 'Q';
}

bool isTextSignature(const uint8_t* data, int32_t length) { return length >= 3 && data[0] == '<' && data[1] == '?'; }

bool isJpegSignature(const uint8_t* data, int32_t length) { return length >= 2 && data[0] == 0xFF && data[1] == 0xD8; }

bool isPngSignature(const uint8_t* data, int32_t length)
{
    static constexpr uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return length >= 8 && std::memcmp(data, kPng, 8) == 0;
}

bool isGifSignature(const uint8_t* data, int32_t length)
{
    return length >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool isJpegXrSignature(const uint8_t* data, int32_t length)
{
    return length >= 4 && data[0] == 0x49 && data[1] == 0x49 && data[2] == 0xBC && data[3] == 0x01;
}

bool isQtfSignature(const uint8_t* data, int32_t length) { return length >= 3 && std::memcmp(data, "QTF", 3) == 0; }

ContentKind sniffContentKind(const uint8_t* data, int32_t length, int32_t version)
{
    if (isMovieSignature(data, length) || isTextSignature(data, length))
        return ContentKind::Movie;
    if (isJpegSignature(data, length))
        return ContentKind::Jpeg;
    // Below this gate an older movie gets Unknown even for bytes that match an image signature.
    if (!versions::sniffsImageKinds(version))
        return ContentKind::Unknown;
    if (isPngSignature(data, length))
        return ContentKind::Png;
    if (isGifSignature(data, length))
        return ContentKind::Gif;
    if (isJpegXrSignature(data, length))
        return ContentKind::JpegXr;
    if (isQtfSignature(data, length))
        return ContentKind::Qtf;
    return ContentKind::Unknown;
}

} // namespace coreplayer
