// Outside bytes as a stream's tags in the container form (type, 24-bit
// length, timestamp with its extension, stream id, payload, back size),
// fed to a stream audio player whose output pulls frames between tags: any
// format byte, timestamp and payload, format changes, empty tags,
// jitter-buffered voice, and the sound transform a tag of stream id
// 0xFFFFFF carries at its end. The first byte picks the low-latency option.
//
// Corpus: tags of any stream file in the container form; the build writes
// make-stream-corpus.sh's into its stream-seeds.

#include "media/sound/stream/AudioStreamPlayer.h"
#include "platform/audioqueue/AudioBackEnd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    platform::AudioBackEnd::select({platform::AudioBackEndKind::Null, {}});
    AudioStreamPlayer player({nullptr, (data[0] & 1) != 0, nullptr});
    player.setBufferTime(data[0] >> 1);
    size_t at = 1;
    int32_t tags = 0;
    while (at < size && tags < 4096) {
        StreamAudioTag tag;
        size_t skip = 0;
        const size_t used = readStreamAudioTag(data + at, size - at, tag, skip);
        if (used == 0 && skip == 0)
            break;
        if (used == 0) {
            at += skip;
            continue;
        }
        if (tag.payload && (tag.payload < data || tag.payload + tag.length > data + size))
            std::abort();
        player.receiveTag(tag);
        ++tags;
        for (int i = 0; i < 2; ++i) {
            platform::StreamAudioFrame* frame = player.getFrame(player.output().bufferSize() + 4096);
            if (player.fillFrame(frame) > 0 && frame->length > frame->capacity)
                std::abort();
            player.returnFrame(frame);
        }
        if (player.bufferedMs() < 0)
            std::abort();
        at += used;
    }
    player.stop(true);
    return 0;
}
