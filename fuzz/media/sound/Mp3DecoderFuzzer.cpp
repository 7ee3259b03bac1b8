// Outside bytes as an MPEG audio stream: fed to the decoder whole or in
// pieces (the first byte picks the piece size), decoded to the end, and read
// for the sample count of a sound definition. Every frame's 16-bit output
// must match its synthesis output in size.
//
// Corpus: lame-encoded files, from make-corpus.sh in this folder (the
// build writes them into its mp3-seeds).

#include "fuzz/support/FuzzCheck.h"
#include "media/sound/Mp3WholeDecode.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = data[0] < 128 ? 0 : size_t(data[0] - 127) * 7;
    const Mp3WholeDecode decoded = decodeWholeMp3(data + 1, size - 1, piece, true);
    fuzz::fuzzCheck(decoded.pcm.size() == decoded.fixed.size());
    fuzz::fuzzCheck(decoded.frames == 0 || decoded.channels == 1 || decoded.channels == 2);

    SoundDef def;
    def.format = SoundFormat::make(SoundCodec::Mp3, data[0] & 3, true, data[0] & 4);
    def.data = data + 1;
    def.dataLength = int32_t(size - 1);
    def.sampleCount = INT32_MAX;
    validateSampleCount(def);
    fuzz::fuzzCheck(def.sampleCount >= 0 && def.durationSamples >= 0);
    return 0;
}
