/*
 * Runs sox, lame, twolame, mpg123 and ffmpeg as shell commands and hands their results back as
 * byte or float vectors. The encoders share encodeWith, which writes a tone WAV, encodes it and
 * reads the output; the decoders share floatsFrom, which goes the other way. Data passes through
 * scratch files that are removed before returning.
 */
#include "tests/media/sound/MpegFixtures.h"
#include "tests/support/TestFolders.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace media::test {

std::string scratchPath(const std::string& what)
{
    // The process id keeps parallel test processes apart, and the atomic counter keeps calls
    // apart, so asking twice for "in.wav" gives two names.
    static std::atomic<int32_t> serial {0};
    return qx::test::temporaryPath("qx_mpeg_") + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" + what;
}

Bytes readBytes(const std::string& path)
{
    // A file that can't be opened reads as empty, which is how a failed encoder shows up to
    // callers.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeToneWav(const std::string& path, int32_t rate, int32_t channels, double seconds)
{
    // A low and a high tone, under full scale so no decoder clips.
    // -R: repeatable dither, so every run encodes the same bytes.
    coreplayer::test::runCommand("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + path + " synth "
               + std::to_string(seconds) + " sine 440 sine 3100 vol 0.4 2>&1");
}

namespace {

Bytes encodeWith(const std::string& encoder, int32_t rate, int32_t channels, const std::string& options)
{
    const std::string wav = scratchPath("in.wav");
    const std::string out = scratchPath("out.mpa");
    // 0.7 seconds at 44100 Hz is 30870 samples per channel, some 27 layer III frames.
    writeToneWav(wav, rate, channels, 0.7);
    coreplayer::test::runCommand(encoder + " " + options + " " + wav + " " + out + " 2>&1");
    Bytes bytes = readBytes(out);
    std::remove(wav.c_str());
    std::remove(out.c_str());
    return bytes;
}

std::vector<float> floatsFrom(const std::string& command, const Bytes& mp3)
{
    const std::string in = scratchPath("dec.mpa");
    const std::string out = scratchPath("dec.f32");
    writeBytes(in, mp3);
    // The command must contain IN and OUT in capitals. Only the first match of each is replaced,
    // so neither may occur earlier in the text.
    std::string line = command;
    for (const auto& [from, to] : {std::pair<std::string, std::string> {"IN", in}, {"OUT", out}})
        line.replace(line.find(from), from.size(), to);
    coreplayer::test::runCommand(line + " 2>&1");
    const Bytes raw = readBytes(out);
    // Whole floats only: 10 bytes would give 2 floats, with the last 2 bytes left out.
    std::vector<float> floats(raw.size() / sizeof(float));
    std::memcpy(floats.data(), raw.data(), floats.size() * sizeof(float));
    std::remove(in.c_str());
    std::remove(out.c_str());
    return floats;
}

} // namespace

Bytes lameEncode(int32_t rate, int32_t channels, const std::string& options)
{
    char resample[16];
    // lame takes the rate in kHz, and %g drops trailing zeros: 22050 becomes "22.05" and 16000
    // becomes "16".
    std::snprintf(resample, sizeof resample, "%g", rate / 1000.0);
    return encodeWith("lame --quiet -t --resample " + std::string(resample), rate, channels, options);
}

Bytes twolameEncode(int32_t rate, int32_t channels, const std::string& options)
{
    return encodeWith("twolame --quiet", rate, channels, options);
}

std::vector<float> mpg123Floats(const Bytes& mp3)
{
    return floatsFrom("mpg123 -q --no-gapless -e f32 -s IN > OUT", mp3);
}

std::vector<float> ffmpegFloats(const Bytes& mp3)
{
    // -nostdin keeps ffmpeg off the test's own input, and -y lets it overwrite without asking.
    return floatsFrom("ffmpeg -v error -nostdin -i IN -f f32le -y OUT", mp3);
}

} // namespace media::test
