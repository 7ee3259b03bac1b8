#pragma once
// What a media component is given for a queued tag.

#include "media/stream/decode/MediaSample.h"
#include "media/stream/tags/KmxTag.h"

namespace media::stream {

// A sample over a copy of 'tag' (the tag itself stays with its queue): its
// class from the frame type or the configuration packet types, and the
// payload bytes before the codec data (the flags byte; five for AVC, two
// for AAC and sound format 13). One reference, the caller's.
MediaSample* sampleOfTag(const KmxTag& tag);

// The codec configuration a tag carries: an AVC sequence header, an AAC
// one, or none.
enum class TagConfiguration { kNone, kAvc, kAac };
TagConfiguration configurationOf(const KmxTag& tag);

}
