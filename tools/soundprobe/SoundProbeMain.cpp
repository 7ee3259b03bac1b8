// soundprobe: runs the sound engine's decoders and encoders over a file.
//
//   soundprobe decode mp3 IN OUT.wav [--fixed OUT.f32]
//       the MPEG audio frame decoder: the 16-bit output as a WAV file and,
//       with --fixed, the synthesis output before conversion as raw floats
//       (little-endian, interleaved, 1.0 full scale);
//   soundprobe decode CODE IN OUT.wav [--rate HZ] [--stereo] [--8bit] [--block BYTES]
//       the sound decoder of CODE (pcm, adpcm, mp3, pcmle, nellymoser16k,
//       nellymoser8k, nellymoser, alaw, ulaw, speex) over IN as the data of
//       one sound, declared at HZ (5512,
//       11025, 22050 or 44100; 44100 when not given); G.711 data is taken in
//       blocks of BYTES (160 when not given), Speex data as one block;
//   soundprobe encode nellymoser|alaw|ulaw IN.wav OUT
//       16-bit mono WAV samples as speech-codec packets or G.711 bytes.
// (decode mp3 without options runs the frame decoder; with --rate, the
// sound decoder.)
//
// Prints one line saying what was written.

#include "media/sound/Mp3WholeDecode.h"
#include "tools/soundprobe/CodeRuns.h"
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
    std::fprintf(stderr, "usage: soundprobe decode mp3 IN OUT.wav [--fixed OUT.f32]\n"
                         "       soundprobe decode CODE IN OUT.wav [--rate HZ] [--stereo] [--8bit] [--block BYTES]\n"
                         "       soundprobe encode nellymoser|alaw|ulaw IN.wav OUT\n");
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

bool writeBytes(const std::string& path, const void* bytes, size_t length)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(bytes), std::streamsize(length));
    return bool(out);
}

int fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "soundprobe: %s %s\n", what, path.c_str());
    return 1;
}

int decodeMp3Frames(const std::string& in, const std::string& wav, const std::string& fixedPath)
{
    std::vector<uint8_t> bytes;
    if (!readFile(in, bytes))
        return fail("cannot read", in);
    const Mp3WholeDecode decoded = decodeWholeMp3(bytes.data(), bytes.size(), 0, !fixedPath.empty());
    if (decoded.frames == 0)
        return fail("no MPEG audio frame in", in);
    if (!soundprobe::writeWav16(wav, decoded.pcm, decoded.sampleRate, decoded.channels))
        return fail("cannot write", wav);
    if (!fixedPath.empty() && !writeBytes(fixedPath, decoded.fixed.data(), decoded.fixed.size() * sizeof(float)))
        return fail("cannot write", fixedPath);
    std::printf("frames %d rate %d channels %d samples %zu lost-sync %d errors %d\n", decoded.frames, decoded.sampleRate, decoded.channels,
                decoded.pcm.size() / size_t(decoded.channels), decoded.lostSync, decoded.errors);
    return 0;
}

int decodeCode(const std::vector<std::string>& args)
{
    soundprobe::DecodeRequest request;
    if (!soundprobe::codeByName(args[1], request.code))
        return usage();
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--stereo")
            request.stereo = true;
        else if (args[i] == "--8bit")
            request.sixteenBit = false;
        else if (args[i] == "--rate" && i + 1 < args.size())
            request.rate = std::atoi(args[++i].c_str());
        else if (args[i] == "--block" && i + 1 < args.size())
            request.blockBytes = std::atoi(args[++i].c_str());
        else
            return usage();
    }
    if (!soundprobe::isDeclaredRate(request.rate) || request.blockBytes < 1)
        return usage();
    std::vector<uint8_t> bytes;
    if (!readFile(args[2], bytes))
        return fail("cannot read", args[2]);
    const soundprobe::DecodedSound sound = soundprobe::decodeSound(request, bytes);
    if (!soundprobe::writeWav16(args[3], sound.samples, sound.rate, sound.channels))
        return fail("cannot write", args[3]);
    std::printf("frames %zu rate %d channels %d\n", sound.samples.size() / size_t(sound.channels), sound.rate, sound.channels);
    return 0;
}

int encode(const std::vector<std::string>& args)
{
    const bool alaw = args[1] == "alaw";
    const bool nelly = args[1] == "nellymoser";
    if (!alaw && !nelly && args[1] != "ulaw")
        return usage();
    std::vector<uint8_t> bytes;
    if (!readFile(args[2], bytes))
        return fail("cannot read", args[2]);
    soundprobe::Wav16 wav;
    if (!soundprobe::readWav16(bytes, wav) || wav.channels != 1)
        return fail("not a 16-bit mono WAV file:", args[2]);
    const std::vector<uint8_t> codes = nelly ? soundprobe::encodeNellymoser(wav.samples) : soundprobe::encodeG711(wav.samples, alaw);
    if (!writeBytes(args[3], codes.data(), codes.size()))
        return fail("cannot write", args[3]);
    std::printf("bytes %zu\n", codes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 4)
        return usage();
    if (args[0] == "encode")
        return args.size() == 4 ? encode(args) : usage();
    if (args[0] != "decode")
        return usage();
    if (args[1] == "mp3" && (args.size() == 4 || args[4] == "--fixed")) {
        if (args.size() != 4 && args.size() != 6)
            return usage();
        return decodeMp3Frames(args[2], args[3], args.size() == 6 ? args[5] : std::string());
    }
    return decodeCode(args);
}
