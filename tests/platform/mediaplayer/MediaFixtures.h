#pragma once
// Movies for the platform player's tests, made by ffmpeg at test time: an
// H.264 (libx264) and AAC MP4 and the same as a live-streaming playlist of
// ffmpeg's HLS muxer, with ffprobe's facts about them and ffmpeg's own
// decode of their pictures as the reference.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::test {

struct MovieFacts {
    double durationMs = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct ReferencePicture {
    double timeMs = 0;   // from the container's start
    std::vector<uint8_t> yuv;   // Y, then U and V at half size
};

// 'seconds' of a moving test pattern and a tone, 25 pictures a second, into
// 'path' (.mp4, .mov, .m4v: the extension picks nothing, the muxer is
// mp4). 'fastStart' moves the index before the samples. Fails the test
// and answers false when ffmpeg cannot.
bool makeMp4(const std::string& path, int32_t width, int32_t height, double seconds, bool fastStart = true);
// The same with the stream's colour description: 'matrix' as ffmpeg names
// it (bt709, smpte170m...), and its range.
bool makeTaggedMp4(const std::string& path, int32_t width, int32_t height, double seconds, const std::string& matrix, bool fullRange);
// The same cut into one-second segments beside 'playlist' (.m3u8).
bool makeHls(const std::string& playlist, int32_t width, int32_t height, double seconds);
// A movie whose only track is MPEG-4 part 2 video (not played).
bool makeUnplayable(const std::string& path);

MovieFacts probeMovie(const std::string& path);
// Every picture of the first video track as ffmpeg decodes it (8-bit 4:2:0,
// the clips' own format): the samples as coded, a full-range clip's too
// (naming the format again would have ffmpeg squeeze them into video range).
std::vector<ReferencePicture> referencePictures(const std::string& path, int32_t width, int32_t height);
// The reference picture due at 'ms': the last whose time is at or before it.
const ReferencePicture* referenceAt(const std::vector<ReferencePicture>& pictures, double ms);

}
