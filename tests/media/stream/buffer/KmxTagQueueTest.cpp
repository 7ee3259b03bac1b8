// The tag queue's rules that the queue scripts do not show: what becomes of
// tags it does not keep (the live byte counter), the metadata check, the
// duplicate and pause rules, the drop window after a cut, both resets and
// the relative length against what the decoder already has.

#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/MetadataTag.h"

#include "legacy/formats/Amf0Stream.h"
#include "media/stream/tags/KmxTagPayload.h"
#include "tests/media/stream/buffer/TestTags.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace media::stream {
namespace {

// Plays the player's side for the queue: the test sets its time, and what the queue asks for is
// recorded instead of done. Adopted headers are owned here, so their bytes stay in the live byte
// counter until the list is cleared.
class Host final : public StreamPlayHost {
public:
    uint32_t playerTime() const override { return clock; }
    void resumeStreamChannels() override { ++resumed; }
    void adoptVideoConfiguration(std::unique_ptr<KmxTag> header) override { adopted.push_back(std::move(header)); }
    // The three feeder and decoder calls share one list so that a test can check their order among
    // themselves, not just that they happened.
    void stopFeeder() override { calls.push_back("stop"); }
    void startFeeder() override { calls.push_back("start"); }
    void resetDecoderOutput(uint32_t target) override { calls.push_back("reset " + std::to_string(target)); }

    uint32_t clock = 0;
    int resumed = 0;
    std::vector<std::unique_ptr<KmxTag>> adopted;
    std::vector<std::string> calls;
};

using test::tag;

// The default first byte has 2 in its high four bits, not the 10 of AAC, so no default audio tag
// passes for an AAC configuration as { 0xAF, 0 } does.
std::unique_ptr<KmxTag> audio(uint32_t time, uint8_t first = 0x2F) { return tag(KmxTag::kAudio, time, { first, 1, 2, 3 }); }
// A keyframe unless the caller passes another first byte, such as 0x22 for an inter frame.
std::unique_ptr<KmxTag> video(uint32_t time, uint8_t first = 0x12) { return tag(KmxTag::kVideo, time, { first, 0, 0, 0, 0 }); }

std::vector<uint32_t> times(const TagList& list)
{
    std::vector<uint32_t> out;
    for (const KmxTag* t = list.head(); t; t = t->next)
        out.push_back(t->timestamp());
    return out;
}

// The queue works on the state and host beside it, so tests steer it by changing their fields
// after construction. Both must stay declared before the queue: members are built in this order
// and destroyed in reverse, so they outlive it.
struct Stream {
    StreamPlayState state;
    Host host;
    KmxTagQueue queue { state, host };

    // The buffer time is given to both the shared state and the queue, so the two start out
    // agreeing. Passing 0 makes a stream without buffer time.
    explicit Stream(uint32_t bufferTime = 1000)
    {
        state.bufferTime = bufferTime;
        queue.setBufferTime(bufferTime);
    }
    // In-buffer seeking takes the player's switch as well as the server's support; a step, for
    // one, is refused when only the server flag is cleared.
    void seekable()
    {
        state.inBufferSeekSwitch = true;
        state.serverInBufferSeek = true;
    }
};

// Builds one AMF0 string value: the type marker byte, then the length and the text. The kind goes
// to both writes because it also sets the width of the length, two bytes for a short string and
// four for a long one.
std::vector<uint8_t> amf0String(const std::string& text, legacy::Amf0StringKind kind)
{
    legacy::Amf0Stream stream;
    stream.writeU8(uint8_t(kind));
    stream.writeString(text, kind);
    return stream.bytes();
}

TEST(KmxTagQueue, DataKindsOtherThanAmf0AreDeletedByTheDataPath)
{
    // The counter is shared by the whole process, so the tests compare it with its value at the
    // start and do not expect zero.
    const int64_t before = KmxTag::liveTagBytes();
    {
        Stream s;
        struct Case {
            uint8_t kind;
            bool kept;
        };
        // Ownership passes to the queue even when it answers false. Three tags of 100 bytes go in
        // and one is kept, so the counter may rise by 100 only; a refused tag left undeleted would
        // show as 200 or more.
        for (const Case c : { Case { 15, false }, Case { 50, false }, Case { 18, true } })
            EXPECT_EQ(c.kept, s.queue.appendData(tag(c.kind, 0, std::vector<uint8_t>(100, 0)))) << int(c.kind);
        EXPECT_EQ(1u, s.queue.trackCount(KmxTag::kDataTrack));
        EXPECT_EQ(before + 100, KmxTag::liveTagBytes());
    }
    EXPECT_EQ(before, KmxTag::liveTagBytes());
}

TEST(KmxTagQueue, AMetadataTagIsToldByItsFirstAmf0StringIgnoringCase)
{
    using legacy::Amf0StringKind;
    struct Case {
        const char* what;
        uint8_t kind;
        std::vector<uint8_t> payload;
        bool metadata;
    };
    // The length field still says 10 while only 8 characters remain, so the check has to compare
    // the length with the bytes there are before it reads the name.
    std::vector<uint8_t> cut = amf0String("onMetaData", Amf0StringKind::Short);
    cut.resize(cut.size() - 2);
    std::vector<uint8_t> withValues = amf0String("onMetaData", Amf0StringKind::Short);
    // An empty ECMA array: marker 8 and a 32-bit count of zero. Bytes after the name must not
    // spoil the match.
    withValues.insert(withValues.end(), { 8, 0, 0, 0, 0 });
    const Case cases[] = {
        { "the name", 18, amf0String("onMetaData", Amf0StringKind::Short), true },
        { "upper case", 18, amf0String("ONMETADATA", Amf0StringKind::Short), true },
        { "a long string", 18, amf0String("onmetadata", Amf0StringKind::Long), true },
        { "followed by its values", 18, withValues, true },
        { "another handler", 18, amf0String("onCuePoint", Amf0StringKind::Short), false },
        { "a longer name", 18, amf0String("onMetaDataX", Amf0StringKind::Short), false },
        { "cut short", 18, cut, false },
        { "a number first", 18, { 0, 0x40, 0, 0, 0, 0, 0, 0, 0 }, false },
        { "no payload", 18, {}, false },
        { "not a data tag", 9, amf0String("onMetaData", Amf0StringKind::Short), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.metadata, isMetadataTag(*tag(c.kind, 0, c.payload))) << c.what;
}

TEST(KmxTagQueue, KeepPlayedStoresATagOnceAndNeverAnOlderOne)
{
    Stream s;
    s.seekable();
    // The tag stays owned here and is passed by reference, so the queue has to store a copy. The
    // second call brings the same time and bytes and adds nothing; the tag at 900 is older than
    // the stored 1000 and is refused.
    const auto key = video(1000, 0x12);
    s.queue.keepPlayed(*key);
    s.queue.keepPlayed(*key);
    s.queue.keepPlayed(*video(900));
    // Same time, other bytes: a second message at that time is kept.
    s.queue.keepPlayed(*tag(KmxTag::kVideo, 1000, { 0x22, 9 }));
    EXPECT_EQ((std::vector<uint32_t> { 1000, 1000 }), times(s.queue.back(KmxTag::kVideoTrack)));
    // The source time of a rewritten tag is what the back buffer keeps.
    auto rewritten = audio(5000);
    // The tag plays at 5000 but came from the source at 1200. The stored copy gets 1200 as its own
    // timestamp and no separate source time, which keeps the back buffer in source time
    // throughout.
    rewritten->sourceTimestamp = 1200;
    s.queue.keepPlayed(*rewritten);
    EXPECT_EQ((std::vector<uint32_t> { 1200 }), times(s.queue.back(KmxTag::kAudioTrack)));
    EXPECT_EQ(KmxTag::kNoTime, s.queue.back(KmxTag::kAudioTrack).head()->sourceTimestamp);
}

TEST(KmxTagQueue, ResendsAreDroppedOnlyWhileInBufferSeekingIsInEffect)
{
    for (bool seekable : { false, true }) {
        SCOPED_TRACE(seekable);
        Stream s;
        if (seekable)
            s.seekable();
        s.queue.reset(false, false);
        s.queue.intake(video(1000));
        s.queue.intake(video(1000));
        s.queue.intake(video(500));
        s.queue.intake(video(1500));
        // With seeking in effect, the second 1000 equals the newest time and 500 lies before it,
        // so both go and 1500 passes. Without it, all four stay in order of arrival, even where
        // time runs backwards.
        const std::vector<uint32_t> expected = seekable ? std::vector<uint32_t> { 1000, 1500 } : std::vector<uint32_t> { 1000, 1000, 500, 1500 };
        EXPECT_EQ(expected, times(s.queue.forward(KmxTag::kVideoTrack)));
    }
}

TEST(KmxTagQueue, PausedWithRetainedBufferTakesOnlyTheResentFrame)
{
    Stream s;
    s.queue.intake(video(400));
    ASSERT_EQ(400u, s.queue.lastVideoTime());
    // From here the last video time, 400, decides: the video at 500 is left out, while the audio
    // and the inter frame at 400 come in. The audio at 450 enters only because its second argument
    // forces it.
    s.state.pausedRetainingBuffer = true;
    s.queue.intake(video(500));
    s.queue.intake(audio(400));
    s.queue.intake(video(400, 0x22));
    s.queue.intake(audio(450), true);
    EXPECT_EQ((std::vector<uint32_t> { 400, 400 }), times(s.queue.forward(KmxTag::kVideoTrack)));
    EXPECT_EQ((std::vector<uint32_t> { 400, 450 }), times(s.queue.forward(KmxTag::kAudioTrack)));
    // Not for a progressive download.
    s.state.progressive = true;
    s.queue.intake(video(400, 0x32));
    EXPECT_EQ(2u, s.queue.trackCount(KmxTag::kVideoTrack));
}

TEST(KmxTagQueue, AfterACutAudioTheDecoderHasIsDroppedButAnAacConfiguration)
{
    Stream s;
    // The cut opens the drop window even though nothing is queued yet.
    s.queue.truncateAt(3000, false);
    ASSERT_TRUE(s.queue.dropAudioBefore());
    // Audio before 2000 counts as already with the decoder. The first tag at 1500 is dropped, and
    // the one at exactly 2000 is kept and closes the window, which is why 1600 then passes
    // although it is older.
    s.state.deliveredAudioTime = 2000;
    s.queue.intake(audio(1500));
    s.queue.intake(tag(KmxTag::kAudio, 1500, { 0xAF, 0 }));
    s.queue.intake(audio(2000));
    EXPECT_FALSE(s.queue.dropAudioBefore());
    s.queue.intake(audio(1600));
    EXPECT_EQ((std::vector<uint32_t> { 1500, 2000, 1600 }), times(s.queue.forward(KmxTag::kAudioTrack)));
    EXPECT_TRUE(isAacSequenceHeader(*s.queue.forward(KmxTag::kAudioTrack).head()));
}

TEST(KmxTagQueue, ACutOfAProgressiveStreamOrOneWithoutBufferTimeOnlyClearsTheSwitchPoint)
{
    for (bool progressive : { false, true }) {
        // Each pass tests one reason alone: first a buffer time of 0 on an ordinary stream, then a
        // progressive stream that does have a buffer time.
        Stream s(progressive ? 1000 : 0);
        s.state.progressive = progressive;
        s.state.switchPoint = 77;
        // The frame at 3000 lies past the cut at 1000, so finding it still queued shows that
        // nothing was cut.
        s.queue.intake(video(3000, 0x12), true);
        s.queue.truncateAt(1000, true);
        EXPECT_EQ(KmxTag::kNoTime, s.state.switchPoint);
        EXPECT_EQ(1u, s.queue.trackCount(KmxTag::kVideoTrack));
        EXPECT_FALSE(s.queue.dropAudioBefore());
    }
}

TEST(KmxTagQueue, AResetWithoutKeptQueuesDeletesEveryTag)
{
    // The two versions lie on either side of the limit: below 15 a queued AVC configuration is
    // handed to the host, from 15 on it is deleted with the rest.
    for (int version : { 14, 15 }) {
        SCOPED_TRACE(version);
        const int64_t before = KmxTag::liveTagBytes();
        {
            Stream s;
            s.seekable();
            s.state.contentVersion = version;
            s.queue.intake(tag(KmxTag::kVideo, 0, { 0x17, 0, 0, 0, 0, 1, 2 }));
            s.queue.intake(video(0));
            s.queue.intake(audio(0));
            s.queue.appendData(tag(KmxTag::kData, 0, amf0String("onMetaData", legacy::Amf0StringKind::Short)));
            // Taking tags moves some into the back buffer, so the reset has both forward and back
            // lists to empty.
            for (int i = 0; i < 3; ++i)
                s.queue.takeForDecoder();
            s.queue.intake(video(1000));
            s.queue.intake(audio(1000));
            ASSERT_GT(s.queue.maxBackCount(), 0u);
            s.queue.reset(true, false);
            for (int track = 0; track < KmxTag::kTrackCount; ++track) {
                EXPECT_TRUE(s.queue.forward(track).empty());
                EXPECT_TRUE(s.queue.back(track).empty());
            }
            EXPECT_TRUE(s.queue.buffering());
            EXPECT_TRUE(s.queue.waitForKeyframe());
            EXPECT_TRUE(s.state.pausedRetainingBuffer);
            EXPECT_TRUE(s.state.clockResyncPending);
            // Older content hands a queued AVC configuration to the decoder
            // set-up instead (here it was already taken: nothing queued).
            EXPECT_TRUE(s.host.adopted.empty());
            // (Paused with the buffer kept, only a forced tag comes in.)
            s.queue.intake(tag(KmxTag::kVideo, 2000, { 0x17, 0, 0, 0, 0, 1, 2 }), true);
            ASSERT_EQ(1u, s.queue.trackCount(KmxTag::kVideoTrack));
            s.queue.reset(false, false);
            EXPECT_EQ(version < 15 ? 1u : 0u, s.host.adopted.size());
            // The adopted header still counts as live bytes while the host owns it, so it must be
            // released before the counter is compared.
            s.host.adopted.clear();
            EXPECT_EQ(before, KmxTag::liveTagBytes());
        }
        EXPECT_EQ(before, KmxTag::liveTagBytes());
    }
}

TEST(KmxTagQueue, AResetKeepingTheQueuesSettlesTheNotices)
{
    // The flag is the first argument of the reset. It wins over a full buffer: the first row is
    // filled, yet only the flush is left pending.
    struct Case {
        const char* what;
        bool flag, filled, paused, seekable;
        bool flush, fullRaised;
    };
    const Case cases[] = {
        { "a flush follows", true, true, false, false, true, false },
        { "a full buffer is told again", false, true, false, false, false, true },
        { "but not while paused", false, true, true, false, false, false },
        { "paused with in-buffer seeking flushes", false, true, true, true, true, false },
        { "still buffering: nothing", false, false, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream s;
        if (c.seekable)
            s.seekable();
        s.queue.intake(audio(0));
        if (c.filled) {
            // Audio at 0 and 1000 spans the 1000 ms buffer time and raises the full notice at
            // clock 0. Taking it here and moving the clock to 500 means that a time of 500 after
            // the reset can only be a new notice.
            s.queue.intake(audio(1000));
            KmxTagQueue::PendingNotices taken;
            ASSERT_TRUE(s.queue.takePending(100, taken));
            ASSERT_TRUE(taken.full);
        }
        s.state.paused = c.paused;
        s.host.clock = 500;
        s.queue.reset(c.flag, true);
        EXPECT_EQ(c.flush, s.queue.flushPending());
        EXPECT_EQ(c.fullRaised ? 500u : KmxTag::kNoTime, s.queue.fullRaisedAt());
        EXPECT_FALSE(s.queue.fullPosted());
        EXPECT_EQ(c.filled ? 2u : 1u, s.queue.trackCount(KmxTag::kAudioTrack));
    }
}

TEST(KmxTagQueue, FillingTellsTheSoundMixAndAnUnderrunWithoutAudioStopsTheClock)
{
    Stream s;
    s.queue.intake(video(0, 0x12));
    // The two frames span the whole buffer time, so buffering ends and the host is told once.
    s.queue.intake(video(1000));
    EXPECT_EQ(1, s.host.resumed);
    EXPECT_FALSE(s.queue.buffering());
    s.state.streamTime = 0.75;
    s.state.audioClockStart = 10;
    // Stream time is in seconds and the clock target in milliseconds, so 0.75 becomes 750. Without
    // audio to run the clock, the underrun also drops the audio clock start and asks for a resync.
    // The buffer time rises from 1000 to 5000.
    s.queue.startBuffering();
    EXPECT_TRUE(s.queue.buffering());
    EXPECT_EQ(KmxTag::kNoTime, s.state.audioClockStart);
    EXPECT_TRUE(s.state.clockResyncPending);
    EXPECT_EQ(750u, s.state.clockTarget);
    EXPECT_EQ(5000u, s.state.bufferTime);
    EXPECT_EQ(5000u, s.state.recordedBufferTime);

    // A buffer time above the figure stays.
    Stream large(20000);
    large.queue.intake(video(0, 0x12));
    // Two frames 10 ms apart come nowhere near 20000 ms; the end of input is what lets the next
    // tag end the buffering.
    large.queue.markEndOfInput();
    large.queue.intake(video(10));
    ASSERT_FALSE(large.queue.buffering());
    // With audio the same underrun leaves the clock alone, so no resync may be pending afterwards.
    large.state.hasAudio = true;
    large.queue.startBuffering();
    EXPECT_EQ(20000u, large.queue.bufferTime());
    EXPECT_EQ(5000u, large.state.recordedBufferTime);
    EXPECT_FALSE(large.state.clockResyncPending);
}

TEST(KmxTagQueue, TheRelativeLengthRunsFromThePlayheadToTheNewestQueuedOrDelivered)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> queued;
        uint32_t playhead, delivered;
        uint32_t length;
    };
    // The end is the later of the newest queued and the delivered time: queued 2000 and delivered
    // 5000 from a playhead at 1000 give 4000. An end behind the playhead gives 0 rather than
    // wrapping round. A queue that holds a tag reports at least 1, so it can be told from an empty
    // one.
    const Case cases[] = {
        { "queued ahead of the playhead", { 2000, 3000 }, 1000, 1000, 2000 },
        { "the decoder holds more than is queued", { 2000 }, 1000, 5000, 4000 },
        { "empty, nothing delivered ahead", {}, 3000, 1000, 0 },
        { "empty, the decoder still holds some", {}, 1000, 3000, 2000 },
        { "the playhead is where the buffer ends", { 1000 }, 1000, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream s;
        for (uint32_t t : c.queued)
            s.queue.intake(audio(t));
        s.state.streamTime = c.playhead / 1000.0;
        s.state.deliveredAudioTime = c.delivered;
        EXPECT_EQ(c.length, s.queue.bufferLength(true));
    }
    // A pending resync measures from its target.
    Stream s;
    s.queue.intake(audio(5000));
    s.state.streamTime = 1.0;
    // The playhead at 1000 would give 4000; the target gives 5000 - 4000 = 1000. The plain length
    // ignores both and measures the queued tags, where a single tag counts as 1.
    s.state.requestClockResync(4000);
    EXPECT_EQ(1000u, s.queue.bufferLength(true));
    EXPECT_EQ(1u, s.queue.bufferLength(false));
}

TEST(KmxTagQueue, AStepStopsTheFeederAroundTheSeekAndMarksItsNotices)
{
    struct Case {
        const char* what;
        int32_t frames;
        // Runs after the common set-up and just before the step, so each row changes one condition
        // only.
        void (*arrange)(StreamPlayState&);
        bool stepped;
        std::vector<std::string> calls;
    };
    // A step past the last frame is found out only after the feeder has stopped, so the feeder
    // must be started again without a decoder reset. The other refusals come before the feeder is
    // touched and leave no calls.
    const Case cases[] = {
        { "forward", 1, [](StreamPlayState&) { }, true, { "stop", "reset 80", "start" } },
        { "back", -1, [](StreamPlayState&) { }, true, { "stop", "reset 0", "start" } },
        { "past the frames there are", 9, [](StreamPlayState&) { }, false, { "stop", "start" } },
        { "a progressive stream", 1, [](StreamPlayState& s) { s.progressive = true; }, false, {} },
        { "a server without in-buffer seeking", 1, [](StreamPlayState& s) { s.serverInBufferSeek = false; }, false, {} },
        { "while a step runs", 1, [](StreamPlayState& s) { s.stepping = true; }, false, {} },
        { "while a buffer seek runs", 1, [](StreamPlayState& s) { s.seeking = true; }, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream s;
        s.seekable();
        s.state.hasVideoCodec = true;
        for (uint32_t t : { 0u, 40u, 80u, 120u })
            s.queue.intake(video(t, t == 0 ? 0x12 : 0x22));
        // Frames 0 and 40 go to the decoder, leaving 80 and 120 queued. With 40 on screen, one
        // step forward means 80 and one step back means 0.
        for (int i = 0; i < 2; ++i)
            s.queue.takeForDecoder();
        s.state.streamTime = 0.04;
        s.state.lastFrameShown = 40;
        c.arrange(s.state);
        // An arbitrary value that a refused step must leave as it is.
        uint32_t result = 12345;
        EXPECT_EQ(c.stepped, s.queue.step(c.frames, &result));
        EXPECT_EQ(c.calls, s.host.calls);
        KmxTagQueue::PendingNotices notices;
        // Notices are pending after a refused step too, so the step and start marks are what tell
        // the outcomes apart.
        ASSERT_TRUE(s.queue.takePending(1000, notices));
        EXPECT_EQ(c.stepped, notices.step);
        EXPECT_EQ(c.stepped, notices.start);
        if (c.stepped) {
            EXPECT_EQ(c.frames > 0 ? 80u : 0u, result);
            EXPECT_TRUE(s.state.stepping && s.state.seeking);
            EXPECT_EQ(result, s.state.clockTarget);
            // Frame 80 is an inter frame and cannot be decoded alone. Frame 0 had already been
            // taken, so the step has to bring it back to the front of the forward list.
            EXPECT_EQ(0u, s.queue.forward(KmxTag::kVideoTrack).head()->timestamp()) << "video resumes at the keyframe before the target";
        } else {
            EXPECT_EQ(12345u, result);
        }
    }
}

}
}
