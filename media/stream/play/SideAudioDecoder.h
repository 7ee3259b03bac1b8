#pragma once
// A stream's own audio decoder, for a media component that takes raw PCM
// but not the stream's sound format: each audio tag is decoded here, and
// what comes out goes on to the component as PCM samples (4096 bytes at
// most: the flags byte of the PCM's shape, sound format 0, then up to
// 4092 bytes), in time order, ahead of any later tag.
//
// Used by whoever runs the feeder's pass, under the playing stream's
// delivery lock; made and released by set-up.

#include "media/stream/decode/MediaFormat.h"

#include <cstdint>
#include <vector>

namespace media::stream {

class KmxTag;
class MediaComponent;
class MediaSample;

class SideAudioDecoder {
public:
    static constexpr uint32_t kBlockBytes = 4096;

    SideAudioDecoder() = default;
    ~SideAudioDecoder() { release(); }
    SideAudioDecoder(const SideAudioDecoder&) = delete;
    SideAudioDecoder& operator=(const SideAudioDecoder&) = delete;

    // Takes 'decoder' (its reference) and configures it for 'input' (sound
    // format in outputKind) with the output asked for in '*output', which
    // it adjusts; false releases it.
    bool start(MediaComponent* decoder, const MediaFormat& input, MediaFormat* output);
    void release();
    bool active() const { return m_decoder != nullptr; }

    // Decodes 'tag' and adds its PCM blocks to 'pending'; false when the
    // decoder refused it (it still had a packet: nothing is lost, the tag
    // stays queued).
    bool decode(const KmxTag& tag, std::vector<MediaSample*>& pending);
    // The stream ended: what the decoder held back joins 'pending'.
    void endOfStream(std::vector<MediaSample*>& pending);

private:
    void pullInto(std::vector<MediaSample*>& pending);

    MediaComponent* m_decoder = nullptr;
    uint8_t m_flags = 0;
};

}
