/*
 * Answers the key-frame question for a decoder by passing its codec id to the codec-based test.
 */
#include "player/video/decoder/VideoDecoderBase.h"
#include "player/video/decoder/VideoKeyFrame.h"

namespace coreplayer {

bool isVideoKeyFrame(const VideoDecoderBase& decoder, const uint8_t* bytes, size_t length)
{
    return isVideoKeyFrame(decoder.codecId(), bytes, length);
}

} // namespace coreplayer
