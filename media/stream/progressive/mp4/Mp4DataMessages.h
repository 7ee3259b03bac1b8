#pragma once
// The payloads of the data messages an MP4 file gives its player: the
// movie's description (onMetaData), one per timed-text sample (onTextData)
// and one per image sample (onImageData). 'amf3' selects the form with a
// leading 0 byte and byte arrays. A track index at or past the track count
// gives an empty payload.

#include "media/stream/progressive/mp4/Mp4Demuxer.h"

#include <cstdint>
#include <vector>

namespace media::stream::mp4 {

std::vector<uint8_t> buildOnMetaData(const Mp4Demuxer& demuxer, bool amf3);
std::vector<uint8_t> buildOnTextData(const Mp4Demuxer& demuxer, int track, const uint8_t* sample, size_t length, bool amf3);
std::vector<uint8_t> buildOnImageData(const Mp4Demuxer& demuxer, int track, const uint8_t* image, size_t length, bool amf3);

}
