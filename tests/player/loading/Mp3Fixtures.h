#pragma once
// MP3 files made by the system's encoders: a sine tone from sox, encoded
// by lame at a fixed bit rate and sample rate, without an info frame; and
// what an outside reader (python3-mutagen) says of the file.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {

struct EncodedMp3 {
    std::vector<uint8_t> bytes;
    // As the outside reader gives them.
    int32_t sampleRate = 0;
    double lengthSeconds = 0;
};

inline std::string runCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = qx::test::openToolOutput(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        qx::test::closeToolOutput(pipe);
    }
    return out;
}

// 'rate' in Hz, 'kbps' the constant bit rate; 'mono' for one channel.
inline EncodedMp3 encodeTone(int32_t rate, int32_t kbps, double seconds, bool mono = false)
{
    const std::string stem = "/tmp/qx_mp3_" + std::to_string(getpid()) + "_" + std::to_string(rate);
    const std::string wav = stem + ".wav";
    const std::string mp3 = stem + ".mp3";
    char resample[16];
    std::snprintf(resample, sizeof resample, "%g", rate / 1000.0);
    runCommand("sox -R -n -r " + std::to_string(rate) + " -c " + (mono ? "1" : "2") + " -b 16 " + wav + " synth "
               + std::to_string(seconds) + " sine 440 2>&1");
    runCommand("lame --quiet -t --cbr -b " + std::to_string(kbps) + " --resample " + std::string(resample) + (mono ? " -m m " : " ")
               + wav + " " + mp3 + " 2>&1");
    EncodedMp3 out;
    std::ifstream file(mp3, std::ios::binary);
    out.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const std::string info = runCommand("/usr/bin/python3 -c 'import sys, mutagen.mp3; i = mutagen.mp3.MP3(sys.argv[1]).info; "
                                        "print(i.sample_rate, repr(i.length))' "
                                        + mp3);
    std::sscanf(info.c_str(), "%d %lf", &out.sampleRate, &out.lengthSeconds);
    std::remove(wav.c_str());
    std::remove(mp3.c_str());
    EXPECT_FALSE(out.bytes.empty()) << "sox and lame made no file for " << rate << " Hz";
    EXPECT_EQ(out.sampleRate, rate) << "mutagen: " << info;
    return out;
}

// One MPEG-1 layer III frame at 128 kbit/s, 32 kHz, mono: 576 bytes, 1152
// samples; the body bytes count up from 'seed'.
inline std::vector<uint8_t> mp3Frame32k(uint8_t seed)
{
    std::vector<uint8_t> frame(576);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x98;
    frame[3] = 0xC4;
    for (size_t i = 4; i < frame.size(); ++i)
        frame[i] = uint8_t(seed + i);
    return frame;
}

inline std::vector<uint8_t> mp3Frames32k(int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> frame = mp3Frame32k(uint8_t(i * 7));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

} // namespace coreplayer::test
