// soundprobe decode mp3: the WAV file it writes holds the decoder's 16-bit
// output as sox reads it, its float file the synthesis output, and bad
// arguments or input end with a message.

#include "tests/media/sound/MpegFixtures.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace media {
namespace {

using test::Bytes;
using coreplayer::test::runCommand;

// Runs the soundprobe program through a shell on scratch files and checks the files it writes
// sample by sample, along with the line it prints. The two round trip tests read outputs back as
// bytes and skip the 44 header bytes of a WAV file to reach the 16-bit samples. Lossy codes are
// compared after shifting by the codec's delay and within a tolerance, plain PCM byte for byte.
// The last test looks only at exit codes.
std::string probe()
{
    // Without the variable the bare name is used, which leaves the shell to find the program on
    // its search path.
    const char* path = std::getenv("SOUNDPROBE");
    return path ? path : "soundprobe";
}

int exitCode(const std::string& command)
{
    // The tool's own output is discarded, so only the status counts. A run that did not exit by
    // itself gives -1, which matches no expected code in the table below.
    const int status = qx::test::shell((command + " >/dev/null 2>&1").c_str());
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
    // The three soxi calls print one number each, in the order rate, channels, samples; the scan
    // skips the line breaks between them.
    ASSERT_EQ(std::sscanf(info.c_str(), "%d %d %ld", &rate, &channels, &samples), 3) << info;
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);
    const Bytes floats = test::readBytes(f32);
    // Four bytes for each float. The sound is mono, so the sample count is also the number of
    // values.
    EXPECT_EQ(size_t(samples) * 4, floats.size());

    // Each 16-bit sample is its float rounded to 16 bits (raw samples as
    // sox reads them after the header).
    const Bytes raw = test::readBytes(wav);
    // Must hold before the loop, which reads two bytes at 44 + 2 * i for each sample without
    // checking the range.
    ASSERT_EQ(raw.size(), 44 + size_t(samples) * 2);
    int32_t worst = 0;
    for (long i = 0; i < samples; ++i) {
        int16_t pcm;
        float fixed;
        std::memcpy(&pcm, raw.data() + 44 + 2 * i, 2);
        std::memcpy(&fixed, floats.data() + 4 * i, 4);
        // A float of 0.25 becomes 8192, so 8191 to 8193 pass. The limit of one also covers full
        // scale: 1.0 becomes 32768, while the largest 16-bit sample is 32767.
        worst = std::max(worst, std::abs(int32_t(pcm) - int32_t(std::lround(fixed * 32768.0f))));
    }
    EXPECT_LE(worst, 1);
    for (const std::string& path : {in, wav, f32})
        std::remove(path.c_str());
}

// Round trips through the tool: G.711 encoded and decoded again (30 samples
// late, the concealment's delay), and PCM handed through.
TEST(SoundProbeCommand, EncodesAndDecodesEachCode)
{
    const std::string wav = test::scratchPath("tone.wav");
    test::writeToneWav(wav, 8000, 1, 0.5);
    const Bytes file = test::readBytes(wav);
    // More than 7000 data bytes means more than 3500 samples. The loops below start at samples 30
    // and 512, and with a shorter tone they could compare nothing.
    ASSERT_GT(file.size(), 44u + 7000u);
    std::vector<int16_t> input((file.size() - 44) / 2);
    std::memcpy(input.data(), file.data() + 44, input.size() * 2);
    for (const char* law : {"alaw", "ulaw"}) {
        SCOPED_TRACE(law);
        const std::string coded = test::scratchPath(law);
        const std::string back = test::scratchPath("back.wav");
        runCommand(probe() + " encode " + law + " " + wav + " " + coded);
        const Bytes codes = test::readBytes(coded);
        // G.711 stores one byte for each sample. The loop below relies on the equal counts when it
        // indexes the input.
        ASSERT_EQ(codes.size(), input.size());
        const std::string line = runCommand(probe() + " decode " + law + " " + coded + " " + back);
        EXPECT_NE(line.find("rate 8000 channels 1"), std::string::npos) << line;
        const Bytes decoded = test::readBytes(back);
        ASSERT_EQ(decoded.size(), 44 + codes.size() * 2);
        int32_t worst = 0;
        // Decoded sample 30 is compared with input sample 0, and so on. The first 30 decoded
        // samples and the last 30 input samples have no partner and are left out.
        for (size_t i = 30; i < codes.size(); ++i) {
            int16_t s;
            std::memcpy(&s, decoded.data() + 44 + 2 * i, 2);
            worst = std::max(worst, std::abs(s - input[i - 30]));
        }
        // One G.711 step at the tone's peak (0.4 of full scale) is 512.
        EXPECT_LE(worst, 512);
        std::remove(coded.c_str());
        std::remove(back.c_str());
    }
    {
        // The speech codec: 128 samples of codec delay, and a coded tone.
        const std::string coded = test::scratchPath("nelly");
        const std::string back = test::scratchPath("nelly.wav");
        runCommand(probe() + " encode nellymoser " + wav + " " + coded);
        // Each started block of 256 samples takes 64 bytes. For 8000 samples, 8255 / 256 gives 32
        // blocks, so 2048 bytes.
        EXPECT_EQ(test::readBytes(coded).size(), (input.size() + 255) / 256 * 64);
        const std::string line = runCommand(probe() + " decode nellymoser8k " + coded + " " + back);
        EXPECT_NE(line.find("rate 8000 channels 1"), std::string::npos) << line;
        const Bytes decoded = test::readBytes(back);
        // A lower bound only: the encoder works in whole blocks, so the decoded sound may run past
        // the end of the input.
        ASSERT_GE(decoded.size(), 44 + input.size() * 2);
        double signal = 0, noise = 0;
        // Starts well after the 128 samples of delay, which leaves out the codec's first output
        // and keeps i - 128 from wrapping below zero.
        for (size_t i = 512; i < input.size(); ++i) {
            int16_t s;
            std::memcpy(&s, decoded.data() + 44 + 2 * i, 2);
            signal += double(input[i - 128]) * input[i - 128];
            noise += double(s - input[i - 128]) * (s - input[i - 128]);
        }
        // The codec is lossy, so the error is judged by its energy and not sample by sample. 8 dB
        // means the tone carries about 6.3 times the energy of the error.
        EXPECT_GE(10 * std::log10(signal / noise), 8.0);
        std::remove(coded.c_str());
        std::remove(back.c_str());
    }
    const std::string pcm = test::scratchPath("raw.pcm");
    const std::string back = test::scratchPath("pcm.wav");
    test::writeBytes(pcm, Bytes(file.begin() + 44, file.end()));
    // Rate and channels are options here because raw PCM has no header to tell them. They differ
    // from the tone's own, yet the sample bytes must come through unchanged.
    runCommand(probe() + " decode pcm " + pcm + " " + back + " --rate 11025 --stereo");
    const Bytes decoded = test::readBytes(back);
    // Equal sizes are needed first: std::equal below takes its length from the decoded file alone
    // and would read past a shorter one.
    ASSERT_EQ(decoded.size(), file.size());
    EXPECT_TRUE(std::equal(decoded.begin() + 44, decoded.end(), file.begin() + 44));
    for (const std::string& path : {wav, pcm, back})
        std::remove(path.c_str());
}

TEST(SoundProbeCommand, RefusesBadArgumentsAndInput)
{
    const std::string junk = test::scratchPath("junk.mp3");
    // The same byte 2000 times holds no MPEG frame sync, which needs a byte of all ones. The file
    // does exist, so the rows that use it cannot fail merely because it is absent.
    test::writeBytes(junk, Bytes(2000, 0x42));
    const std::string out = test::scratchPath("never.wav");
    // Code 2 is expected where the command line itself is wrong, code 1 where the command is well
    // formed but its input cannot be read or used.
    struct Row {
        const char* what;
        std::string args;
        int code;
    } rows[] = {
        {"no arguments", "", 2},
        {"an unknown code", "decode ogg " + junk + " " + out, 2},
        {"a rate no format has", "decode pcm " + junk + " " + out + " --rate 8000", 2},
        {"an encoder that does not exist", "encode speex " + junk + " " + out, 2},
        {"no WAV file to encode", "encode alaw " + junk + " " + out, 1},
        {"an unknown option", "decode mp3 " + junk + " " + out + " --loud", 2},
        {"a missing file", "decode mp3 /nonexistent/in.mp3 " + out, 1},
        {"no frames", "decode mp3 " + junk + " " + out, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(exitCode(probe() + " " + row.args), row.code) << row.what;
    std::remove(junk.c_str());
}

} // namespace
} // namespace media
