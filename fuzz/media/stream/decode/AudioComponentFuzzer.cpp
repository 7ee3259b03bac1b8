// Random audio packets into the stream's audio component (AAC through
// libavcodec), with pulls of random sizes, flushes, format changes and
// ends in between. The first byte picks the sound format code. Then
// records: an operation byte, a 16-bit time, an 8-bit length and the
// payload (a flags byte and the codec data). Operation bit 0 submits,
// bit 1 pulls until nothing comes, bit 2 flushes, bit 3 announces a format
// change of the code in bits 4-7.
//
// A pull never writes past its capacity; a refused packet stays the
// caller's; the component ends holding no packet once it is released.
//
// Corpus: audio-seeds/ (hand-made Nellymoser, PCM, ADPCM, MP3 headers and
// AAC configuration records).

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/MediaSample.h"
#include "platform/mediadecode/AacSoundDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace media::stream;

namespace {

constexpr uint32_t kCodes[] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 160, 176, 0, 32, 160, 80, 16};
constexpr size_t kGuardBytes = 64;

void pullAll(MediaComponent* c, uint32_t capacity)
{
    std::vector<uint8_t> buffer(size_t(capacity) + kGuardBytes, 0xA5);
    for (int i = 0; i < 4096; ++i) {
        PcmRequest r {buffer.data(), capacity, 0, 0};
        const bool produced = c->pullSamples(&r);
        fuzz::fuzzCheck(r.written <= capacity);
        for (size_t g = capacity; g < buffer.size(); ++g)
            fuzz::fuzzCheck(buffer[g] == 0xA5);
        if (!produced || r.written == 0)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MediaComponent* c = platform::makeAudioComponentWithAac(nullptr);
    MediaFormat input;
    input.codecId = kNoVideo;
    input.outputKind = int32_t(kCodes[data[0] & 15]);
    input.mediaKind = 2;
    MediaFormat output;
    output.sampleRate = 22050;
    output.channelCount = uint8_t(1 + (data[0] >> 4 & 1));
    output.bytesPerSample = 2;
    c->configure(input, &output);
    size_t at = 1;
    while (at + 4 <= size) {
        const uint8_t op = data[at];
        const uint32_t time = uint32_t(data[at + 1]) << 8 | data[at + 2];
        const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
        at += 4;
        if (op & 1) {
            auto bytes = std::make_unique<uint8_t[]>(length + 1);
            std::memcpy(bytes.get(), data + at, length);
            MediaSample* sample = MediaSample::decodedAudio(time, std::move(bytes), uint32_t(length), false);
            sample->codec = input.outputKind == int32_t(kSoundAac) ? 2 : 1;
            sample->retain();
            const bool taken = c->submit(sample, false);
            fuzz::fuzzCheck(sample->refCount() >= 1);
            if (!taken)
                fuzz::fuzzCheck(sample->refCount() == 2);
            sample->release();
            if (!taken)
                sample->release();
        }
        at += length;
        if (op & 2)
            pullAll(c, 1 + uint32_t(time % 9000));
        if (op & 4)
            c->resetOutput(int32_t(time));
        if (op & 8) {
            input.outputKind = int32_t(kCodes[op >> 4]);
            c->outputFormat(input, &output);
            MediaSample* change = MediaSample::marker(MediaSample::kAudioFormatChange, time);
            if (!c->submit(change, false))
                change->release();
        }
    }
    c->endOfStream();
    c->release();
    return 0;
}
