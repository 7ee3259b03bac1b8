/*
 * Places a transform behind the packet's data, 4-byte aligned: a 161-byte buffer grows to 184.
 */
#include "media/sound/microphone/VoicePacket.h"

namespace media {

void VoicePacket::appendTransform(const SoundXform& xform)
{
    streamId = kTransformStreamId;
    const size_t at = (buffer.size() + 3) & ~size_t(3);
    buffer.resize(at + kTransformBytes);
    writeCarriedXform(buffer.data() + at, xform);
}

} // namespace media
