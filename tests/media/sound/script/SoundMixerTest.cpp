// zolvo.media.SoundMixer and the media enumerations as script code sees
// them, on a player running movie code of a chosen version: the buffer
// time, the global transform, the playback mode and loudspeaker, and
// computeSpectrum before and after a sound made from a ByteArray plays.

#include "vm/core/strings/String.h"   // before the sound natives, whose counted fields need it
#include "base/Clock.h"
#include "media/sound/mixer/SoundMix.h"
#include "media/sound/mixer/SoundSpectrum.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityContextTags.h"
#include "player/vm/caller/CallerContext.h"
#include "media/sound/script/SoundNatives.h"
#include "tests/media/sound/mixer/NumpySpectrum.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "vm/builtins/bytes/ByteArrayObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// "<error class> #<errorID>: <message>" of what 'f' raises ('f' runs twice).
std::string raisedWithMessage(DisplayWorld& w, const std::function<void()>& f)
{
    const std::string raised = w.raised(f);
    return raised + ": " + w.raisedMessage(f);
}

// A stereo Sound made by loadPCMFromByteArray from float frames ('left',
// and right(left, i) beside it).
Atom floatSound(DisplayWorld& w, const std::vector<double>& left, const std::function<double(double, int)>& right)
{
    Atom pcm = w.make("zolvo.utils.ByteArray");
    auto* pcmBytes = qorex::atomPointer<qorex::ByteArrayObject>(pcm);
    for (size_t i = 0; i < left.size(); ++i) {
        pcmBytes->writeFloat(left[i]);
        pcmBytes->writeFloat(right(left[i], int(i)));
    }
    w.set(pcm, "position", w.num(0));
    Atom sound = w.make("zolvo.media.Sound");
    w.call(sound, "loadPCMFromByteArray", {pcm, w.num(double(left.size())), w.str("float"), qorex::kTrueAtom, w.num(44100)});
    return sound;
}

// Plays 'sounds', then lets the frame loop's sound step start their
// channels and the clocked null sink mix the next buffers. The process
// mixer, which then keeps the spectrum snapshot.
media::SoundMix* playSounds(DisplayWorld& w, base::ManualClock& clock, const std::vector<Atom>& sounds)
{
    for (Atom sound : sounds)
        if (w.call(sound, "play") == qorex::kNullObjectAtom)
            return nullptr;
    media::SoundMix* mix = w.player->globals().soundMixIfMade();
    if (!mix || !mix->spectrumWanted())
        return nullptr;
    w.player->tickSound();
    clock.advanceMillis(100);
    w.player->tickSound();
    return mix;
}

// Plays a stereo Sound made from float frames (see floatSound).
media::SoundMix* playFloatFrames(DisplayWorld& w, base::ManualClock& clock, const std::vector<double>& left,
    const std::function<double(double, int)>& right)
{
    return playSounds(w, clock, {floatSound(w, left, right)});
}

// DisplayWorld::run on the null back end with the fixture's clock at hand:
// the globals hand it to the clocked sinks.
void runClocked(const std::function<void(DisplayWorld&, base::ManualClock&)>& body, bool debugging = false)
{
    platform::AudioBackEnd::select({platform::AudioBackEndKind::Null, {}});
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    PlayerEntryGuard::enter(*player, [&] {
        DisplayWorld w(player, 32, debugging);
        body(w, fixture.clock);
    });
    delete player;
}

// The 512 floats computeSpectrum left in 'out', read from its start.
std::vector<float> spectrumValues(Atom out)
{
    auto* bytes = qorex::atomPointer<qorex::ByteArrayObject>(out);
    bytes->set_position(0);
    std::vector<float> values;
    for (int i = 0; i < 512; ++i)
        values.push_back(float(bytes->readFloat()));
    return values;
}

TEST(SoundMixerClass, BufferTimeTransformPlaybackModeAndSpeaker)
{
    DisplayWorld::run(
        [](DisplayWorld& w) {
            Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
            EXPECT_EQ(w.number(mixer, "bufferTime"), 5);
            // Negative: refused before any other check, the value kept.
            const std::string negative = raisedWithMessage(w, [&] { w.set(mixer, "bufferTime", w.num(-1)); });
            EXPECT_EQ(negative.substr(0, 16), "RangeError #2027") << negative;
            EXPECT_NE(negative.find("bufferTime"), std::string::npos) << negative;
            EXPECT_EQ(w.number(mixer, "bufferTime"), 5);
            w.set(mixer, "bufferTime", w.num(2));
            EXPECT_EQ(w.number(mixer, "bufferTime"), 2);
            EXPECT_EQ(w.player->soundBufferTime(), 2);

            const std::string null = raisedWithMessage(w, [&] { w.set(mixer, "soundTransform", qorex::kNullObjectAtom); });
            EXPECT_EQ(null.substr(0, 15), "TypeError #2007") << null;
            EXPECT_NE(null.find("sndTransform"), std::string::npos) << null;
            EXPECT_EQ(w.number(w.get(mixer, "soundTransform"), "volume"), 1);
            w.set(mixer, "soundTransform", w.make("zolvo.media.SoundTransform", {w.num(0.25), w.num(0)}));
            EXPECT_EQ(w.number(w.get(mixer, "soundTransform"), "volume"), 0.25);
            EXPECT_EQ(w.player->globalSoundXform().volume, 25);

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
            EXPECT_EQ(w.raised([&] { w.set(mixer, "audioPlaybackMode", qorex::kNullObjectAtom); }), "TypeError #2007");

            EXPECT_EQ(w.text(w.get(mixer, "useSpeakerphoneForVoice")), "false");
            w.set(mixer, "useSpeakerphoneForVoice", qorex::kTrueAtom);
            EXPECT_EQ(w.text(w.get(mixer, "useSpeakerphoneForVoice")), "true");
            w.set(mixer, "useSpeakerphoneForVoice", qorex::kFalseAtom);
            EXPECT_EQ(w.text(w.call(mixer, "areSoundsInaccessible")), "false");
        },
        32, true);
}

// The setters of bufferTime and soundTransform need the root content: when
// the root's context refuses the caller's (its explicit access says deny)
// they raise SecurityError 2070 naming both URLs and keep the values; the
// argument checks come first.
TEST(SoundMixerClass, TheSettersNeedTheRootContent)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
        SecurityContextTable& contexts = w.player->security().securityContexts();
        SecurityContext* remote = contexts.contextForMovieURL("http://other.example/root.qvx", 32);
        SecurityContext* own = contexts.contextForMovieURL(w.movie.url(), w.movie.version());
        ASSERT_NE(remote, nullptr);
        ASSERT_NE(own, nullptr);
        remote->explicitAccess = 2;
        Atom quiet = w.make("zolvo.media.SoundTransform", {w.num(0.5), w.num(0)});
        struct Case {
            const char* property;
            Atom value;
            SecurityContext* root;
            const char* error;
        } cases[] = {
            {"bufferTime", w.num(-1), remote, "RangeError #2027"},
            {"bufferTime", w.num(3), remote, "SecurityError #2070"},
            {"soundTransform", qorex::kNullObjectAtom, remote, "TypeError #2007"},
            {"soundTransform", quiet, remote, "SecurityError #2070"},
            {"bufferTime", w.num(3), own, ""},
            {"soundTransform", quiet, own, ""},
        };
        for (const Case& c : cases) {
            w.player->security().setRootSecurityContext(c.root);
            const int32_t bufferTime = w.player->soundBufferTime();
            const int32_t volume = w.player->globalSoundXform().volume;
            const std::string raised = raisedWithMessage(w, [&] { w.set(mixer, c.property, c.value); });
            EXPECT_EQ(raised.substr(0, raised.find(':')), c.error) << c.property << " " << raised;
            if (*c.error) {
                EXPECT_EQ(w.player->soundBufferTime(), bufferTime) << c.property;
                EXPECT_EQ(w.player->globalSoundXform().volume, volume) << c.property;
            }
            if (std::string(c.error) == "SecurityError #2070") {
                EXPECT_NE(raised.find("caller " + w.movie.url()), std::string::npos) << raised;
                EXPECT_NE(raised.find("owned by http://other.example/root.qvx"), std::string::npos) << raised;
            }
        }
        EXPECT_EQ(w.player->soundBufferTime(), 3);
        EXPECT_EQ(w.player->globalSoundXform().volume, 50);
        w.player->security().setRootSecurityContext(nullptr);
    },
        32, true);
}

TEST(SoundMixerClass, AmbientNeedsContentAboveVersion22)
{
    struct Case {
        int32_t version;
        const char* error;
    } cases[] = {{22, "ArgumentError #2004"}, {23, ""}};
    for (const Case& c : cases) {
        DisplayWorld::run(
            [&](DisplayWorld& w) {
                Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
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
        for (const Case& c : cases)
            EXPECT_EQ(w.text(w.get(w.playerClass(c.cls)->atom(), c.constant)), c.value) << c.cls << "." << c.constant;
        EXPECT_NE(w.make("zolvo.media.SoundMixer"), qorex::kNullObjectAtom);
    });
}

// The ByteArray of computeSpectrum: untouched before any sound, refused
// arguments leave it so too; after a sound made from floats plays, 512
// floats whose first values are the sound's samples.
TEST(SoundMixerClass, ComputeSpectrumWritesTheLastMix)
{
    runClocked([](DisplayWorld& w, base::ManualClock& clock) {
        Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
        Atom out = w.make("zolvo.utils.ByteArray");
        w.call(out, "writeInt", {w.num(7)});
        ASSERT_EQ(w.player->globals().soundMixIfMade(), nullptr);
        w.call(mixer, "computeSpectrum", {out, qorex::kTrueAtom});
        EXPECT_EQ(w.number(out, "length"), 4);
        EXPECT_EQ(w.number(out, "position"), 4);
        EXPECT_EQ(w.raised([&] { w.call(mixer, "computeSpectrum", {qorex::kNullObjectAtom}); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.call(mixer, "computeSpectrum", {out, qorex::kFalseAtom, w.num(-1)}); }), "RangeError #2027");
        EXPECT_EQ(w.number(out, "length"), 4);

        std::vector<double> left;
        for (int i = 0; i < 16384; ++i)
            left.push_back(std::sin(i * 0.15) * 0.5);
        media::SoundMix* mix = playFloatFrames(w, clock, left, [](double l, int) { return -l; });
        ASSERT_NE(mix, nullptr);
        w.call(mixer, "computeSpectrum", {out, qorex::kFalseAtom, w.num(1)});
        EXPECT_EQ(w.number(out, "length"), 2048);
        EXPECT_EQ(w.number(out, "position"), 0);
        auto* outBytes = qorex::atomPointer<qorex::ByteArrayObject>(out);
        std::vector<double> values;
        for (int i = 0; i < 512; ++i)
            values.push_back(outBytes->readFloat());
        // 256 consecutive frames of the sound, each a 16-bit sample × 2^-15.
        auto matchesAt = [&](size_t k) {
            for (size_t l = 0; l < 256; ++l)
                if (std::fabs(values[l] - left[k + l]) > 1.0 / 16384 || std::fabs(values[256 + l] + left[k + l]) > 1.0 / 16384)
                    return false;
            return true;
        };
        bool found = false;
        for (size_t k = 0; k + 256 <= left.size() && !found; ++k)
            found = matchesAt(k);
        EXPECT_TRUE(found);
        for (double v : values)
            EXPECT_EQ(v * 32768, std::round(v * 32768));
        w.call(mixer, "stopAll");
        EXPECT_EQ(mix->linkedChannels(), 0);
        // No sound any more: the next mixes, and so both modes, are zeros.
        clock.advanceMillis(100);
        w.player->tickSound();
        for (Atom fft : {qorex::kFalseAtom, qorex::kTrueAtom}) {
            w.call(mixer, "computeSpectrum", {out, fft});
            int32_t nonZero = 0;
            for (int i = 0; i < 512; ++i)
                nonZero += outBytes->readFloat() != 0;
            EXPECT_EQ(nonZero, 0);
        }
    });
}

// A Sound carries its content's security context: the running code's for a
// Sound it makes; here a second Sound stands for content of another domain
// (a load from there gives it that domain's context). Unless that content
// allows the caller in, areSoundsInaccessible says so, computeSpectrum is
// refused with the array untouched, and stopAll leaves that sound playing.
TEST(SoundMixerClass, SoundsOfContentTheCallerMayNotReachAreLeftAlone)
{
    runClocked([](DisplayWorld& w, base::ManualClock& clock) {
        Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
        SecurityContextTable& contexts = w.player->security().securityContexts();
        SecurityContext* caller = callerSecurityContext(w.top);
        SecurityContext* remote = contexts.contextForMovieURL("http://other.example/music.qvx", 32);
        ASSERT_NE(caller, nullptr);
        ASSERT_NE(remote, nullptr);
        const int32_t callerTag = securityContextTag(caller);
        const int32_t remoteTag = securityContextTag(remote);
        EXPECT_EQ(securityContextTag(nullptr), 0);
        EXPECT_NE(callerTag, 0);
        EXPECT_NE(remoteTag, 0);
        EXPECT_NE(callerTag, remoteTag);
        EXPECT_EQ(securityContextTag(remote), remoteTag);
        EXPECT_EQ(securityContextOfTag(remoteTag, &contexts), remote);
        // Another player's table never gets the context.
        EXPECT_EQ(securityContextOfTag(remoteTag, nullptr), nullptr);
        EXPECT_EQ(securityContextTagURL(remoteTag), "http://other.example/music.qvx");

        std::vector<double> left;
        for (int i = 0; i < 16384; ++i)
            left.push_back(std::sin(i * 0.15) * 0.5);
        struct Case {
            int32_t explicitAccess;
            bool refused;
        } cases[] = {{2, true}, {1, false}, {0, false}};
        for (const Case& c : cases) {
            remote->explicitAccess = c.explicitAccess;
            Atom own = floatSound(w, left, [](double l, int) { return l; });
            Atom other = floatSound(w, left, [](double l, int) { return -l; });
            EXPECT_EQ(qorex::atomPointer<SoundObject>(own)->soundContextTag(), callerTag);
            qorex::atomPointer<SoundObject>(other)->setSoundContext(remote);
            media::SoundMix* mix = playSounds(w, clock, {own, other});
            ASSERT_NE(mix, nullptr);
            ASSERT_EQ(mix->linkedChannels(), 2);
            EXPECT_EQ(w.call(mixer, "areSoundsInaccessible") == qorex::kTrueAtom, c.refused) << c.explicitAccess;

            Atom out = w.make("zolvo.utils.ByteArray");
            w.call(out, "writeInt", {w.num(7)});
            const std::string raised = raisedWithMessage(w, [&] { w.call(mixer, "computeSpectrum", {out}); });
            if (c.refused) {
                EXPECT_EQ(raised.rfind("SecurityError #", 0), 0u) << raised;
                EXPECT_NE(raised.find("SoundMixer.computeSpectrum"), std::string::npos) << raised;
                EXPECT_NE(raised.find(w.movie.url()), std::string::npos) << raised;
                EXPECT_NE(raised.find("http://other.example/music.qvx"), std::string::npos) << raised;
                EXPECT_EQ(w.number(out, "length"), 4);
                EXPECT_EQ(w.number(out, "position"), 4);
            } else {
                EXPECT_EQ(raised, ": ") << c.explicitAccess;
                EXPECT_EQ(w.number(out, "length"), 2048);
            }

            w.call(mixer, "stopAll");
            EXPECT_EQ(mix->linkedChannels(), c.refused ? 1 : 0) << c.explicitAccess;
            remote->explicitAccess = 1;
            w.call(mixer, "stopAll");
            EXPECT_EQ(mix->linkedChannels(), 0);
        }
        remote->explicitAccess = 0;
    }, true);
}

// computeSpectrum called as script code calls it, over the snapshot of a
// mix of a 1 kHz sine on the left and a 3 kHz sine on the right: the
// spectrum against numpy's FFT of that snapshot, and the waveform at the
// stretch factors against the index each factor reads. On the clocked
// sink nothing mixes between two calls, so every call reads one snapshot.
TEST(SoundMixerClass, ComputeSpectrumFollowsNumpyAndTheStretchFactors)
{
    runClocked([](DisplayWorld& w, base::ManualClock& clock) {
        Atom mixer = w.playerClass("zolvo.media.SoundMixer")->atom();
        std::vector<double> left;
        for (int i = 0; i < 22050; ++i)
            left.push_back(0.8 * std::sin(2 * M_PI * 1000 * i / 44100.0));
        media::SoundMix* mix = playFloatFrames(w, clock, left, [](double, int i) { return 0.4 * std::sin(2 * M_PI * 3000 * i / 44100.0); });
        ASSERT_NE(mix, nullptr);
        float snapshot[1024];
        media::copySpectrumSnapshot(*mix, snapshot);
        ASSERT_GT(*std::max_element(snapshot, snapshot + 512), 0.7f);

        Atom out = w.make("zolvo.utils.ByteArray");
        w.call(mixer, "computeSpectrum", {out, qorex::kTrueAtom, w.num(1)});
        const std::vector<float> spectrum = spectrumValues(out);
        const std::vector<double> expected = media::test::numpySpectrum(snapshot);
        ASSERT_EQ(expected.size(), 512u);
        for (size_t i = 0; i < 512; ++i)
            EXPECT_NEAR(spectrum[i], expected[i], 1e-4) << i;
        struct Peak {
            size_t from;
            double hz;
        } peaks[] = {{0, 1000}, {256, 3000}};
        for (const Peak& p : peaks) {
            const auto at = size_t(std::max_element(spectrum.begin() + long(p.from), spectrum.begin() + long(p.from) + 256) - spectrum.begin()) - p.from;
            const auto want = size_t(std::max_element(expected.begin() + long(p.from), expected.begin() + long(p.from) + 256) - expected.begin()) - p.from;
            EXPECT_EQ(at, want) << p.hz;
            // hz × 2048 / 44100, within the 512-frame window's main lobe.
            EXPECT_NEAR(double(at), p.hz * 2048 / 44100, 4.0) << p.hz;
        }

        struct Stretch {
            int32_t factor;
            std::function<int(int)> index;
        } stretches[] = {
            {0, [](int l) { return 2 * l; }},
            {1, [](int l) { return l; }},
            {2, [](int l) { return l; }},
            {5, [](int l) { return l / 4; }},
        };
        for (const Stretch& st : stretches) {
            w.call(mixer, "computeSpectrum", {out, qorex::kFalseAtom, w.num(st.factor)});
            EXPECT_EQ(w.number(out, "position"), 0);
            const std::vector<float> wave = spectrumValues(out);
            for (int l = 0; l < 256; ++l) {
                ASSERT_EQ(wave[size_t(l)], snapshot[st.index(l)]) << st.factor << " " << l;
                ASSERT_EQ(wave[size_t(256 + l)], snapshot[512 + st.index(l)]) << st.factor << " " << l;
            }
        }
        // The defaults: the waveform at stretch factor 0.
        w.call(mixer, "computeSpectrum", {out});
        const std::vector<float> byDefault = spectrumValues(out);
        for (int l = 0; l < 256; ++l)
            ASSERT_EQ(byDefault[size_t(l)], snapshot[2 * l]) << l;
        float again[1024];
        media::copySpectrumSnapshot(*mix, again);
        EXPECT_TRUE(std::equal(snapshot, snapshot + 1024, again));
    });
}

} // namespace
} // namespace coreplayer::test
