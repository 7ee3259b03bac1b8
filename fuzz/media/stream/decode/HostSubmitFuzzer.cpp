// Random tags of every kind pushed into a configured decoder host, with its
// loops' passes, frame pulls, flushes and ends of stream in between. The
// first byte picks the video codec (H.263-style, screen video 1 or 2,
// H.264), whether there is audio and the queue span. Then records: an
// operation byte, a 16-bit time, an 8-bit length and the payload. The
// operation's low three bits pick the kind (audio, video, gap, audio
// format, video format, data, another); bit 3 runs both loops' passes,
// bit 4 takes and gives back the due frames, bit 5 flushes to the time,
// bit 6 announces the end of the stream.
//
// Every frame the host hands out must name its decoder and hold a planar
// picture; a refused tag stays the caller's; the host's end gives every
// surface back.
//
// Corpus: seeds/ (records around H.264 tags that libx264 made, screen
// video and hand-made H.263-style pictures).

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "platform/mediadecode/AvcDecoderComponent.h"
#include "tests/media/stream/decode/HostSetUp.h"

#include <climits>
#include <cstddef>
#include <cstdint>

using namespace media::stream;

namespace {

constexpr int32_t kCodecs[] = { kCodecSorenson, kCodecScreenVideo, kCodecScreenVideo2, kCodecAvc };
constexpr uint8_t kKinds[] = { 8, 9, 10, 11, 12, 18, 15, 0 };
constexpr int32_t kVideoCodecIds[] = { 2, 3, 4, 5, 6, 7, 0, 2048 };

MediaSample* sampleOf(uint8_t kind, uint32_t time, const uint8_t* payload, uint32_t length)
{
    if (kind == MediaSample::kVideoFormatChange) {
        MediaSample* change = MediaSample::marker(kind, time);
        change->videoCodecId = uint32_t(kVideoCodecIds[(length ? payload[0] : 0) & 7]);
        return change;
    }
    if (kind == MediaSample::kAudioFormatChange) {
        MediaSample* change = MediaSample::marker(kind, time);
        change->audioFormat = length > 0 ? uint32_t(payload[0]) << 4 : 2048;
        change->codec = length > 2 ? uint32_t(payload[1]) << 8 | payload[2] : 44100;
        change->channels = length > 3 ? payload[3] | uint32_t(payload[3] & 3) << 8 : 0x202;
        return change;
    }
    uint32_t sampleClass = MediaSample::kInterFrame;
    if (length > 1 && payload[1] == 0)
        sampleClass = MediaSample::kConfiguration;
    else if (length > 0 && payload[0] >> 4 == 1)
        sampleClass = MediaSample::kKeyframe;
    const uint32_t headerBytes = length > 0 && (payload[0] & 0x0F) == kCodecAvc ? 5 : 1;
    return media::stream::test::sampleOverTag(kind, time, sampleClass, { payload, length }, headerBytes);
}

void takeFrames(VideoDecoderHost& host, int32_t time)
{
    DecodedFrame frame;
    while (host.takeFrame(time, &frame)) {
        fuzz::fuzzCheck(frame.owner != nullptr && frame.planar != nullptr);
        host.releaseFrame(&frame);
        fuzz::fuzzCheck(frame.owner == nullptr && frame.planar == nullptr);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::recursive_mutex lock;
    StreamFrameAllocator allocator(lock, nullptr, nullptr, false);
    media::stream::test::PcmAudioComponent::latest = nullptr;
    platform::AvcDecoderProvider provider;
    {
        media::stream::test::HostRef host = media::stream::test::makeHost(VideoDecoderHost::Threading::Inline);
        MediaFormat description =
            media::stream::test::hostDescription(kCodecs[data[0] & 3], data[0] & 4 ? 48 : kNoAudio, nullptr, &provider, &allocator);
        description.maxQueueSpan = data[0] & 8 ? 200 : 0;
        fuzz::fuzzCheck(host->configure(description, nullptr));
        size_t at = 1;
        while (at + 5 <= size) {
            const uint8_t operation = data[at];
            const uint32_t time = uint32_t(data[at + 1]) << 8 | data[at + 2];
            uint32_t length = uint32_t(data[at + 3]) << 8 | data[at + 4];
            at += 5;
            if (length > size - at)
                length = uint32_t(size - at);
            if (MediaSample* sample = sampleOf(kKinds[operation & 7], time, data + at, length)) {
                sample->retain();
                const bool taken = host->submit(sample, false);
                // A refused sample is still the caller's: its own reference and ours.
                fuzz::fuzzCheck(taken || sample->refCount() == 2);
                sample->release();
                if (!taken)
                    sample->release();
            }
            at += length;
            if (operation & 0x08) {
                host->runAudioPass();
                host->runVideoPass();
            }
            if (operation & 0x10)
                takeFrames(*host, operation & 1 ? INT32_MAX : int32_t(time));
            if (operation & 0x20)
                host->resetOutput(int32_t(time));
            if (operation & 0x40)
                host->endOfStream();
        }
        for (int pass = 0; pass < 4; ++pass) {
            host->runAudioPass();
            host->runVideoPass();
            takeFrames(*host, INT32_MAX);
        }
    }
    allocator.reset();
    return 0;
}
