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
#include "base/WholeFile.h"
#include "base/commandline/ToolOptions.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace media;

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "fixed", "OUT.f32", "decode mp3: also the frame decoder's output before conversion, as raw floats" },
    { "rate", "HZ", "the declared rate: 5512, 11025, 22050 or 44100 (default: 44100; runs the sound decoder)" },
    { "stereo", "", "the data is declared stereo" },
    { "8bit", "", "the data is declared 8-bit" },
    { "block", "BYTES", "G.711 data is taken in blocks of BYTES (default: 160)" },
};

constexpr std::string_view kExamples[] = {
    "soundprobe decode mp3 build/release/lab/assets/sounds/Au_Begin.mp3 begin.wav",
    "soundprobe encode alaw begin.wav begin.alaw",
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "soundprobe",
    .arguments = "decode CODE IN OUT.wav | encode nellymoser|alaw|ulaw IN.wav OUT",
    .about = "Runs the sound engine's decoders (CODE: pcm, adpcm, mp3, pcmle, nellymoser16k, nellymoser8k, nellymoser,\n"
             "alaw, ulaw, speex) and encoders over a file and prints one line saying what was written.",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 4,
    .maxArguments = 4,
};

int usage(const std::string& why) { return qorex::tools::usageError(kSpec.name, why); }

bool readFile(const std::string& path, std::vector<uint8_t>& out)
{
    const std::optional<std::string> bytes = qorex::tools::readInputFile(kSpec.name, path);
    if (!bytes)
        return false;
    out.assign(bytes->begin(), bytes->end());
    return true;
}

// The status of a run whose output at 'path' could not be written.
int cannotWrite(const std::string& path, const std::string& reason)
{
    return qorex::tools::fail(kSpec.name, path + ": cannot write: " + reason);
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
        return 1;
    const Mp3WholeDecode decoded = decodeWholeMp3(bytes.data(), bytes.size(), 0, !fixedPath.empty());
    if (decoded.frames == 0)
        return fail("no MPEG audio frame in", in);
    std::string reason;
    if (!soundprobe::writeWav16(wav, decoded.pcm, decoded.sampleRate, decoded.channels, reason))
        return cannotWrite(wav, reason);
    if (!fixedPath.empty() && !base::writeWholeFile(fixedPath, decoded.fixed.data(), decoded.fixed.size() * sizeof(float), reason))
        return cannotWrite(fixedPath, reason);
    std::printf("frames %d rate %d channels %d samples %zu lost-sync %d errors %d\n", decoded.frames, decoded.sampleRate, decoded.channels,
                decoded.pcm.size() / size_t(decoded.channels), decoded.lostSync, decoded.errors);
    return 0;
}

int decodeCode(const qorex::tools::ToolOptions& options)
{
    const std::vector<std::string>& args = options.arguments();
    soundprobe::DecodeRequest request;
    if (!soundprobe::codeByName(args[1], request.code))
        return options.badValue("decode", args[1], "a sound code (pcm, adpcm, mp3, pcmle, nellymoser16k, nellymoser8k, "
                                                   "nellymoser, alaw, ulaw, speex)");
    request.stereo = options.has("stereo");
    request.sixteenBit = !options.has("8bit");
    int status = 0;
    int64_t rate = request.rate, block = request.blockBytes;
    if (!options.integer("rate", 1, 1 << 20, rate, status) || !options.integer("block", 1, 1 << 20, block, status))
        return status;
    if (!soundprobe::isDeclaredRate(int(rate)))
        return options.badValue("rate", std::to_string(rate), "5512, 11025, 22050 or 44100");
    request.rate = int(rate);
    request.blockBytes = int(block);
    std::vector<uint8_t> bytes;
    if (!readFile(args[2], bytes))
        return 1;
    const soundprobe::DecodedSound sound = soundprobe::decodeSound(request, bytes);
    std::string reason;
    if (!soundprobe::writeWav16(args[3], sound.samples, sound.rate, sound.channels, reason))
        return cannotWrite(args[3], reason);
    std::printf("frames %zu rate %d channels %d\n", sound.samples.size() / size_t(sound.channels), sound.rate, sound.channels);
    return 0;
}

int encode(const std::vector<std::string>& args)
{
    const bool alaw = args[1] == "alaw";
    const bool nelly = args[1] == "nellymoser";
    if (!alaw && !nelly && args[1] != "ulaw")
        return usage("encode takes nellymoser, alaw or ulaw, not '" + args[1] + "'");
    std::vector<uint8_t> bytes;
    if (!readFile(args[2], bytes))
        return 1;
    soundprobe::Wav16 wav;
    if (!soundprobe::readWav16(bytes, wav) || wav.channels != 1)
        return fail("not a 16-bit mono WAV file:", args[2]);
    const std::vector<uint8_t> codes = nelly ? soundprobe::encodeNellymoser(wav.samples) : soundprobe::encodeG711(wav.samples, alaw);
    std::string reason;
    if (!base::writeWholeFile(args[3], codes.data(), codes.size(), reason))
        return cannotWrite(args[3], reason);
    std::printf("bytes %zu\n", codes.size());
    return 0;
}

} // namespace

static int runTool(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> options = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::vector<std::string>& args = options->arguments();
    const bool soundDecoderOptions = options->has("rate") || options->has("stereo") || options->has("8bit") || options->has("block");
    if (args[0] == "encode") {
        if (soundDecoderOptions || options->has("fixed"))
            return usage("encode takes no options");
        return encode(args);
    }
    if (args[0] != "decode")
        return usage("the first argument is decode or encode, not '" + args[0] + "'");
    if (options->has("fixed") && (args[1] != "mp3" || soundDecoderOptions))
        return usage("--fixed is for the MPEG frame decoder alone (decode mp3 without other options)");
    if (args[1] == "mp3" && !soundDecoderOptions)
        return decodeMp3Frames(args[2], args[3], options->value("fixed").value_or(""));
    return decodeCode(*options);
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
