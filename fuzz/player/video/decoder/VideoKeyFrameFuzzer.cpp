// Random bytes of random length through the key-frame test of every codec
// id that has its own rule and one that has none.

#include "player/video/decoder/VideoKeyFrame.h"

#include <vector>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the codec id; an exact-size copy of the rest, so
    // reading past the length is caught.
    const int32_t codecIds[] = { kCodecIdSorenson, kCodecIdVp6, 7 };
    const int32_t codecId = codecIds[data[0] % 3];
    std::vector<uint8_t> frame(data + 1, data + size);
    const bool key = isVideoKeyFrame(codecId, frame.data(), frame.size());
    if (codecId == 7 && !key)
        __builtin_trap();
    if (codecId == kCodecIdVp6 && key != (!frame.empty() && frame[0] < 0x80))
        __builtin_trap();
    return 0;
}
