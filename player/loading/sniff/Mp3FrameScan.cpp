#include "player/loading/sniff/Mp3FrameScan.h"

#include "media/sound/Mp3FrameHeader.h"

#include <cctype>

namespace coreplayer {

namespace {

constexpr int32_t kHeaderBytes = 4;

}

int32_t findMp3Frame(const uint8_t* data, int32_t length)
{
    for (int32_t at = 0; length - at >= kHeaderBytes; ++at) {
        if (data[at] != 0xFF)
            continue;
        Mp3FrameInfo frame;
        if (!Mp3FrameHeader::parse(data + at, frame))
            continue;
        const int64_t remaining = length - at;
        const int64_t frameBytes = frame.frameBytes();
        if (remaining == frameBytes)
            return at;
        Mp3FrameInfo next;
        if (remaining >= frameBytes + kHeaderBytes && Mp3FrameHeader::parse(data + at + frameBytes, next))
            return at;
    }
    return -1;
}

bool isRiffSignature(const uint8_t* data, int32_t length)
{
    return length >= 4 && std::toupper(data[0]) == 'R' && std::toupper(data[1]) == 'I' && std::toupper(data[2]) == 'F'
        && std::toupper(data[3]) == 'F';
}

} // namespace coreplayer
