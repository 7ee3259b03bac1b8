#pragma once
// The sound benchmarks' MP3: 20 seconds of a 220-3000 Hz sweep at 44.1 kHz
// stereo, encoded by lame at 128 kbit/s (empty when sox or lame is missing).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace media::bench {

inline std::vector<uint8_t> lameSweep()
{
    const std::string path = "/tmp/qx_soundbench_" + std::to_string(getpid()) + ".mp3";
    const std::string line = "sox -n -b 16 -r 44100 -c 2 -t wav - synth 20 sine 220-3000 vol 0.4 2>/dev/null | lame --quiet -t -b 128 - " + path;
    std::vector<uint8_t> bytes;
    if (std::system(line.c_str()) == 0) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    return bytes;
}

} // namespace media::bench
