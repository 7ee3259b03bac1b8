// soundprobe decode mp3: the WAV file it writes holds the decoder's 16-bit
// output as sox reads it, its float file the synthesis output, and bad
// arguments or input end with a message.

#include "tests/media/sound/MpegFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace coreplayer {
namespace {

using test::Bytes;
using test::runCommand;

std::string probe()
{
    const char* path = std::getenv("SOUNDPROBE");
    return path ? path : "soundprobe";
}

int exitCode(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SoundProbeCommand, DecodesAnMp3ToWavAndFloats)
{
    const Bytes mp3 = test::lameEncode(22050, 1, "-m m -b 48");
    const std::string in = test::scratchPath("in.mp3");
    const std::string wav = test::scratchPath("out.wav");
    const std::string f32 = test::scratchPath("out.f32");
    test::writeBytes(in, mp3);
    const std::string line = runCommand(probe() + " decode mp3 " + in + " " + wav + " --fixed " + f32);
    EXPECT_NE(line.find("rate 22050 channels 1"), std::string::npos) << line;

    // sox reads the WAV back: its rate, channels and samples.
    const std::string info = runCommand("soxi -r " + wav + "; soxi -c " + wav + "; soxi -s " + wav);
    int rate = 0, channels = 0;
    long samples = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), "%d %d %ld", &rate, &channels, &samples), 3) << info;
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);
    const Bytes floats = test::readBytes(f32);
    EXPECT_EQ(size_t(samples) * 4, floats.size());

    // Each 16-bit sample is its float rounded to 16 bits (raw samples as
    // sox reads them after the header).
    const Bytes raw = test::readBytes(wav);
    ASSERT_EQ(raw.size(), 44 + size_t(samples) * 2);
    int32_t worst = 0;
    for (long i = 0; i < samples; ++i) {
        int16_t pcm;
        float fixed;
        std::memcpy(&pcm, raw.data() + 44 + 2 * i, 2);
        std::memcpy(&fixed, floats.data() + 4 * i, 4);
        worst = std::max(worst, std::abs(int32_t(pcm) - int32_t(std::lround(fixed * 32768.0f))));
    }
    EXPECT_LE(worst, 1);
    for (const std::string& path : {in, wav, f32})
        std::remove(path.c_str());
}

TEST(SoundProbeCommand, RefusesBadArgumentsAndInput)
{
    const std::string junk = test::scratchPath("junk.mp3");
    test::writeBytes(junk, Bytes(2000, 0x42));
    const std::string out = test::scratchPath("never.wav");
    struct Row {
        const char* what;
        std::string args;
        int code;
    } rows[] = {
        {"no arguments", "", 2},
        {"an unknown code", "decode ogg " + junk + " " + out, 2},
        {"an unknown option", "decode mp3 " + junk + " " + out + " --loud", 2},
        {"a missing file", "decode mp3 /nonexistent/in.mp3 " + out, 1},
        {"no frames", "decode mp3 " + junk + " " + out, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(exitCode(probe() + " " + row.args), row.code) << row.what;
    std::remove(junk.c_str());
}

} // namespace
} // namespace coreplayer
