#pragma once
// Finding MPEG audio in held bytes: a frame header counts only when the
// frame ends the data exactly or a second header follows it.

#include <cstdint>

namespace coreplayer {

// Offset of the first such frame, or -1.
int32_t findMp3Frame(const uint8_t* data, int32_t length);

// "RIFF", any case: a wave file, never scanned for MP3 frames.
bool isRiffSignature(const uint8_t* data, int32_t length);

} // namespace coreplayer
