// Event sounds of a played TV2 movie through the process mixer (the null
// sink of headless runs): a StartSound tag starts its sound once, a goto
// that replays its frame does not start it again, its sound-info record's
// sync flags act on the playing channels, the legacy Sound starts an
// attached sound with its offset and loop count. A stream sound: its
// channel starts at the first block, heard from that block's frame; stop
// and a goto stop it and the next block met while playing starts it
// again; the stream-sound transform reaches the channel; an event sound
// in a frame of the stream is started by the frame loop.

#include "tests/player/session/SessionRun.h"

#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/sound/SoundDef.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

constexpr uint16_t kTone = 1;

// A StartSound body: the id and a sound-info record of 'flags' (0x20 sync
// stop, 0x10 no multiple, 0x04 a loop count follows).
std::vector<uint8_t> startSound(uint16_t id, uint8_t flags = 0, uint16_t loops = 0)
{
    std::vector<uint8_t> body {uint8_t(id), uint8_t(id >> 8), flags};
    if (flags & 0x04) {
        body.push_back(uint8_t(loops));
        body.push_back(uint8_t(loops >> 8));
    }
    return body;
}

// Four frames; frame 2 holds 'frame2' (StartSound bodies), the tone (one
// second of 11 kHz 8-bit mono) is exported as "tone".
std::vector<uint8_t> soundMovie(const std::vector<std::vector<uint8_t>>& frame2)
{
    qvx::QvxWriter w(8, {0, 4000, 0, 3000}, 12 << 8);
    std::vector<uint8_t> samples(11025);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(128 + (i % 25 < 12 ? 50 : -50));
    w.defineSound(kTone, 0x34, uint32_t(samples.size()), samples);
    w.exportAssets({{kTone, "tone"}});
    w.showFrame();
    for (const std::vector<uint8_t>& body : frame2)
        w.raw(15, body);
    w.showFrame();
    w.showFrame();
    w.showFrame();
    w.end();
    return w.movieBytes();
}

struct Heard {
    int32_t channels = 0;
    int32_t inPoint = -1;
    int32_t loops = -1;
};

// The mixer's live channels of the session's movie.
Heard channelsOf(test::SessionRun& run)
{
    Heard heard;
    media::SoundMix* mix = globalsOf(run.player()).soundMixIfMade();
    if (!mix)
        return heard;
    const void* movie = &run.session().movie();
    mix->forEachChannel([&](const media::CSoundChannel& c) {
        if (c.def && c.def->movie == movie && !c.stopping) {
            ++heard.channels;
            heard.inPoint = c.inPoint;
            heard.loops = c.loops;
        }
    });
    return heard;
}

TEST(SessionTimelineSound, AFrameStartsItsSoundOnceAndAReplayDoesNotAgain)
{
    test::SessionRun run(soundMovie({startSound(kTone)}));
    run.ticks(1);
    EXPECT_EQ(channelsOf(run).channels, 0);
    run.ticks(1);
    Heard heard = channelsOf(run);
    EXPECT_EQ(heard.channels, 1);
    EXPECT_EQ(heard.inPoint, 0);
    EXPECT_EQ(heard.loops, 1);
    run.ticks(2);
    ASSERT_EQ(run.session().movie().currentFrame(), 3);
    // Back to the third frame: the first two are replayed without their sounds.
    run.session().enter([&] { run.session().movie().gotoFrame(2); });
    EXPECT_EQ(run.session().movie().currentFrame(), 2);
    EXPECT_EQ(channelsOf(run).channels, 1);
}

TEST(SessionTimelineSound, SyncFlagsOfTheSoundInfo)
{
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> frame2;
        int32_t channels;
        int32_t loops;
    };
    const Case cases[] = {
        {"two starts", {startSound(kTone), startSound(kTone)}, 2, 1},
        {"no multiple", {startSound(kTone), startSound(kTone, 0x10)}, 1, 1},
        {"sync stop", {startSound(kTone), startSound(kTone), startSound(kTone, 0x20)}, 0, -1},
        {"loop count", {startSound(kTone, 0x04, 3)}, 1, 3},
        {"an unknown id", {startSound(7)}, 0, -1},
        {"a cut record", {{uint8_t(kTone), 0}}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SessionRun run(soundMovie(c.frame2));
        run.ticks(2);
        const Heard heard = channelsOf(run);
        EXPECT_EQ(heard.channels, c.channels);
        EXPECT_EQ(heard.loops, c.loops);
    }
}

TEST(SessionTimelineSound, TheLegacySoundStartsAnAttachedSound)
{
    test::SessionRun run(soundMovie({}));
    run.ticks(1);
    run.session().enter([&] {
        legacy::ScriptHeap& heap = run.player().legacyHeap();
        LegacyGlobalObjects& globals = run.session().core().legacyGlobals();
        ScriptPlayer& movie = run.session().movie();
        legacy::ScriptObject* global = globals.globalFor(movie.movieSecurityContext(), movie.version());
        ASSERT_TRUE(global);
        legacy::ScriptObject* sound = legacy::constructGlobalByName(heap, "Sound", heap.makeObject());
        ASSERT_TRUE(sound);
        auto call = [&](const char* name, std::vector<legacy::ScriptAtom> args) {
            legacy::ScriptAtom result;
            EXPECT_TRUE(legacy::callMethod(sound, name, args, result, &movie)) << name;
        };
        legacy::ScriptAtom name, offset, loops;
        name.setString(heap, "tone");
        offset.setNumber(heap, 0.5);
        loops.setInt(heap, 3);
        call("start", {});
        EXPECT_EQ(channelsOf(run).channels, 0) << "nothing attached";
        call("attachSound", {name});
        call("start", {offset, loops});
        const Heard heard = channelsOf(run);
        EXPECT_EQ(heard.channels, 1);
        EXPECT_EQ(heard.inPoint, 22050);
        EXPECT_EQ(heard.loops, 3);
        // Stop without a name: every channel the running code's context reaches.
        PlayerSecurity& security = securityOf(run.player());
        security.setCurrentSecurityContext(static_cast<SecurityContext*>(const_cast<void*>(movie.movieSecurityContext())));
        call("stop", {});
        security.setCurrentSecurityContext(nullptr);
        EXPECT_EQ(channelsOf(run).channels, 0);
    });
}

constexpr uint16_t kSoundStreamBlock = 19;
// Little-endian 16-bit mono PCM at 22050 Hz, 1102 samples a block.
constexpr uint8_t kPcm22Mono = 0x3A;
constexpr uint16_t kBlockSamples = 1102;

// Ten frames; frames from 'firstBlock' on hold a block of quiet PCM, and
// frame 7 starts the tone as an event sound.
std::vector<uint8_t> streamMovie(int firstBlock)
{
    qvx::QvxWriter w(8, {0, 4000, 0, 3000}, 12 << 8);
    std::vector<uint8_t> samples(2205, 128);
    w.defineSound(kTone, 0x34, uint32_t(samples.size()), samples);
    w.soundStreamHead(kPcm22Mono, kPcm22Mono, kBlockSamples, 0);
    for (int frame = 0; frame < 10; ++frame) {
        if (frame >= firstBlock)
            w.raw(kSoundStreamBlock, std::vector<uint8_t>(2 * kBlockSamples, 1), true);
        if (frame == 7)
            w.raw(15, startSound(kTone));
        w.showFrame();
    }
    w.end();
    return w.movieBytes();
}

struct StreamHeard {
    int32_t channels = 0;
    int32_t playedFrames = -1;
    int32_t volume = -1;
    int32_t events = 0;
};

StreamHeard streamOf(test::SessionRun& run)
{
    StreamHeard heard;
    media::SoundMix* mix = globalsOf(run.player()).soundMixIfMade();
    if (!mix)
        return heard;
    const void* movie = &run.session().movie();
    mix->forEachChannel([&](const media::CSoundChannel& c) {
        if (!c.def || c.def->movie != movie || c.stopping)
            return;
        if (!c.pull) {
            ++heard.events;
            return;
        }
        ++heard.channels;
        heard.playedFrames = c.playedFrames;
        heard.volume = c.transform ? c.transform->volume : 100;
    });
    return heard;
}

TEST(SessionTimelineSound, AStreamStartsAtItsFirstBlockHeardFromThatFrame)
{
    test::SessionRun run(streamMovie(5));
    run.ticks(5);
    EXPECT_EQ(streamOf(run).channels, 0);
    // Frame 5 of a 22 kHz stream: 5 × 2204 samples of 44.1 kHz in.
    run.ticks(1);
    ASSERT_EQ(run.session().movie().currentFrame(), 5);
    const StreamHeard heard = streamOf(run);
    EXPECT_EQ(heard.channels, 1);
    EXPECT_EQ(heard.playedFrames, 5 * 2 * kBlockSamples);
    // One channel however many blocks follow.
    run.ticks(1);
    EXPECT_EQ(streamOf(run).channels, 1);
}

TEST(SessionTimelineSound, StopAndGotoStopTheStreamAndPlayStartsItAgain)
{
    test::SessionRun run(streamMovie(0));
    run.ticks(3);
    ASSERT_EQ(streamOf(run).channels, 1);
    ScriptPlayer& movie = run.session().movie();
    run.session().enter([&] { movie.stop(); });
    EXPECT_EQ(streamOf(run).channels, 0);
    // A stopped timeline starts no stream.
    run.ticks(2);
    EXPECT_EQ(streamOf(run).channels, 0);
    run.session().enter([&] { movie.play(true); });
    run.ticks(1);
    ASSERT_EQ(streamOf(run).channels, 1);
    const int32_t frame = movie.currentFrame();
    EXPECT_EQ(streamOf(run).playedFrames, frame * 2 * kBlockSamples);
    // A goto stops it too (and stops the timeline).
    run.session().enter([&] { movie.gotoFrame(1); });
    EXPECT_EQ(streamOf(run).channels, 0);
}

TEST(SessionTimelineSound, TheStreamTakesItsTransformAndEventSoundsStillStart)
{
    test::SessionRun run(streamMovie(0));
    run.ticks(2);
    ASSERT_EQ(streamOf(run).volume, 100);
    run.session().movie().streamSoundTransform().volume = 40;
    run.ticks(1);
    EXPECT_EQ(streamOf(run).volume, 40);
    // Frame 7's StartSound while the stream plays.
    run.ticks(5);
    ASSERT_EQ(run.session().movie().currentFrame(), 7);
    EXPECT_EQ(streamOf(run).events, 1);
}

} // namespace
} // namespace coreplayer
