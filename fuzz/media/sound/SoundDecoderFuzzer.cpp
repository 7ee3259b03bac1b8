// Outside bytes as the data of a sound: the first byte picks the format
// code, the second the format flags (stereo, 16-bit, rate index) and the
// call pattern; the rest is the data. The decoder is started, asked for
// frames, made to skip and to conceal, restarted, and must never answer
// more frames than were asked for.

#include "fuzz/support/FuzzCheck.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/SoundDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace media;

namespace {

constexpr SoundCodec kCodes[] = {
    SoundCodec::Pcm, SoundCodec::Adpcm, SoundCodec::Mp3, SoundCodec::PcmLittleEndian, SoundCodec::Nellymoser16k, SoundCodec::Nellymoser8k,
    SoundCodec::Nellymoser, SoundCodec::G711ALaw, SoundCodec::G711MuLaw, SoundCodec::Speex,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const SoundCodec codec = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    const uint8_t flags = data[1];
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::create(uint32_t(codec) << SoundFormat::kCodecShift);
    fuzz::fuzzCheck(decoder != nullptr);
    // The data in its own allocation, so a read past it is caught.
    const std::vector<uint8_t> bytes(data + 2, data + size);
    SoundDef def;
    def.format = SoundFormat::make(codec, (flags >> 2) & 3, flags & 2, flags & 1);
    def.data = bytes.empty() ? nullptr : bytes.data();
    def.dataLength = int32_t(bytes.size());
    def.sampleCount = 1 << 16;
    def.latencySeek = flags & 0x40 ? 700 : 0;
    validateSampleCount(def);

    std::vector<int16_t> out(4096 * 2);
    for (int32_t round = 0; round < 2; ++round) {
        decoder->start(&def, 1, round);
        int32_t given = 0;
        for (int32_t call = 0; call < 24 && given < 40000; ++call) {
            const int32_t ask = 1 + (call * 997 + flags * 31) % 4000;
            if (flags & 0x80 && call % 5 == 1) {
                decoder->decode(nullptr, ask * 3, 0);
                continue;
            }
            const int32_t n = call % 7 == 6 ? decoder->decodeOrConceal(out.data(), ask) : decoder->decode(out.data(), ask, 0);
            fuzz::fuzzCheck(n >= 0 && n <= ask);
            given += n;
        }
        decoder->activity();
        decoder->status();
    }
    return 0;
}
