#pragma once
// Whether a compressed video frame can be decoded on its own, from the codec
// id of its decoder and the frame's first bytes alone: the display list's
// walk back through an embedded video's frames stops at such a frame.
//
//   codec 4 (VP6): the top bit of the first byte is the frame mode, clear
//                  for an intra frame; an empty frame is not a key frame.
//   codec 2 (the H.263-style codec): the picture header is read as the
//                  decoder reads it (start code, version, temporal
//                  reference, size code with the 8- or 16-bit custom size
//                  it may carry, picture type, quantiser); the frame is a
//                  key frame when the picture type is intra. A frame shorter
//                  than 5 bytes, or whose header is cut short or malformed,
//                  is not one.
//   any other id:  every frame counts as a key frame.
//
// Nothing is read at or past 'length'.

#include <cstddef>
#include <cstdint>

namespace coreplayer {

class VideoDecoderBase;

inline constexpr int32_t kCodecIdSorenson = 2;
inline constexpr int32_t kCodecIdVp6 = 4;

bool isVideoKeyFrame(int32_t codecId, const uint8_t* bytes, size_t length);
// The same with the codec id the decoder reports.
bool isVideoKeyFrame(const VideoDecoderBase& decoder, const uint8_t* bytes, size_t length);

} // namespace coreplayer
