#pragma once
// streamprobe mp4: an MP4 file's tracks, sample index and the messages its
// playback makes, as one JSON object on standard output.

#include <cstdint>
#include <string>

namespace streamprobe {

struct Mp4ProbeOptions {
    bool amf3 = false;
    // A seek before producing the messages (ms); -1 for none.
    int64_t seekMs = -1;
    // Only the first N bytes count as arrived; -1 for the whole file.
    int64_t available = -1;
};

// Prints the JSON; false with 'error' set when the file is not read whole.
bool probeMp4(const std::string& bytes, const Mp4ProbeOptions& options, std::string& error);

}
