// zolvo.media.SoundMixer and the media enumerations as script code sees
// them, on a player running movie code of a chosen version: the buffer
// time, the global transform, the playback mode and loudspeaker, and
// computeSpectrum before and after a sound made from a ByteArray plays.

#include "base/Clock.h"
#include "media/sound/mixer/SoundMix.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "player/core/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "tests/player/display/objects/DisplayWorld.h"
#include "vm/builtins/bytes/ByteArrayObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// "<error class> #<errorID>: <message>" of what 'f' raises ('f' runs twice).
std::string raisedWithMessage(DisplayWorld& w, const std::function<void()>& f)
{
    // 'raised' gives the class and number, the second run the message. 'f' must therefore fail the
    // same way twice, which holds for setters that refuse a value without changing anything.
    const std::string raised = w.raised(f);
    return raised + ": " + w.raisedMessage(f);
}

TEST(SoundMixerClass, BufferTimeTransformPlaybackModeAndSpeaker)
{
    DisplayWorld::run(
        [](DisplayWorld& w) {
            // The class object itself: bufferTime, soundTransform and the modes are read and set
            // on it, not on an instance.
            Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
            EXPECT_EQ(w.number(mixer, "bufferTime"), 5);
            // Negative: refused before any other check, the value kept.
            const std::string negative = raisedWithMessage(w, [&] { w.set(mixer, "bufferTime", w.num(-1)); });
            // Only the first 16 characters, class and number, are compared exactly; of the message
            // just the name of the parameter is asked for.
            EXPECT_EQ(negative.substr(0, 16), "RangeError #2027") << negative;
            EXPECT_NE(negative.find("bufferTime"), std::string::npos) << negative;
            EXPECT_EQ(w.number(mixer, "bufferTime"), 5);
            w.set(mixer, "bufferTime", w.num(2));
            EXPECT_EQ(w.number(mixer, "bufferTime"), 2);
            // The setter has to reach the player too, not only a value that the getter hands back.
            EXPECT_EQ(w.player->soundBufferTime(), 2);

            const std::string null = raisedWithMessage(w, [&] { w.set(mixer, "soundTransform", qorex::kNullObjectAtom); });
            EXPECT_EQ(null.substr(0, 15), "TypeError #2007") << null;
            EXPECT_NE(null.find("sndTransform"), std::string::npos) << null;
            // The refused null has left the transform at full volume.
            EXPECT_EQ(w.number(w.get(mixer, "soundTransform"), "volume"), 1);
            w.set(mixer, "soundTransform", w.make("zolvo.media.SoundTransform", {w.num(0.25), w.num(0)}));
            EXPECT_EQ(w.number(w.get(mixer, "soundTransform"), "volume"), 0.25);
            // Script counts volume from 0 to 1, the player in whole percent: 0.25 arrives as 25.
            EXPECT_EQ(w.player->globalSoundXform().volume, 25);

            // The rows run in order on one mixer, so 'after' depends on the rows before: a refused
            // mode leaves the "voice" set earlier. The first row sets nothing and reads the
            // starting mode. "Media" is refused because case counts.
            struct Mode {
                const char* set;
                const char* error;
                const char* after;
            } modes[] = {
                {nullptr, nullptr, "media"},
                {"voice", "", "voice"},
                {"loud", "ArgumentError #2004", "voice"},
                {"Media", "ArgumentError #2004", "voice"},
                {"ambient", "", "ambient"},
                {"media", "", "media"},
            };
            for (const Mode& m : modes) {
                if (m.set) {
                    EXPECT_EQ(w.raised([&] { w.set(mixer, "audioPlaybackMode", w.str(m.set)); }), m.error) << m.set;
                }
                EXPECT_EQ(w.text(w.get(mixer, "audioPlaybackMode")), m.after) << (m.set ? m.set : "start");
            }
            // Null is a TypeError, unlike an unknown name, which is an ArgumentError.
            EXPECT_EQ(w.raised([&] { w.set(mixer, "audioPlaybackMode", qorex::kNullObjectAtom); }), "TypeError #2007");

            EXPECT_EQ(w.text(w.get(mixer, "useSpeakerphoneForVoice")), "false");
            w.set(mixer, "useSpeakerphoneForVoice", qorex::kTrueAtom);
            EXPECT_EQ(w.text(w.get(mixer, "useSpeakerphoneForVoice")), "true");
            w.set(mixer, "useSpeakerphoneForVoice", qorex::kFalseAtom);
            EXPECT_EQ(w.text(w.call(mixer, "areSoundsInaccessible")), "false");
        },
        32, true);
}

TEST(SoundMixerClass, AmbientNeedsContentAboveVersion22)
{
    // The two versions on either side of the limit.
    struct Case {
        int32_t version;
        const char* error;
    } cases[] = {{22, "ArgumentError #2004"}, {23, ""}};
    for (const Case& c : cases) {
        // Each version gets a world of its own, as the version is chosen when the movie code
        // starts.
        DisplayWorld::run(
            [&](DisplayWorld& w) {
                Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
                // Sets a known mode first, so that the mode read back tells a refusal ("media"
                // stays) from an accepted "ambient".
                w.set(mixer, "audioPlaybackMode", w.str("media"));
                EXPECT_EQ(w.raised([&] { w.set(mixer, "audioPlaybackMode", w.str("ambient")); }), c.error) << c.version;
                EXPECT_EQ(w.text(w.get(mixer, "audioPlaybackMode")), *c.error ? "media" : "ambient") << c.version;
                w.set(mixer, "audioPlaybackMode", w.str("media"));
            },
            c.version);
    }
}

TEST(SoundMixerClass, TheEnumerationsHoldTheirNames)
{
    DisplayWorld::run([](DisplayWorld& w) {
        struct Case {
            const char* cls;
            const char* constant;
            const char* value;
        } cases[] = {
            {"zolvo.media.AudioPlaybackMode", "AMBIENT", "ambient"},
            {"zolvo.media.AudioPlaybackMode", "MEDIA", "media"},
            {"zolvo.media.AudioPlaybackMode", "VOICE", "voice"},
            {"zolvo.media.SoundCodec", "NELLYMOSER", "NellyMoser"},
            {"zolvo.media.SoundCodec", "SPEEX", "Speex"},
            {"zolvo.media.SoundCodec", "PCMA", "pcma"},
            {"zolvo.media.SoundCodec", "PCMU", "pcmu"},
            {"zolvo.media.AudioDecoder", "DOLBY_DIGITAL", "DolbyDigital"},
            {"zolvo.media.AudioDecoder", "DOLBY_DIGITAL_PLUS", "DolbyDigitalPlus"},
            {"zolvo.media.AudioDecoder", "DTS", "DTS"},
            {"zolvo.media.AudioDecoder", "DTS_EXPRESS", "DTSExpress"},
            {"zolvo.media.AudioDecoder", "DTS_HD_HIGH_RESOLUTION_AUDIO", "DTSHDHighResolutionAudio"},
            {"zolvo.media.AudioDecoder", "DTS_HD_MASTER_AUDIO", "DTSHDMasterAudio"},
        };
        // The values follow no common spelling ("NellyMoser", "pcma", "DTSHDMasterAudio"), so each
        // is written out in the table instead of being derived from the constant's name.
        for (const Case& c : cases)
            EXPECT_EQ(w.text(w.get(w.playerClass(c.cls)->atom(), c.constant)), c.value) << c.cls << "." << c.constant;
        // The class can also be constructed, though its members are used on the class object.
        EXPECT_NE(w.make("zolvo.media.SoundMixer"), qorex::kNullObjectAtom);
    });
}

// The ByteArray of computeSpectrum: untouched before any sound, refused
// arguments leave it so too; after a sound made from floats plays, 512
// floats whose first values are the sound's samples.
TEST(SoundMixerClass, ComputeSpectrumWritesTheLastMix)
{
    // DisplayWorld::run with the fixture's clock at hand: the globals hand it
    // to the clocked sinks.
    platform::AudioBackEnd::select({platform::AudioBackEndKind::Null, {}});
    // Made after the null back end is selected. The clock is moved by hand, so how much sound
    // plays depends on the test alone and not on the speed of the machine.
    PlayerFixture fixture;
    base::ManualClock& clock = fixture.clock;
    TestPlayer* player = fixture.makePlayer();
    PlayerEntryGuard::enter(*player, [&] {
        DisplayWorld world(player);
        DisplayWorld& w = world;
        Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
        Atom out = w.make("zolvo.utils.ByteArray");
        // Four bytes give the array a length and a position that an unwanted write would change.
        w.call(out, "writeInt", {w.num(7)});
        // No sound yet, so no mix exists: computeSpectrum has to cope with that and leave the
        // array as it is.
        ASSERT_EQ(w.player->globals().soundMixIfMade(), nullptr);
        w.call(mixer, "computeSpectrum", {out, qorex::kTrueAtom});
        EXPECT_EQ(w.number(out, "length"), 4);
        EXPECT_EQ(w.number(out, "position"), 4);
        EXPECT_EQ(w.raised([&] { w.call(mixer, "computeSpectrum", {qorex::kNullObjectAtom}); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.call(mixer, "computeSpectrum", {out, qorex::kFalseAtom, w.num(-1)}); }), "RangeError #2027");
        EXPECT_EQ(w.number(out, "length"), 4);

        Atom pcm = w.make("zolvo.utils.ByteArray");
        auto* pcmBytes = qorex::atomPointer<qorex::ByteArrayObject>(pcm);
        std::vector<double> left;
        // 16384 stereo frames, about 0.37 seconds at 44100 Hz. The right channel is the left one
        // negated, so that channels swapped or mixed together are noticed.
        for (int i = 0; i < 16384; ++i) {
            left.push_back(std::sin(i * 0.15) * 0.5);
            pcmBytes->writeFloat(left.back());
            pcmBytes->writeFloat(-left.back());
        }
        // Writing has left the position at the end, at 16384 * 8 = 131072; the sound is to be
        // loaded from the first sample.
        w.set(pcm, "position", w.num(0));
        Atom sound = w.make("zolvo.media.Sound");
        w.call(sound, "loadPCMFromByteArray", {pcm, w.num(16384), w.str("float"), qorex::kTrueAtom, w.num(44100)});
        ASSERT_NE(w.call(sound, "play"), qorex::kNullObjectAtom);
        SoundMix* mix = w.player->globals().soundMixIfMade();
        ASSERT_NE(mix, nullptr);
        // The calls of computeSpectrum so far came before the mix was made, yet the mix must
        // already keep its samples: the next call comes only after the buffers are mixed.
        ASSERT_TRUE(mix->spectrumWanted());
        // The frame loop's sound step starts the channel; the clocked null
        // sink then plays and the mixer mixes the next buffers.
        w.player->tickSound();
        // 100 ms are 4410 frames, well inside the sound, so the last mix holds samples and not the
        // silence after the end.
        clock.advanceMillis(100);
        w.player->tickSound();
        w.call(mixer, "computeSpectrum", {out, qorex::kFalseAtom, w.num(1)});
        // 512 floats of 4 bytes replace the old content instead of following it, and the position
        // is back at 0, so the reads below start at the first value.
        EXPECT_EQ(w.number(out, "length"), 2048);
        EXPECT_EQ(w.number(out, "position"), 0);
        auto* outBytes = qorex::atomPointer<qorex::ByteArrayObject>(out);
        std::vector<double> values;
        for (int i = 0; i < 512; ++i)
            values.push_back(outBytes->readFloat());
        // 256 consecutive frames of the sound, each a 16-bit sample × 2^-15.
        auto matchesAt = [&](size_t k) {
            // Values 0 to 255 are the left channel, 256 to 511 the right. The right one is added
            // to the sample because it was written negated. The tolerance of 1/16384 is two steps
            // of 16-bit sound. The caller keeps k + 256 within 'left'.
            for (size_t l = 0; l < 256; ++l)
                if (std::fabs(values[l] - left[k + l]) > 1.0 / 16384 || std::fabs(values[256 + l] + left[k + l]) > 1.0 / 16384)
                    return false;
            return true;
        };
        bool found = false;
        // Where in the sound the last mix began is left open, so every start is tried. Silence
        // cannot match: the sine repeats about every 42 frames, so any 256 of them hold peaks near
        // 0.5.
        for (size_t k = 0; k + 256 <= left.size() && !found; ++k)
            found = matchesAt(k);
        EXPECT_TRUE(found);
        // Values that went through 16-bit samples are whole multiples of 1/32768, and scaling by a
        // power of two is exact: 0.25 gives 8192.
        for (double v : values)
            EXPECT_EQ(v * 32768, std::round(v * 32768));
        w.call(mixer, "stopAll");
        // The channel is unlinked by stopAll itself, before another sound step.
        EXPECT_EQ(mix->linkedChannels(), 0);
        // No sound any more: the next mixes, and so both modes, are zeros.
        clock.advanceMillis(100);
        // The spectrum is that of the last mix, so silence shows only after another buffer has
        // been mixed.
        w.player->tickSound();
        for (Atom fft : {qorex::kFalseAtom, qorex::kTrueAtom}) {
            w.call(mixer, "computeSpectrum", {out, fft});
            int32_t nonZero = 0;
            // Reads from the start in both rounds, as computeSpectrum sets the position back to 0
            // each time.
            for (int i = 0; i < 512; ++i)
                nonZero += outBytes->readFloat() != 0;
            EXPECT_EQ(nonZero, 0);
        }
    });
    // The test owns the player. It goes last, after the world built on it and the guard around its
    // use have ended.
    delete player;
}

} // namespace
} // namespace coreplayer::test
