/*
 * Scans a buffer for the first MP3 frame whose header is confirmed by what follows it, and tests
 * for the RIFF mark. A candidate counts when its frame ends exactly with the data or another
 * header parses right behind it.
 */
#include "player/loading/sniff/Mp3FrameScan.h"

#include "media/sound/Mp3FrameHeader.h"

#include <cctype>

namespace coreplayer {

namespace {

constexpr int32_t kHeaderBytes = 4;

}

int32_t findMp3Frame(const uint8_t* data, int32_t length, int32_t from, int32_t* undecided)
{
    int32_t firstOpen = -1;
    int32_t at = from < 0 ? 0 : from;
    for (; length - at >= kHeaderBytes; ++at) {
        if (data[at] != 0xFF)
            continue;
        media::Mp3FrameInfo frame;
        if (!media::Mp3FrameHeader::parse(data + at, frame))
            continue;
        const int64_t remaining = length - at;
        const int64_t frameBytes = frame.frameBytes();
        if (remaining == frameBytes)
            return at;
        media::Mp3FrameInfo next;
        if (remaining >= frameBytes + kHeaderBytes) {
            if (media::Mp3FrameHeader::parse(data + at + frameBytes, next))
                return at;
        } else if (firstOpen < 0) {
            // The frame or the header after it is not all here yet.
            firstOpen = at;
        }
    }
    // Tells the caller where to resume with more data: the earliest unconfirmed frame, or else the
    // first offset with under 4 bytes left, 97 of 100 when scanning from 0.
    if (undecided)
        *undecided = firstOpen >= 0 ? firstOpen : at;
    return -1;
}

bool isRiffSignature(const uint8_t* data, int32_t length)
{
    return length >= 4 && std::toupper(data[0]) == 'R' && std::toupper(data[1]) == 'I' && std::toupper(data[2]) == 'F'
        && std::toupper(data[3]) == 'F';
}

} // namespace coreplayer
