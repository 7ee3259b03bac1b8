#pragma once
// Finding MPEG audio in held bytes: a frame header counts only when the
// frame ends the data exactly or a second header follows it.

#include <cstdint>

namespace coreplayer {

// Offset of the first such frame at or after 'from', or -1. 'undecided'
// (when given) receives the first offset whose answer may still change
// as bytes are appended; a later scan of the longer data may start there.
int32_t findMp3Frame(const uint8_t* data, int32_t length, int32_t from = 0, int32_t* undecided = nullptr);

// "RIFF", any case: a wave file, never scanned for MP3 frames.
bool isRiffSignature(const uint8_t* data, int32_t length);

} // namespace coreplayer
