#pragma once
// The RTMP engine's names of what it carries: messages are the media
// message record of media/stream/tags.

namespace media::stream { class KmxTag; }

namespace qnet {

using KmxTag = media::stream::KmxTag;

} // namespace qnet
