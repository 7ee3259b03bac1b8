/*
 * Tests the track and size first, so that only a data tag with content has its first AMF0 string
 * read and compared.
 */
#include "media/stream/buffer/MetadataTag.h"

#include "base/text/strings/CStringUtils.h"
#include "legacy/formats/Amf0Stream.h"

#include <optional>
#include <string>

namespace media::stream {

bool isMetadataTag(const KmxTag& tag)
{
    if (tag.trackIndex() != KmxTag::kDataTrack || tag.dataSize() == 0)
        return false;
    const std::optional<std::string> first = legacy::firstAmf0String(tag.data(), tag.dataSize());
    return first && base::equalsNoCaseASCII(*first, "onMetaData");
}

}
