// The media component base, the placeholder and the software video
// components (H.263-style and screen video) over real pictures, frame
// allocators and in-memory surfaces.

#include "media/stream/decode/FrameSurfaces.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/stream/decode/ScreenVideoMediaComponent.h"
#include "media/stream/decode/SorensonMediaComponent.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/tags/KmxTag.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"
#include "tests/media/stream/decode/MemorySurfaces.h"
#include "tests/media/video/codecs/BitWriter.h"
#include "tests/media/video/codecs/ScreenVideoWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace media::stream {
namespace {

using video::test::appendRecord;
using video::test::Bytes;
using video::test::screenHeader;
using video::test::solidPixels;
using video::test::zlibOf;

// The payload's own first byte already holds the frame type and codec, so nothing is put in front
// of it here. The sample is flagged kKeyframe whatever that byte says, even for the frame type 2
// and frame type 0 payloads below. The caller owns the result until a submit returns true; after a
// refusal it must submit it again or release it.
MediaSample* videoSample(const Bytes& payload, uint32_t time, uint32_t headerBytes = 1)
{
    auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
    tag->setKind(KmxTag::kVideo);
    EXPECT_TRUE(tag->append(payload.data(), uint32_t(payload.size())));
    tag->setTimestamp(time);
    return MediaSample::fromTag(std::move(tag), MediaSample::kKeyframe, headerBytes);
}

// An H.263-style payload: the codec byte, then the picture.
Bytes h263Payload(const std::vector<uint8_t>& picture, uint8_t frameType = 1)
{
    // The shift binds tighter than the or: frame type 1 gives 16 plus the codec number, while
    // frame type 0 leaves the codec number alone, a byte below 16.
    Bytes payload { uint8_t(frameType << 4 | kCodecSorenson) };
    payload.insert(payload.end(), picture.begin(), picture.end());
    return payload;
}

// What a component under test is wired to. The allocator is given the lock and the view, so both
// are declared before it and outlive it. Tests that configure a real component declare it after
// their Stream or release it by hand, so it is gone before the allocator and sink its format
// points to.
struct Stream {
    std::recursive_mutex lock;
    test::MemorySurfaceFactory view;
    StreamFrameAllocator allocator { lock, nullptr, &view, false };
    StreamEventSink sink;

    // Gives a format the video components accept when the codec is theirs. It borrows this
    // Stream's allocator and sink, and leaves the size hints at their defaults; a test that wants
    // a refusal or a set size changes single fields of the copy.
    MediaFormat format(int32_t codec)
    {
        MediaFormat f;
        f.codecId = codec;
        f.outputKind = kOutputKindVideo;
        f.mediaKind = kMediaKindVideo;
        f.allocator = &allocator;
        f.eventSink = &sink;
        return f;
    }
};

// Components are counted references, so the owner gives its reference back with release() instead
// of deleting the object. An extra retain() needs its own release(), or the component outlives the
// owner.
template <class Component>
struct Released {
    void operator()(Component* c) const { c->release(); }
};
template <class Component>
using Owned = std::unique_ptr<Component, Released<Component>>;

// The placeholder still answers the format query with true but names no video codec, and it fails
// at whatever would need a decoder.
TEST(MediaComponent, ThePlaceholderRefusesAndTheBaseDefaultsHold)
{
    Owned<MediaComponent> placeholder(makePlaceholderComponent());
    Stream stream;
    FormatLists lists;
    CapabilityRecord capabilities;
    EXPECT_TRUE(placeholder->describeFormats(&lists, &capabilities));
    EXPECT_TRUE(lists.videoCodecs.empty());
    EXPECT_FALSE(placeholder->configure(stream.format(kCodecSorenson), nullptr));
    MediaSample* sample = videoSample({ 0x12, 0 }, 0);
    EXPECT_FALSE(placeholder->submit(sample, false));   // refused: still the caller's
    EXPECT_EQ(sample->refCount(), 1);
    sample->release();
    EXPECT_TRUE(placeholder->releaseHeldOutput());
    DecodedFrame frame;
    EXPECT_FALSE(placeholder->takeFrame(0, &frame));
    // The text is filled beforehand so that a refused call that cleared it would show up too.
    std::string text = "kept";
    EXPECT_FALSE(placeholder->describeDecoder(&text));
    EXPECT_EQ(text, "kept");
    // One reference is the owner's and one is taken here. It is given back at once, so that the
    // owner's release is the last.
    placeholder->retain();
    EXPECT_EQ(placeholder->refCount(), 2);
    placeholder->release();
}

TEST(VideoMediaComponent, ConfigureTakesOnlyVideoAndTheComponentsCodecs)
{
    Stream stream;
    struct Case {
        int32_t codec, mediaKind, outputKind;
        bool screen, accepted;
    };
    // Each refused row differs from an accepted one in a single field: for screen video the codec,
    // then the media kind, then the output kind, and for the Sorenson component the codec. A
    // refusal can therefore be put down to that field.
    const Case cases[] = {
        { kCodecScreenVideo, 2, 2048, true, true },  { kCodecScreenVideo2, 2, 2048, true, true }, { kCodecSorenson, 2, 2048, true, false },
        { kCodecScreenVideo, 1, 2048, true, false }, { kCodecScreenVideo, 2, 1, true, false },    { kCodecSorenson, 2, 2048, false, true },
        { kCodecVp6, 2, 2048, false, false },
    };
    for (const Case& c : cases) {
        MediaFormat f = stream.format(c.codec);
        f.mediaKind = c.mediaKind;
        f.outputKind = c.outputKind;
        // The two branches have different pointer types, so one is cast to the base and the other
        // converts to it.
        MediaComponent* component =
            c.screen ? static_cast<MediaComponent*>(new ScreenVideoMediaComponent(nullptr)) : new SorensonMediaComponent(nullptr);
        CapabilityRecord capabilities;
        // The capabilities are asked for before configure, and with no format lists: a null there
        // is accepted.
        EXPECT_TRUE(component->describeFormats(nullptr, &capabilities));
        EXPECT_EQ(capabilities.videoMediaKind, 2);
        EXPECT_EQ(component->configure(f, nullptr), c.accepted) << c.codec << " " << c.mediaKind << " " << c.outputKind;
        component->release();
    }
    Owned<SorensonMediaComponent> sorenson(new SorensonMediaComponent(nullptr));
    std::string text;
    EXPECT_TRUE(sorenson->describeDecoder(&text));
    EXPECT_EQ(text, "Software,Sorenson,Sorenson,,");
    Owned<ScreenVideoMediaComponent> screen(new ScreenVideoMediaComponent(nullptr));
    EXPECT_FALSE(screen->describeDecoder(&text));
}

// A one-block 16 x 16 screen-video payload of one colour, or of two blocks
// (32 x 16) whose second carries no data.
Bytes screenPayload(uint32_t rgb, bool secondBlockEmpty = false)
{
    // Blocks are 16 x 16, so a width of 32 makes a grid of two blocks side by side and a width of
    // 16 makes one. The payload needs one record for each block, which is why the wide picture
    // gets an empty second record.
    Bytes p = screenHeader(1, kCodecScreenVideo, 16, secondBlockEmpty ? 32 : 16, 16, 16);
    appendRecord(p, zlibOf(solidPixels(16, 16, rgb)));
    if (secondBlockEmpty)
        appendRecord(p, {});
    return p;
}

// One frame's whole course: submit decodes it, takeFrame hands it out and makes room, releaseFrame
// returns its bitmap. It runs for both row orders of the surface, and the same pixels must be read
// back at the same places.
TEST(ScreenVideoMediaComponent, DecodesIntoBitmapsOneFrameAtATime)
{
    for (const bool bottomUp : { false, true }) {
        Stream stream;
        stream.view.bottomUp = bottomUp;
        Owned<ScreenVideoMediaComponent> component(new ScreenVideoMediaComponent(nullptr));
        ASSERT_TRUE(component->configure(stream.format(kCodecScreenVideo), nullptr));
        ASSERT_TRUE(component->submit(videoSample(screenPayload(0x4080C0, true), 100), false));
        EXPECT_TRUE(component->frameReady());

        // While a frame waits every sample is refused and stays the caller's.
        MediaSample* waiting = videoSample(screenPayload(0x010203), 140);
        // The refusal must not touch the reference count, since this very sample is submitted
        // again below.
        EXPECT_FALSE(component->submit(waiting, false));
        EXPECT_EQ(waiting->refCount(), 1);
        // A video format change is consumed all the same.
        MediaSample* change = MediaSample::marker(MediaSample::kVideoFormatChange, 120);
        EXPECT_TRUE(component->submit(change, false));

        DecodedFrame frame;
        ASSERT_TRUE(component->takeFrame(0, &frame));
        EXPECT_FALSE(component->frameReady());
        ASSERT_NE(frame.bitmap, nullptr);
        EXPECT_EQ(frame.width, 32);
        EXPECT_EQ(frame.height, 16);
        EXPECT_EQ(frame.timestamp, 100);
        auto* bitmap = static_cast<test::MemoryBitmap*>(frame.bitmap);
        // The bitmap holds the colour with a full alpha byte on top: 0x4080C0 becomes 0xFF4080C0.
        EXPECT_EQ(bitmap->at(0, 0), 0xFF4080C0u) << bottomUp;
        EXPECT_EQ(bitmap->at(15, 15), 0xFF4080C0u) << bottomUp;
        EXPECT_EQ(bitmap->at(16, 0), 0xFF000000u) << bottomUp;   // a block without data: opaque black
        // The component has unlocked the bitmap by the time the frame is handed out.
        EXPECT_EQ(bitmap->locks, 0);
        component->releaseFrame(&frame);
        EXPECT_EQ(stream.view.liveBitmaps, 0);

        // With the frame taken, the sample refused before goes through, and its picture is 16 wide
        // where the last was 32. The count of 2 shows that the refused attempt was not counted as
        // a decode.
        EXPECT_TRUE(component->submit(waiting, false));
        EXPECT_TRUE(component->takeFrame(0, &frame));
        EXPECT_EQ(component->decodedFrames(), 2);
        component->releaseFrame(&frame);
    }
}

// A true from submit means the sample was consumed, not that it decoded. The caller must not
// release or retry it, and learns of the failure only from frameReady.
TEST(ScreenVideoMediaComponent, BadSamplesAreConsumedWithoutAFrame)
{
    Stream stream;
    Owned<ScreenVideoMediaComponent> component(new ScreenVideoMediaComponent(nullptr));
    ASSERT_TRUE(component->configure(stream.format(kCodecScreenVideo2), nullptr));
    struct Case {
        const char* what;
        Bytes payload;
    };
    // An otherwise whole picture whose first byte is replaced by the bare codec number, so that
    // the frame type bits are 0 and nothing else can be the cause of the refusal.
    Bytes typeZero = screenPayload(1);
    typeZero[0] = kCodecScreenVideo2;
    const Case cases[] = {
        { "6 bytes", { 0x16, 0x00, 0x10, 0x00, 0x10, 0x00 } },
        { "frame type 0", typeZero },
        { "width 0", { 0x16, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00 } },
        { "a block past the payload", { 0x16, 0x00, 0x10, 0x00, 0x10, 0x00, 0x01, 0x00 } },
    };
    for (const Case& c : cases) {
        MediaSample* sample = videoSample(c.payload, 0);
        EXPECT_TRUE(component->submit(sample, false)) << c.what;
        EXPECT_FALSE(component->frameReady()) << c.what;
    }
    EXPECT_EQ(component->decodedFrames(), 0);
    // These payloads are turned down before a bitmap is asked for, so there is none to give back.
    EXPECT_EQ(stream.view.bitmapRequests, 0);
}

TEST(ScreenVideoMediaComponent, WithoutABitmapOrItsLockNothingIsPainted)
{
    Stream stream;
    Owned<ScreenVideoMediaComponent> component(new ScreenVideoMediaComponent(nullptr));
    ASSERT_TRUE(component->configure(stream.format(kCodecScreenVideo), nullptr));
    // A store that cannot be locked is handed on untouched.
    stream.view.lockRefused = true;
    ASSERT_TRUE(component->submit(videoSample(screenPayload(0x445566), 0), false));
    DecodedFrame frame;
    ASSERT_TRUE(component->takeFrame(0, &frame));
    // Reading 0x12345678 instead of 0xFF445566 shows that the picture was not painted, though the
    // frame was still delivered.
    EXPECT_EQ(static_cast<test::MemoryBitmap*>(frame.bitmap)->at(0, 0), 0x12345678u);
    component->releaseFrame(&frame);
    // No bitmap: the picture is decoded (the grid keeps it) but no frame comes.
    stream.view.refuseBitmaps = true;
    ASSERT_TRUE(component->submit(videoSample(screenPayload(0x778899), 40), false));
    EXPECT_FALSE(component->frameReady());
    // Both pictures count as decoded: the count follows the decoding, not the frames handed out.
    EXPECT_EQ(component->decodedFrames(), 2);
    // The grid keeps its pixels in blue, green, red order, so 0x778899 is stored as 0x99, 0x88,
    // 0x77.
    const uint8_t* stored = component->grid().blockAt(0, 0)->pixels.data;
    EXPECT_EQ(stored[0], 0x99);
    EXPECT_EQ(stored[2], 0x77);
}

// The start time is inclusive: after resetOutput(500) a sample at 499 is decoded without a frame,
// and one at 500 gives a frame. The earlier samples can't be skipped, because later pictures may
// carry only the blocks that changed.
TEST(ScreenVideoMediaComponent, SamplesBeforeTheOutputStartAreDecodedButNotShown)
{
    Stream stream;
    Owned<ScreenVideoMediaComponent> component(new ScreenVideoMediaComponent(nullptr));
    ASSERT_TRUE(component->configure(stream.format(kCodecScreenVideo), nullptr));
    ASSERT_TRUE(component->submit(videoSample(screenPayload(0x111111), 0), false));
    component->resetOutput(500);   // gives the waiting frame back
    EXPECT_FALSE(component->frameReady());
    EXPECT_EQ(stream.view.liveBitmaps, 0);
    EXPECT_TRUE(component->submit(videoSample(screenPayload(0x222222), 499), false));
    EXPECT_FALSE(component->frameReady());
    // The hidden picture at 499 is counted along with the first one.
    EXPECT_EQ(component->decodedFrames(), 2);
    // The grid kept the picture decoded before the start: an empty packet shows it.
    Bytes unchanged = screenHeader(2, kCodecScreenVideo, 16, 16, 16, 16);
    appendRecord(unchanged, {});
    unchanged.push_back(0);
    ASSERT_TRUE(component->submit(videoSample(unchanged, 500), false));
    DecodedFrame frame;
    ASSERT_TRUE(component->takeFrame(0, &frame));
    // The colour is that of the hidden picture at 499, not 0xFF111111 from before the reset.
    EXPECT_EQ(static_cast<test::MemoryBitmap*>(frame.bitmap)->at(3, 3), 0xFF222222u);
    component->releaseFrame(&frame);
    component->endOfStream();
    EXPECT_TRUE(stream.sink.drainedSeen);
}

// The first picture matches the hints, the second changes width and height at once, and the third
// repeats the new size to show that decoding goes on there. The different dc values keep the
// pictures apart.
TEST(SorensonMediaComponent, ASizeChangeDecodesAtTheNewSizeFromThatPicture)
{
    Stream stream;
    Owned<SorensonMediaComponent> component(new SorensonMediaComponent(nullptr));
    MediaFormat f = stream.format(kCodecSorenson);
    f.widthHint = 32;
    f.heightHint = 32;
    ASSERT_TRUE(component->configure(f, nullptr));
    struct Step {
        uint32_t width, height;
        uint8_t dc;
    };
    for (const Step s : { Step { 32, 32, 60 }, Step { 48, 16, 120 }, Step { 48, 16, 130 } }) {
        ASSERT_TRUE(component->submit(videoSample(h263Payload(video::test::flatIntraPicture(s.width, s.height, s.dc)), 40), false));
        DecodedFrame frame;
        ASSERT_TRUE(component->takeFrame(0, &frame)) << s.width;
        EXPECT_EQ(frame.width, int32_t(s.width));
        EXPECT_EQ(frame.height, int32_t(s.height));
        ASSERT_NE(frame.planar, nullptr);
        EXPECT_EQ(frame.planar->width(), int32_t(s.width));
        // The frame has the decoder's sample values but its own memory, so a frame already taken
        // does not depend on the decoder's planes, which the next picture may overwrite.
        EXPECT_EQ(frame.planar->plane(0)[0], component->decoder()->planes[0][0]);
        EXPECT_NE(frame.planar->plane(0), component->decoder()->planes[0]);   // copied
        component->releaseFrame(&frame);
    }
    EXPECT_EQ(component->decodedFrames(), 3);
    EXPECT_EQ(component->decoder()->width, 48);
}

// A picture the decoder cannot go on from leaves the component without a decoder, and only
// configure brings one back. The failing submits still return true and consume their samples.
TEST(SorensonMediaComponent, APictureOfWidth32767DropsTheDecoder)
{
    Stream stream;
    Owned<SorensonMediaComponent> component(new SorensonMediaComponent(nullptr));
    ASSERT_TRUE(component->configure(stream.format(kCodecSorenson), nullptr));
    ASSERT_NE(component->decoder(), nullptr);
    EXPECT_EQ(component->decoder()->width, 320);   // no hints: 320 x 240
    video::test::BitWriter w;
    video::test::HeaderFields h;
    // Size code 1 carries width and height in 16 bits each; 32767 would not fit the 8 bits of code
    // 0.
    h.sizeCode = 1;
    h.width = 32767;
    h.height = 16;
    video::test::writeHeader(w, h);
    std::vector<uint8_t> picture = w.bytes();
    // Zero bytes follow the header, so the payload does not end right where the header does.
    picture.resize(picture.size() + 16, 0);
    EXPECT_TRUE(component->submit(videoSample(h263Payload(picture), 0), false));
    EXPECT_EQ(component->decoder(), nullptr);
    EXPECT_FALSE(component->frameReady());
    // Later samples fail until the component is configured again.
    EXPECT_TRUE(component->submit(videoSample(h263Payload(video::test::flatIntraPicture(32, 32, 9)), 40), false));
    EXPECT_FALSE(component->frameReady());
    // Configuring the same component again is enough to get a new decoder; it need not be
    // replaced.
    ASSERT_TRUE(component->configure(stream.format(kCodecSorenson), nullptr));
    EXPECT_TRUE(component->submit(videoSample(h263Payload(video::test::flatIntraPicture(32, 32, 9)), 80), false));
    EXPECT_TRUE(component->frameReady());
    // The frame is taken and given back so that frameReady is false again, and the check after the
    // next submit speaks for that sample alone.
    DecodedFrame frame;
    component->takeFrame(0, &frame);
    component->releaseFrame(&frame);
    // A first byte below 16 (frame type 0) is refused.
    EXPECT_TRUE(component->submit(videoSample(h263Payload(video::test::flatIntraPicture(32, 32, 9), 0), 120), false));
    EXPECT_FALSE(component->frameReady());
    // Only the picture at time 80 counts: the oversized one, the one sent without a decoder and
    // the one of frame type 0 add nothing.
    EXPECT_EQ(component->decodedFrames(), 1);
}

}
}
