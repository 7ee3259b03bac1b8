/*
 * Decides from the codec id and the opening bytes whether decoding may start at a frame, reading a
 * Sorenson header with the decoder's own header reader and keeping no state between calls.
 */
#include "player/video/decoder/VideoKeyFrame.h"

#include "media/video/codecs/sorenson/SorensonBitBuffer.h"
#include "media/video/codecs/sorenson/SorensonDecoderCore.h"

#include <limits>

namespace coreplayer {

namespace {

bool isSorensonIntraPicture(const uint8_t* bytes, size_t length)
{
    // The upper bound keeps the length in bits within 32 bits: 536870911 bytes is the longest
    // accepted.
    if (length < 5 || length > std::numeric_limits<uint32_t>::max() / 8)
        return false;
    media::video::SorensonBitBuffer bits;
    media::video::attachForReading(bits, bytes, uint32_t(length));
    media::video::SorensonPictureHeader header;
    const int32_t result = media::video::readPictureHeader(bits, header);
    media::video::takeStatus(bits);
    return result == 0 && header.pictureType == media::video::kPictureIntra;
}

} // namespace

bool isVideoKeyFrame(int32_t codecId, const uint8_t* bytes, size_t length)
{
    switch (codecId) {
    case kCodecIdVp6:
        // Length is tested first, so an empty frame's first byte is not touched. 0x7F counts as a
        // key frame, 0x80 does not.
        return length > 0 && (bytes[0] & 0x80) == 0;
    case kCodecIdSorenson:
        return isSorensonIntraPicture(bytes, length);
    default:
        return true;
    }
}

} // namespace coreplayer
