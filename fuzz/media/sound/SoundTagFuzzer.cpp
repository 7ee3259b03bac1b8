// Outside bytes as the body of a movie's DefineSound tag after the
// character id: an accepted definition borrows its data from inside the
// body, never claims more samples than its data holds, and decodes to its
// end through the decoder of its codec without a fault.
//
// Corpus: sound tag bodies, e.g. the lab movie's (qvxdump lists them).

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/SoundDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SoundDef def;
    if (!soundDefFromTagBody(data, int32_t(size), def))
        return 0;
    if (def.data < data || def.data + def.dataLength != data + size || def.sampleCount < 0)
        std::abort();
    if (def.durationSamples < def.sampleCount)
        std::abort();
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::create(def.format & SoundFormat::kCodecMask);
    if (!decoder)
        return 0;
    decoder->start(&def, 0, 0);
    std::vector<int16_t> out(2 * 1024);
    for (int32_t done = 0, rounds = 0; done < def.sampleCount && rounds < 4096; ++rounds) {
        const int32_t got = decoder->decode(out.data(), 1024, 0);
        if (got <= 0)
            break;
        done += got;
    }
    return 0;
}
