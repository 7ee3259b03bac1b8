// YUV4MPEG2 files from outside: the reader must refuse what it cannot read
// with a reason and hand out only frames that lie inside the bytes; the
// frames of small pictures then go through the encoder, whose pictures the
// decoder must read back.

#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"
#include "tools/streamprobe/EncodeCommand.h"
#include "tools/streamprobe/Y4mReader.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<streamprobe::Y4mVideo> video = streamprobe::parseY4m(bytes, error);
    if (!video) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const size_t offset : video->frameOffsets)
        if (offset > size || size - offset < video->frameBytes())
            std::abort();
    if (video->frameOffsets.empty() || video->width > 96 || video->height > 96)
        return 0;
    streamprobe::EncodeSettings settings;
    settings.keyInterval = 3;
    settings.bandwidth = data[size - 1] & 1 ? 3000 : 0;
    streamprobe::Y4mFrameEncoder encoder(*video, settings);
    if (!encoder.ready())
        std::abort();
    media::video::SorensonVideoDecoder* decoder = media::video::sorensonCreate(video->width, video->height);
    std::vector<uint8_t> packet;
    for (size_t i = 0; i < video->frameOffsets.size() && i < 6; ++i) {
        int32_t type = -1;
        if (encoder.encode(bytes, i, packet, type) != 0)
            std::abort();
        if (media::video::sorensonDecodeFrame(decoder, packet.data(), uint32_t(packet.size()), nullptr) != 0)
            std::abort();
    }
    media::video::sorensonDestroy(decoder);
    return 0;
}
