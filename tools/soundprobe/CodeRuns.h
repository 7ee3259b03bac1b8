#pragma once
// What soundprobe runs for a format code: the sound decoder over a file's
// bytes as the data of one sound (or of a stream of blocks), and the G.711
// encoder over WAV samples.

#include <cstdint>
#include <string>
#include <vector>

namespace media::soundprobe {

struct DecodeRequest {
    // The format code (the codec bits of the format word).
    uint32_t code = 0;
    int32_t rate = 44100;
    bool stereo = false;
    bool sixteenBit = true;
    // G.711: the bytes of each block.
    int32_t blockBytes = 160;
};

struct DecodedSound {
    std::vector<int16_t> samples;
    int32_t rate = 0;
    int32_t channels = 1;
};

struct Wav16 {
    std::vector<int16_t> samples;
    int32_t rate = 0;
    int32_t channels = 0;
};

// pcm, adpcm, mp3, pcmle, nellymoser16k, nellymoser8k, nellymoser, alaw,
// ulaw, speex.
bool codeByName(const std::string& name, uint32_t& code);
bool isDeclaredRate(int32_t rate);

DecodedSound decodeSound(const DecodeRequest& request, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> encodeG711(const std::vector<int16_t>& samples, bool alaw);
// 64-byte packets of 256 samples each.
std::vector<uint8_t> encodeNellymoser(const std::vector<int16_t>& samples);

// A 16-bit PCM WAV file; false for anything else.
bool readWav16(const std::vector<uint8_t>& file, Wav16& out);

} // namespace media::soundprobe
