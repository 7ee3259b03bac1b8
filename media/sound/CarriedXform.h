#pragma once
// A sound transform carried at the end of a stream packet, which the stream
// id kCarriedXformStreamId marks: its five values as 32-bit little-endian
// integers in field order.

#include "media/sound/SoundXform.h"

#include <cstdint>

namespace media {

inline constexpr uint32_t kCarriedXformStreamId = 0xFFFFFF;
inline constexpr uint32_t kCarriedXformBytes = 20;

void writeCarriedXform(uint8_t* bytes, const SoundXform& xform);
SoundXform readCarriedXform(const uint8_t* bytes);

} // namespace media
