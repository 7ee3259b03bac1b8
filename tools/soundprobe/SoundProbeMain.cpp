// soundprobe: runs the sound engine's decoders over a file.
//
//   soundprobe decode mp3 IN OUT.wav [--fixed OUT.f32]
//
// writes the 16-bit output as a WAV file and, with --fixed, the synthesis
// output before conversion as raw little-endian floats (interleaved, 1.0
// full scale). Prints one line: frames, rate, channels and the statuses met.

#include "media/sound/Mp3WholeDecode.h"
#include "tools/soundprobe/WavFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;

int usage()
{
    std::fprintf(stderr, "usage: soundprobe decode mp3 IN OUT.wav [--fixed OUT.f32]\n");
    return 2;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFloats(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    return bool(out);
}

int decodeMp3(const std::string& in, const std::string& wav, const std::string& fixedPath)
{
    std::vector<uint8_t> bytes;
    if (!readFile(in, bytes)) {
        std::fprintf(stderr, "soundprobe: cannot read %s\n", in.c_str());
        return 1;
    }
    const Mp3WholeDecode decoded = decodeWholeMp3(bytes.data(), bytes.size(), 0, !fixedPath.empty());
    if (decoded.frames == 0) {
        std::fprintf(stderr, "soundprobe: no MPEG audio frame in %s\n", in.c_str());
        return 1;
    }
    if (!soundprobe::writeWav16(wav, decoded.pcm, decoded.sampleRate, decoded.channels)) {
        std::fprintf(stderr, "soundprobe: cannot write %s\n", wav.c_str());
        return 1;
    }
    if (!fixedPath.empty() && !writeFloats(fixedPath, decoded.fixed)) {
        std::fprintf(stderr, "soundprobe: cannot write %s\n", fixedPath.c_str());
        return 1;
    }
    std::printf("frames %d rate %d channels %d samples %zu lost-sync %d errors %d\n", decoded.frames, decoded.sampleRate, decoded.channels,
                decoded.pcm.size() / size_t(decoded.channels), decoded.lostSync, decoded.errors);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 4 || args[0] != "decode")
        return usage();
    std::string fixedPath;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--fixed" && i + 1 < args.size())
            fixedPath = args[++i];
        else
            return usage();
    }
    if (args[1] == "mp3")
        return decodeMp3(args[2], args[3], fixedPath);
    std::fprintf(stderr, "soundprobe: unknown code %s\n", args[1].c_str());
    return 2;
}
