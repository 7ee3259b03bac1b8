// Random samples submitted to a software video component: the first byte
// picks the codec (H.263-style, screen video 1 or 2) and the deblocking
// value; then records of a kind byte, a 16-bit timestamp, a 16-bit length
// and the payload. A kind byte with bit 7 set takes the waiting frame
// first (bit 6 also resets the output to the sample's time). The
// component must refuse a sample only while a frame waits, a frame taken
// must hold content, and every surface it hands out must come back.
//
// Corpus: seeds/ (records around screen-video packets of libavcodec's
// encoders and hand-made H.263-style pictures).

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/ScreenVideoMediaComponent.h"
#include "media/stream/decode/SorensonMediaComponent.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/tags/KmxTag.h"
#include "tests/media/stream/decode/MemorySurfaces.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace media::stream;

namespace {

constexpr int32_t kCodecs[] = { kCodecSorenson, kCodecScreenVideo, kCodecScreenVideo2 };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::recursive_mutex lock;
    test::MemorySurfaceFactory view;
    StreamEventSink sink;
    {
        StreamFrameAllocator allocator(lock, nullptr, &view, false);
        MediaFormat format;
        format.codecId = kCodecs[(data[0] & 0x0F) % 3];
        format.outputKind = kOutputKindVideo;
        format.mediaKind = kMediaKindVideo;
        format.options = uint32_t(data[0] >> 4) << 1;
        format.allocator = &allocator;
        format.eventSink = &sink;
        VideoMediaComponent* component = format.codecId == kCodecSorenson ? static_cast<VideoMediaComponent*>(new SorensonMediaComponent(nullptr))
                                                                          : new ScreenVideoMediaComponent(nullptr);
        fuzz::fuzzCheck(component->configure(format, nullptr));
        size_t at = 1;
        while (at + 5 <= size) {
            const uint8_t kind = data[at];
            const uint32_t time = uint32_t(data[at + 1] << 8 | data[at + 2]);
            const uint32_t length = uint32_t(std::min<size_t>(size_t(data[at + 3] << 8 | data[at + 4]), size - at - 5));
            const uint8_t* payload = data + at + 5;
            at += 5 + length;
            if (kind & 0x80) {
                DecodedFrame frame;
                const bool waiting = component->frameReady();
                fuzz::fuzzCheck(component->takeFrame(0, &frame) == waiting);
                fuzz::fuzzCheck(!waiting || frame.hasContent());
                component->releaseFrame(&frame);
                if (kind & 0x40)
                    component->resetOutput(int32_t(time));
            }
            auto tag = std::make_unique<KmxTag>(length);
            tag->setKind((kind & 0x3F) == MediaSample::kVideoFormatChange ? uint8_t(MediaSample::kVideoFormatChange) : KmxTag::kVideo);
            fuzz::fuzzCheck(tag->append(payload, length));
            tag->setTimestamp(time);
            MediaSample* sample = MediaSample::fromTag(std::move(tag), MediaSample::kInterFrame, 1);
            const bool waiting = component->frameReady() && sample->kind != MediaSample::kVideoFormatChange;
            const bool taken = component->submit(sample, false);
            fuzz::fuzzCheck(taken != waiting);
            if (!taken)
                sample->release();
        }
        component->release();
        allocator.reset();
    }
    fuzz::fuzzCheck(view.liveBitmaps == 0);
    return 0;
}
