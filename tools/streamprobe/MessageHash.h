#pragma once
// The hash streamprobe prints for each message it moves on: FNV-1a (32-bit)
// of the payload.

#include "media/stream/tags/KmxTag.h"

#include <cstdint>

namespace streamprobe {

inline uint32_t messageHash(const media::stream::KmxTag& tag)
{
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < tag.dataSize(); ++i)
        hash = (hash ^ tag.data()[i]) * 16777619u;
    return hash;
}

} // namespace streamprobe
