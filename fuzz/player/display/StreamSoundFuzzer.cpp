// A timeline's stream-sound blocks pumped as the mixer pumps them: the
// input is the stream's format byte, its samples a block (two bytes) and
// then the timeline's tags. Each pull reads one frame of tags with more of
// the bytes loaded than before; the block it hands over is decoded whole.
// No block may read past the bytes, and nothing may crash or hang.

#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/SoundDecoder.h"
#include "player/display/timelinesound/TimelineStreamChannel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 20))
        return 0;
    TimelineStreamChannel::Start start;
    start.head.streamFormat = data[0];
    start.head.playbackFormat = data[0];
    start.head.samplesPerBlock = uint16_t(data[1] | data[2] << 8);
    // An exact-size buffer, as a movie's is.
    const std::vector<uint8_t> tags(data + 3, data + size);
    start.bytes = tags.data();
    start.end = int32_t(tags.size());
    start.restarted = true;
    start.waitFrames = 2;
    auto* channel = new TimelineStreamChannel(nullptr, 0, start);
    const uint32_t code = uint32_t(media::SoundFormat::codec(data[0])) << media::SoundFormat::kCodecShift;
    if (media::isSupportedFormatByte(data[0]))
        channel->decoder = media::SoundDecoder::create(code);
    if (channel->decoder)
        channel->decoder->start(channel->def, 1, 0);
    std::vector<int16_t> out(2 * 65536);
    const int32_t step = std::max<int32_t>(1, start.end / 8);
    for (int32_t pull = 0, loaded = step; pull < 64 && !channel->soundStreamEnded(); ++pull, loaded += step) {
        channel->publish(loaded, pull, loaded >= start.end, pull * 100);
        channel->blockRemaining = 0;
        channel->pull(channel);
        if (channel->decoder && channel->blockRemaining > 0)
            channel->decoder->decode(out.data(), std::min<int32_t>(channel->blockRemaining, 65536), 0);
    }
    channel->release();
    return 0;
}
