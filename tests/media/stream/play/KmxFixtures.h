#pragma once
// KMX files for the stream tests, written here from the file layout: the
// 9-byte header ("KMX", version 1, flags, header length), a zero
// previous-tag-size field, then each tag's 11-byte header, payload and
// previous-tag-size. The packets come from outside encoders: ffmpeg's
// H.263-style video encoder (key flags from ffprobe) and lame's MP3.

#include <cstdint>
#include <string>
#include <vector>

namespace media::stream::test {

using Bytes = std::vector<uint8_t>;

struct FileTag {
    uint8_t kind = 0;
    uint32_t time = 0;
    uint32_t streamId = 0;
    Bytes payload;
};

// flags bit 0: the file has video. 'headerLength' past 9 pads the header
// with zeros.
Bytes writeKmxFile(const std::vector<FileTag>& tags, uint8_t flags, uint32_t headerLength = 9);

// 'frames' pictures of a test pattern of 'size' (WxH) at 25 per second, a
// keyframe every fourth, as video tags (times 'start', +40, ...): ffmpeg's
// H.263-style encoder "flv" (codec 2) or its screen video one "flashsv"
// (codec 3).
std::vector<FileTag> encodedVideoTags(const std::string& name, int frames, const std::string& size = "64x48", uint32_t start = 0,
                                      const std::string& encoder = "flv");
// The same, with ffmpeg's own decode of the pictures into 'decoded': each
// picture's 4:2:0 planes one after the other, in the tags' order.
std::vector<FileTag> encodedVideoTags(const std::string& name, int frames, const std::string& size, uint32_t start,
                                      const std::string& encoder, Bytes* decoded);
// lame's MP3 of a 440 Hz tone lasting 'ms' (22050 Hz mono unless told), as
// audio tags (format 2, the rate's code, 16-bit, mono or stereo), each
// frame at its time.
std::vector<FileTag> encodedAudioTags(const std::string& name, int ms, int rate = 22050, int channels = 1);
// 44100 Hz stereo 16-bit samples (interleaved) as PCM audio tags (format 3,
// little-endian) of 'framesPerTag' frames each, each at its time.
std::vector<FileTag> pcmAudioTags(const std::vector<int16_t>& samples, int framesPerTag);
// The tags' payloads without their flags bytes, one after the other (for
// MP3 tags: a file the decoders read).
Bytes packetBytes(const std::vector<FileTag>& tags);
// Both merged by time, audio first on a tie.
std::vector<FileTag> interleave(const std::vector<FileTag>& audio, const std::vector<FileTag>& video);

}
