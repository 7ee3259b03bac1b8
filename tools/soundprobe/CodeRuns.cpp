/*
 * Runs a sound decoder over raw bytes and collects its output as interleaved 16-bit samples, and
 * holds the encoders and the WAV reader for the opposite direction. Callers turn a name into a
 * format code and check the declared rate first, since decoding takes both as given. Failure shows
 * as a false result, or as output that is empty or ends early, with no reason given.
 */
#include "tools/soundprobe/CodeRuns.h"

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/SoundDecoder.h"
#include "media/sound/g711/G711.h"
#include "media/sound/speech/SpeechCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace media::soundprobe {

namespace {

struct Named {
    const char* name;
    SoundCodec codec;
};

constexpr Named kCodes[] = {
    {"pcm", SoundCodec::Pcm},        {"adpcm", SoundCodec::Adpcm},        {"mp3", SoundCodec::Mp3}, {"pcmle", SoundCodec::PcmLittleEndian},
    {"alaw", SoundCodec::G711ALaw}, {"ulaw", SoundCodec::G711MuLaw}, {"speex", SoundCodec::Speex},
    {"nellymoser16k", SoundCodec::Nellymoser16k}, {"nellymoser8k", SoundCodec::Nellymoser8k}, {"nellymoser", SoundCodec::Nellymoser},
};

// Little-endian, with no bounds check: the caller makes sure the bytes are there. Through u32At,
// 44 AC 00 00 reads as 0xAC44, or 44100.
uint32_t u16At(const std::vector<uint8_t>& b, size_t at) { return b[at] | uint32_t(b[at + 1]) << 8; }
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) { return u16At(b, at) | u16At(b, at + 2) << 16; }

} // namespace

// On an unknown name 'code' keeps its old value.
bool codeByName(const std::string& name, uint32_t& code)
{
    for (const Named& n : kCodes) {
        if (name == n.name) {
            code = uint32_t(n.codec);
            return true;
        }
    }
    return false;
}

// The four rates that decodeSound tells apart; it gives any other the index of 44100.
bool isDeclaredRate(int32_t rate)
{
    return rate == 5512 || rate == 11025 || rate == 22050 || rate == 44100;
}

DecodedSound decodeSound(const DecodeRequest& request, const std::vector<uint8_t>& bytes)
{
    const int32_t rateIndex = request.rate == 5512 ? 0 : request.rate == 11025 ? 1 : request.rate == 22050 ? 2 : 3;
    const SoundCodec codec = SoundCodec(request.code);
    const bool g711 = codec == SoundCodec::G711ALaw || codec == SoundCodec::G711MuLaw;
    const bool speex = codec == SoundCodec::Speex;
    const bool nelly = codec == SoundCodec::Nellymoser16k || codec == SoundCodec::Nellymoser8k || codec == SoundCodec::Nellymoser;
    // These codecs are declared mono even when stereo is asked for.
    const bool mono = g711 || speex || nelly;
    SoundDef def;
    def.format = SoundFormat::make(codec, rateIndex, request.sixteenBit, request.stereo && !mono);
    def.data = bytes.data();
    def.dataLength = int32_t(bytes.size());
    validateSampleCount(def);
    // For PCM this becomes the total at which the loop below stops.
    if (codec != SoundCodec::Mp3 && codec != SoundCodec::Adpcm)
        def.sampleCount = int32_t(def.durationSamples);

    DecodedSound out;
    out.channels = SoundFormat::channels(def.format);
    // Codecs with a rate of their own override the declared one: ulaw declared at 44100 still
    // gives 8000.
    out.rate = g711 || codec == SoundCodec::Nellymoser8k ? 8000
               : speex || codec == SoundCodec::Nellymoser16k ? 16000
                                                               : SoundFormat::sampleRate(def.format);
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::create(request.code << SoundFormat::kCodecShift);
    // Channels and rate are already set here, so the result is usable but holds no samples.
    if (!decoder)
        return out;
    constexpr int32_t kPiece = 1024;
    std::vector<int16_t> piece(size_t(kPiece) * 2);
    // blockBytes must be above 0, or the loop would not advance. 400 bytes in blocks of 160 are
    // taken as 160, 160 and 80.
    if (g711) {
        // A stream of blocks, one start() each.
        for (size_t at = 0; at < bytes.size(); at += size_t(request.blockBytes)) {
            def.data = bytes.data() + at;
            def.dataLength = int32_t(std::min(bytes.size() - at, size_t(request.blockBytes)));
            decoder->start(&def, at == 0, 0);
            const int32_t n = decoder->decode(piece.data(), kPiece, 0);
            out.samples.insert(out.samples.end(), piece.begin(), piece.begin() + n);
        }
        return out;
    }
    decoder->start(&def, 1, 1);
    // PCM and ADPCM decode the count of their data; the others until they
    // give nothing more.
    const bool counted = codec == SoundCodec::Pcm || codec == SoundCodec::PcmLittleEndian || codec == SoundCodec::Adpcm;
    const int64_t total = counted ? def.sampleCount : INT32_MAX;
    for (int64_t done = 0; done < total;) {
        // want, n and done count frames; the samples to copy are that many times the channels.
        const int32_t want = int32_t(std::min<int64_t>(kPiece, total - done));
        std::fill(piece.begin(), piece.end(), 0);
        const int32_t n = std::min(decoder->decode(piece.data(), want, 0), want);
        if (n <= 0)
            break;
        if (!request.sixteenBit && counted) {
            // 8-bit PCM is handed through as bytes: widen it for the file.
            const auto* raw = reinterpret_cast<const uint8_t*>(piece.data());
            // Unsigned bytes centre on 128: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
            for (int32_t i = 0; i < n * out.channels; ++i)
                out.samples.push_back(int16_t((int32_t(raw[i]) - 128) << 8));
        } else {
            out.samples.insert(out.samples.end(), piece.begin(), piece.begin() + n * out.channels);
        }
        done += n;
    }
    return out;
}

std::vector<uint8_t> encodeNellymoser(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    SpeechCodecHandle* encoder = nullptr;
    if (SpeechCodec::createEncoder(&encoder) != SpeechCodec::kOk)
        return out;
    std::vector<int16_t> packet(SpeechCodec::kPacketSamples);
    uint8_t bytes[SpeechCodec::kPacketBytes];
    // With 256 samples to a packet, 600 samples make three, the last with 88 samples and 168
    // zeros.
    for (size_t at = 0; at < samples.size(); at += packet.size()) {
        // The last packet is padded with silence.
        std::fill(packet.begin(), packet.end(), 0);
        std::copy(samples.begin() + long(at), samples.begin() + long(std::min(samples.size(), at + packet.size())), packet.begin());
        SpeechPacket p;
        p.samples = packet.data();
        p.data = bytes;
        p.dataLength = sizeof bytes;
        // A failed packet ends the run; those before it are kept, and the encoder is still
        // destroyed.
        if (SpeechCodec::encode(encoder, &p) != SpeechCodec::kOk)
            break;
        out.insert(out.end(), bytes, bytes + sizeof bytes);
    }
    SpeechCodec::destroyEncoder(&encoder);
    return out;
}

std::vector<uint8_t> encodeG711(const std::vector<int16_t>& samples, bool alaw)
{
    std::vector<uint8_t> out;
    out.reserve(samples.size());
    for (int16_t s : samples)
        out.push_back(alaw ? g711LinearToAlaw(s) : g711LinearToUlaw(s));
    return out;
}

bool readWav16(const std::vector<uint8_t>& file, Wav16& out)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = u32At(file, at + 4);
        const size_t body = at + 8;
        // The size is compared with what is left of the file, which cannot wrap because the loop
        // condition keeps body within it.
        if (size > file.size() - body)
            return false;
        // The fields read lie at 0 (format tag, 1 for PCM), 2 (channels), 4 (rate) and 14 (bits
        // per sample), hence at least 16 bytes.
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (u16At(file, body) != 1 || u16At(file, body + 14) != 16)
                return false;
            out.channels = int32_t(u16At(file, body + 2));
            out.rate = int32_t(u32At(file, body + 4));
            format = out.channels > 0;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0 && format) {
            // Only a data chunk after a usable format chunk is taken, and the first such one ends
            // the search. An odd last byte is dropped.
            out.samples.resize(size / 2);
            std::memcpy(out.samples.data(), file.data() + body, out.samples.size() * 2);
            return true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    // out.channels and out.rate may have been set even though no samples were found.
    return false;
}

} // namespace media::soundprobe
