#pragma once
// One audio packet of a microphone: the format byte and the coded frame
// (no payload at all marks the onset of silence), with the fields of the
// audio message it travels as. The buffer may be longer than the data:
// a packet for script content carries the listening instance's sound
// transform in its last 20 bytes, behind the data, under the stream id
// kTransformStreamId.

#include "media/sound/CarriedXform.h"

#include <cstdint>
#include <vector>

namespace media {

struct VoicePacket {
    static constexpr uint8_t kAudioTag = 8;
    static constexpr uint32_t kTransformStreamId = kCarriedXformStreamId;
    static constexpr uint32_t kTransformBytes = kCarriedXformBytes;

    std::vector<uint8_t> buffer;
    uint32_t dataSize = 0;
    uint32_t timestamp = 0;
    uint8_t tagType = kAudioTag;
    uint32_t streamId = 0;

    bool empty() const { return dataSize == 0; }
    const uint8_t* data() const { return buffer.data(); }

    // Sets the transform stream id and puts the transform's five 32-bit
    // values (little-endian, field order) at the first multiple of 4 at or
    // above the buffer's end; the buffer then ends right after them and the
    // data size stays.
    void appendTransform(const SoundXform& xform);
};

} // namespace media
