#pragma once
// A data tag that carries the stream's metadata: its first AMF0 value is
// the string "onMetaData", in any ASCII case.

#include "media/stream/tags/KmxTag.h"

namespace media::stream {

bool isMetadataTag(const KmxTag& tag);

}
