// zolvo.media.Microphone as script code sees it, on a player whose
// microphone reads a sox-made WAV file: the setters through the bindings,
// two objects of one device sharing its settings with the events going to
// the newer one, "activity" and "sampleData" from the capture thread, the
// loopback moving between microphones, the enhanced options, and the class
// object's support object from the platform object factory (made once,
// destroyed once; a platform without microphones refuses new Microphone
// with 2014). The older engine's Microphone class on the same instances,
// driven through the legacy object model (its `_global.Microphone`, method
// calls and native properties; the listener is a native function).

#include "base/Clock.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/sound/microphone/CoreMicrophone.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/events/EventNatives.h"
#include "media/capture/script/microphone/MicrophoneProvider.h"
#include "player/platformobjects/PlatformObjects.h"
#include "tests/legacy/LegacyCalls.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// The process id in the name keeps test processes that run side by side from writing each other's
// files. Nothing here deletes the file: whoever asks for the path removes it.
std::string scratch(const std::string& name)
{
    return qx::test::temporaryPath("mic-script-" + std::to_string(::getpid()) + "-" + name);
}

// 0.5 s of a 440 Hz tone at half scale, then 1 s of digital silence.
std::string toneThenQuietWav()
{
    // The result belongs to the caller, who removes it once no player reads it any more. The two
    // parts have names of their own because sox reads both while it writes the joined file.
    const std::string tone = scratch("tone.wav");
    const std::string quiet = scratch("quiet.wav");
    const std::string path = scratch("tone-quiet.wav");
    // The tone and the silence are made with the same rate, channel count and sample width, since
    // sox joins its inputs only when rate and channels agree. -R keeps sox's random parts, such as
    // dither, the same on each run.
    EXPECT_EQ(qx::test::shell(("sox -R -n -r 44100 -c 1 -b 16 " + tone + " synth 0.5 sine 440 vol 0.5").c_str()), 0);
    EXPECT_EQ(qx::test::shell(("sox -R -n -r 44100 -c 1 -b 16 " + quiet + " trim 0 1").c_str()), 0);
    EXPECT_EQ(qx::test::shell(("sox " + tone + " " + quiet + " " + path).c_str()), 0);
    std::remove(tone.c_str());
    std::remove(quiet.c_str());
    return path;
}

// A world whose microphone is 'source' and whose audio host clock is the
// globals' manual clock, so the file source and the packet clock agree.
void runWithSource(const platform::MicrophoneSourceChoice& source, const std::function<void(DisplayWorld&, PlayerFixture&)>& body)
{
    // The source is chosen before the player exists, so the first device that the body asks for
    // already finds it.
    platform::MicrophoneSources::select(source);
    {
        // The block ends the fixture's life before the source is reset below. Inside it the order
        // is fixed: clock, player, world, then the world's end, the player's deletion and the
        // removal of the clock.
        PlayerFixture fixture;
        // The clock starts at 1,000,000,000 ns, one second, rather than at zero, and from then on
        // moves only when a test advances it.
        fixture.clock.setNanos(1000ull * 1000000);
        // The back end keeps a bare pointer into the fixture, so it has to be taken back before
        // the fixture goes.
        platform::AudioBackEnd::setClock(&fixture.clock);
        TestPlayer* player = fixture.makePlayer();
        // The world is a local of this callback, so it is gone before the player it was built on
        // is deleted.
        PlayerEntryGuard::enter(*player, [&] {
            DisplayWorld world(player, 32, true);
            body(world, fixture);
        });
        // The player is deleted by hand while the fixture and its clock still exist. Clearing the
        // clock first would change the time source under a player that may still be capturing.
        delete player;
        platform::AudioBackEnd::setClock(nullptr);
    }
    // The choice is global to the process. Without this reset the next test would start with this
    // one's source, whose file has perhaps been removed.
    platform::MicrophoneSources::select({ platform::MicrophoneSourceKind::None, std::string() });
}

// The class is looked up in the given world on each call. An atom kept from one world would mean
// nothing in the next, which has another player.
Atom microphoneClass(DisplayWorld& w) { return w.playerClass("zolvo.media.Microphone")->atom(); }

// Waits (bounded by real time, not asserted on it) until the device has
// taken 'frames' frames from its input.
bool waitForFrames(media::CoreMicrophone& device, uint64_t frames)
{
    // The limit is 4000 waits of at least 2 ms, about 8 s. The device counts frames on its capture
    // thread, so the test can only poll the count. On a timeout the last comparison gives false,
    // which callers turn into a failed assertion.
    for (int i = 0; i < 4000 && device.framesCaptured() < frames; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return device.framesCaptured() >= frames;
}

// Walks one microphone object through its settings in a fixed order. Later steps lean on earlier
// ones: the codec change comes after the checks that need Nellymoser and before those that need
// Speex.
TEST(Microphone, SettersThroughTheBindings)
{
    // With no source selected a microphone is still listed and can be configured, so the settings
    // are tested without a capture thread or a sound file.
    runWithSource({ platform::MicrophoneSourceKind::None, std::string() }, [](DisplayWorld& w, PlayerFixture&) {
        Atom cls = microphoneClass(w);
        EXPECT_EQ(w.text(w.get(cls, "isSupported")), "true");
        Atom mic = w.call(cls, "getMicrophone");
        ASSERT_NE(mic, qorex::kNullObjectAtom);
        EXPECT_EQ(w.text(w.get(mic, "name")), "iOSMicrophone");
        EXPECT_EQ(w.number(mic, "index"), 0);
        EXPECT_EQ(w.text(w.get(mic, "muted")), "false");
        // -1 is the level of a device that is not capturing. Silence during capture reads 0.
        EXPECT_EQ(w.number(mic, "activityLevel"), -1);
        EXPECT_EQ(w.text(w.get(mic, "codec")), "nellymoser");
        EXPECT_EQ(w.number(mic, "rate"), 8);
        EXPECT_EQ(w.number(mic, "gain"), 50);
        EXPECT_EQ(w.number(mic, "silenceLevel"), 10);
        EXPECT_EQ(w.number(mic, "silenceTimeout"), 2000);

        // One row sets a property and names the one read back, so a value that was adjusted or
        // ignored shows in 'expected'.
        struct Case {
            const char* property;
            double value;
            const char* reads;
            double expected;
        };
        // A rate goes up to the next one offered: 7 gives 8, 12 gives 16, 23 gives 44, and 0 the
        // lowest, 5. Gain is clamped, so 250 reads 100. The last gain row puts the default of 50
        // back.
        for (const Case& c : { Case { "rate", 7, "rate", 8 }, Case { "rate", 12, "rate", 16 }, Case { "rate", 23, "rate", 44 },
                               Case { "rate", 0, "rate", 5 }, Case { "gain", 0, "gain", 0 }, Case { "gain", 100, "gain", 100 },
                               Case { "gain", 250, "gain", 100 }, Case { "gain", 50, "gain", 50 },
                               // Not for Nellymoser: ignored.
                               Case { "framesPerPacket", 5, "framesPerPacket", 2 },
                               Case { "noiseSuppressionLevel", -12, "noiseSuppressionLevel", -30 } }) {
            w.set(mic, c.property, w.num(c.value));
            EXPECT_EQ(w.number(mic, c.reads), c.expected) << c.property << " " << c.value;
        }

        // An unknown codec: an ErrorEvent on the object, nothing changed.
        std::vector<std::string> errors;
        // The listener has to be there before the bad codec is set, because the error is delivered
        // during the setter and not on a later tick.
        w.call(mic, "addEventListener", { w.str("error"), w.listener([&](EventObject* e) { errors.push_back(w.text(w.get(e->atom(), "text"))); }) });
        w.set(mic, "codec", w.str("opus"));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "The codec string was unknown.");
        EXPECT_EQ(w.text(w.get(mic, "codec")), "nellymoser");
        // Null takes another path than an unknown name: the setter throws instead of dispatching
        // an event. It is set twice because one helper gives the error's class and number and the
        // other its message, which must name the parameter.
        EXPECT_EQ(w.raised([&] { w.set(mic, "codec", qorex::kNullObjectAtom); }), "TypeError #2007");
        EXPECT_NE(w.raisedMessage([&] { w.set(mic, "codec", qorex::kNullObjectAtom); }).find("codecString"), std::string::npos);

        // Speex: the rate stays 16 whatever is asked.
        w.set(mic, "codec", w.str("SPEEX"));
        // The count is still the one from "opus", so "SPEEX" raised no error: codec names match
        // whatever their case and read back in lower case.
        EXPECT_TRUE(errors.size() == 1u);
        EXPECT_EQ(w.text(w.get(mic, "codec")), "speex");
        w.set(mic, "rate", w.num(11));
        EXPECT_EQ(w.number(mic, "rate"), 16);
        // Looks past the script object to the device, to see that the codec change reached it and
        // not just the value the getter returns. The player has a single instance here, so front()
        // is the right one.
        EXPECT_EQ(w.player->microphones().instances().front()->device().pendingFormat(), 0xB2);
        // With Speex the packet and noise settings that Nellymoser ignored do take effect, each
        // clamped to its range: 20 frames become 8, a noise level of 5 becomes 0, and a quality of
        // 11 becomes 10.
        for (const Case& c : { Case { "framesPerPacket", 20, "framesPerPacket", 8 },
                               Case { "noiseSuppressionLevel", 5, "noiseSuppressionLevel", 0 },
                               Case { "encodeQuality", 11, "encodeQuality", 10 } }) {
            w.set(mic, c.property, w.num(c.value));
            EXPECT_EQ(w.number(mic, c.reads), c.expected) << c.property << " " << c.value;
        }
        w.set(mic, "enableVAD", qorex::kFalseAtom);
        EXPECT_EQ(w.text(w.get(mic, "enableVAD")), "false");

        // Both arguments are clamped: 150 becomes 100, and -5 becomes 0.
        w.call(mic, "setSilenceLevel", { w.num(150), w.num(-5) });
        EXPECT_EQ(w.number(mic, "silenceLevel"), 100);
        EXPECT_EQ(w.number(mic, "silenceTimeout"), 0);
        // Leaving the timeout out sets it to 2000. It does not keep the 0 of the call before.
        w.call(mic, "setSilenceLevel", { w.num(10) });
        EXPECT_EQ(w.number(mic, "silenceLevel"), 10);
        EXPECT_EQ(w.number(mic, "silenceTimeout"), 2000);
        w.call(mic, "setUseEchoSuppression", { qorex::kTrueAtom });
        EXPECT_EQ(w.text(w.get(mic, "useEchoSuppression")), "true");

        // The sound transform: percentages kept, null refused.
        w.set(mic, "soundTransform", w.make("zolvo.media.SoundTransform", { w.num(0.25), w.num(-0.5) }));
        // The script reads back the fraction it set, while the instance holds whole percent: 0.25
        // is kept as 25.
        EXPECT_EQ(w.number(w.get(mic, "soundTransform"), "volume"), 0.25);
        EXPECT_EQ(w.player->microphones().instances().front()->transform().volume, 25);
        EXPECT_EQ(w.raised([&] { w.set(mic, "soundTransform", qorex::kNullObjectAtom); }), "TypeError #2007");
        EXPECT_NE(w.raisedMessage([&] { w.set(mic, "soundTransform", qorex::kNullObjectAtom); }).find("sndTransform"), std::string::npos);

        // Assigning real options is accepted without an error, yet the property goes on reading
        // null, in line with the enhanced microphone being null below.
        w.set(mic, "enhancedOptions", w.make("zolvo.media.MicrophoneEnhancedOptions"));
        EXPECT_EQ(w.get(mic, "enhancedOptions"), qorex::kNullObjectAtom);
        EXPECT_EQ(w.call(cls, "getEnhancedMicrophone"), qorex::kNullObjectAtom);
    });
}

// A new device takes its gain and echo suppression from the player's stored
// settings; a value that is no number keeps the default.
TEST(Microphone, TheStoredSettingsAreTheNewDevicesDefaults)
{
    // At most one of the two gain fields is set in a row. An empty optional means the setting is
    // not written at all, which differs from a stored 0 or false.
    struct Case {
        const char* name;
        std::optional<double> gain;   // stored as a number
        const char* gainText;         // else stored as a string (null: not stored)
        std::optional<bool> echo;
        double expectedGain;
        bool expectedEcho;
    };
    // The text "60" is converted to 60, while "loud" falls back to 50. A stored 250 is clamped to
    // 100 like a scripted gain. The stored 0 must stay 0 and not be taken for a missing value.
    const Case cases[] = {
        { "nothing stored", std::nullopt, nullptr, std::nullopt, 50, false },
        { "numbers", 75, nullptr, true, 75, true },
        { "a numeric text", std::nullopt, "60", false, 60, false },
        { "a text that is no number", std::nullopt, "loud", true, 50, true },
        { "clamped", 250, nullptr, false, 100, false },
        { "zero", 0, nullptr, std::nullopt, 0, false },
    };
    // Each row gets a new player, because the settings are taken when the device is made. On a
    // shared player the first row's device would serve all the others.
    for (const Case& c : cases) {
        runWithSource({ platform::MicrophoneSourceKind::None, std::string() }, [&c](DisplayWorld& w, PlayerFixture&) {
            coreplayer::SettingsManager& settings = w.player->settingsManager();
            // An engaged optional counts even when it holds 0, so the "zero" row does store its
            // number. The text is looked at only without a number.
            if (c.gain)
                settings.setNumber("gain", *c.gain);
            else if (c.gainText)
                settings.setString("gain", c.gainText);
            if (c.echo)
                settings.setBool("echosuppression", *c.echo);
            // This call makes the device, so the settings have to be written before it.
            Atom mic = w.call(microphoneClass(w), "getMicrophone");
            ASSERT_NE(mic, qorex::kNullObjectAtom);
            EXPECT_EQ(w.number(mic, "gain"), c.expectedGain) << c.name;
            EXPECT_EQ(w.text(w.get(mic, "useEchoSuppression")), c.expectedEcho ? "true" : "false") << c.name;
        });
    }
}

// Three layers are told apart here: script objects, the instances they belong to, and the device
// below. Gain belongs to the device, so each object reaching that device reads the same value.
TEST(Microphone, TwoObjectsShareTheDeviceAndOthersHaveNone)
{
    runWithSource({ platform::MicrophoneSourceKind::None, std::string() }, [](DisplayWorld& w, PlayerFixture&) {
        Atom cls = microphoneClass(w);
        Atom first = w.call(cls, "getMicrophone");
        Atom second = w.call(cls, "getMicrophone");
        // Each call gives a new script object, although both stand for the same default
        // microphone.
        EXPECT_NE(first, second);
        w.set(first, "gain", w.num(80));
        EXPECT_EQ(w.number(second, "gain"), 80);
        // Two script objects, one instance: asking again for the default microphone reuses the
        // instance made the first time.
        EXPECT_EQ(w.player->microphones().instances().size(), 1u);
        // Index 0 asked by number is an instance of its own on the same device.
        Atom byIndex = w.call(cls, "getMicrophone", { w.num(0) });
        // This object never had its gain set. It reads 80 because its instance uses the device
        // that 'first' changed.
        EXPECT_EQ(w.number(byIndex, "gain"), 80);
        EXPECT_EQ(w.player->microphones().instances().size(), 2u);
        // The addresses are compared, since two separate devices with equal settings would pass a
        // comparison of values.
        EXPECT_EQ(&w.player->microphones().instances()[0]->device(), &w.player->microphones().instances()[1]->device());
        // The single device has index 0, so 1 is past the end and gives null rather than an error.
        EXPECT_EQ(w.call(cls, "getMicrophone", { w.num(1) }), qorex::kNullObjectAtom);
        Atom names = w.get(cls, "names");
        EXPECT_EQ(w.number(names, "length"), 1);
        EXPECT_EQ(w.text(w.get(names, "0")), "iOSMicrophone");

        // Made with new: no device; defaults, setters ignored.
        Atom loose = w.make("zolvo.media.Microphone");
        // The write is dropped: the next line reads 0, neither the 10 written here nor a device's
        // default of 50.
        w.set(loose, "gain", w.num(10));
        EXPECT_EQ(w.number(loose, "gain"), 0);
        EXPECT_EQ(w.text(w.get(loose, "name")), "null");
        EXPECT_EQ(w.text(w.get(loose, "codec")), "null");
        // An object without a device reads 0 here, not the -1 of a device that is idle.
        EXPECT_EQ(w.number(loose, "activityLevel"), 0);
        EXPECT_EQ(w.number(w.get(loose, "soundTransform"), "volume"), 1);
        // Loopback on an object with no device must pass without an exception. The gain check
        // after it shows that nothing done to 'loose' reached the real device.
        w.call(loose, "setLoopBack");
        EXPECT_EQ(w.number(first, "gain"), 80);
    });
}

// Runs the whole path of the sound: the capture thread reads the file by the manual clock, the
// device collects activity and samples, and dispatchEvents hands them to script on the test's
// thread. No listener runs before that call.
TEST(Microphone, OnlyTheNewerObjectHearsActivityAndSamples)
{
    // Made outside the world and removed after it, so the file exists for as long as the device
    // may read it.
    const std::string wav = toneThenQuietWav();
    runWithSource({ platform::MicrophoneSourceKind::WavFile, wav }, [](DisplayWorld& w, PlayerFixture& fixture) {
        Atom cls = microphoneClass(w);
        struct Heard {
            std::vector<bool> activity;
            std::vector<double> samplePositions;
            std::vector<double> sampleLengths;
            double peak = 0;
            Atom sampleListener = qorex::kNullObjectAtom;
        };
        // The two records live outside 'listen' because its listeners write to them later, during
        // dispatchEvents.
        Heard older;
        Heard newer;
        auto listen = [&](Atom mic, Heard& heard) {
            w.call(mic, "addEventListener", { w.str("activity"), w.listener([&](EventObject* e) {
                heard.activity.push_back(w.text(w.get(e->atom(), "activating")) == "true");
            }) });
            // The listener is kept in the record because removeEventListener needs the same
            // function again at the end of the test.
            heard.sampleListener = w.listener([&](EventObject* e) {
                Atom data = w.get(e->atom(), "data");
                heard.samplePositions.push_back(w.number(e->atom(), "position"));
                auto* bytes = qorex::atomPointer<qorex::ByteArrayObject>(data);
                qorex::ByteArrayBuffer& buffer = bytes->array()->buffer();
                // The data must arrive with its position at the start, so that a listener can read
                // it at once.
                EXPECT_EQ(buffer.getPosition(), 0u);
                heard.sampleLengths.push_back(double(buffer.getLength()));
                // Each sample is a float of 4 bytes. The bound i + 4 keeps the loop from reading
                // past the end should the length not be a multiple of 4.
                for (uint32_t i = 0; i + 4 <= buffer.getLength(); i += 4)
                    heard.peak = std::max(heard.peak, std::fabs(double(buffer.readFloat())));
                // readFloat moves the position to the end, so it is set back to where the event
                // delivered it.
                buffer.setPosition(0);
            });
            w.call(mic, "addEventListener", { w.str("sampleData"), heard.sampleListener });
        };
        Atom first = w.call(cls, "getMicrophone");
        // Adding the listeners is what starts capture, as the check after it shows. The microphone
        // alone had not been asked for sound.
        listen(first, older);
        media::CoreMicrophone& device = w.player->microphones().instances().front()->device();
        EXPECT_TRUE(device.capturing());
        Atom second = w.call(cls, "getMicrophone");
        listen(second, newer);
        // With a timeout of 0 the input turns inactive without the default delay of 2000 ms, which
        // would outlast the one second of silence in the file.
        w.call(second, "setSilenceLevel", { w.num(10), w.num(0) });

        // The source counts its frames from its open on the capture thread.
        for (int i = 0; i < 3000 && device.activityLevel() < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A level of 0 instead of -1 shows that the capture thread has opened its source.
        // Advancing the clock before that would lose frames, as they are counted from the opening.
        ASSERT_EQ(device.activityLevel(), 0);
        // 0.5 s of tone: 15 frames of 256 samples at 8 kHz; the quiet second
        // after it silences the input on its second frame.
        fixture.clock.advanceMillis(1600);
        // The file lasts 1.5 s, which is 12000 samples at 8 kHz and so 46 whole frames of 256
        // (46.875). The clock moves 1.6 s, a little past its end, so all 46 are due.
        ASSERT_TRUE(waitForFrames(device, 46));
        w.player->microphones().dispatchEvents();
        // The older object still has both listeners, so its silence means that the events were
        // sent to the newer object alone, not that nobody was listening.
        EXPECT_TRUE(older.activity.empty());
        EXPECT_TRUE(older.samplePositions.empty());
        // Both transitions happened before this tick: one event, with the
        // state at dispatch time.
        ASSERT_EQ(newer.activity.size(), 1u);
        // The tone had made the input active, but the quiet part has ended that before the tick. A
        // missed "true" is expected here.
        EXPECT_FALSE(newer.activity[0]);
        // The samples of the sound frames (not of the silent ones), as
        // floats of the half-scale tone; the position is the samples seen
        // (every frame, 46 of 256) less those handed over.
        ASSERT_EQ(newer.samplePositions.size(), 1u);
        // 46 frames are 11776 samples. Had 16 of them been kept, the data would be 16384 bytes, or
        // 4096 samples, and the position 11776 - 4096 = 7680.
        EXPECT_EQ(newer.samplePositions[0], 46.0 * 256 - newer.sampleLengths[0] / 4);
        // Half a second is 4000 samples, or 15.6 frames, so at least 15 frames carry sound. The
        // range up to 18 leaves room for the mixed frame at the join and for the frames before
        // silence is noticed.
        EXPECT_GE(newer.sampleLengths[0], 4.0 * 256 * 15);
        EXPECT_LE(newer.sampleLengths[0], 4.0 * 256 * 18);
        EXPECT_NEAR(newer.peak, 0.5, 0.01);

        // The newer object's sample listener goes: nothing wants samples
        // and nothing else listens, so capture stops and the level is -1.
        w.call(second, "removeEventListener", { w.str("sampleData"), newer.sampleListener });
        // The older object's listeners and the newer one's "activity" listener are all still
        // registered. None of them keeps the device capturing.
        EXPECT_FALSE(device.capturing());
        EXPECT_EQ(w.number(first, "activityLevel"), -1);
        EXPECT_EQ(w.number(second, "activityLevel"), -1);
    });
    std::remove(wav.c_str());
}

// Both instances use the same device, yet loopback belongs to the instance. The sink counts show
// which instance feeds the movie at each step.
TEST(Microphone, LoopbackMovesToTheSecondMicrophone)
{
    runWithSource({ platform::MicrophoneSourceKind::None, std::string() }, [](DisplayWorld& w, PlayerFixture&) {
        Atom cls = microphoneClass(w);
        Atom byDefault = w.call(cls, "getMicrophone");
        Atom byIndex = w.call(cls, "getMicrophone", { w.num(0) });
        MicrophoneInstanceManager& manager = w.player->microphones();
        ASSERT_EQ(manager.instances().size(), 2u);
        // New instances go to the front of the list, so the default one, made first, is at 1 and
        // the one asked by index at 0. The assertion below guards this reading of the order.
        MicrophoneInstance* defaultInstance = manager.instances()[1].get();
        MicrophoneInstance* indexInstance = manager.instances()[0].get();
        ASSERT_TRUE(defaultInstance->requestedAsDefault());

        w.call(byDefault, "setLoopBack");
        w.call(byDefault, "setLoopBack", { qorex::kTrueAtom });
        // The first call has no argument and means true, the second says true outright. The count
        // of 1 shows that repeating it adds no second sink.
        EXPECT_EQ(defaultInstance->loopbackSinkCount(), 1);
        EXPECT_EQ(defaultInstance->sinkCount(), 1);
        w.call(byIndex, "setLoopBack", { qorex::kTrueAtom });
        // A movie has one loopback. Turning it on for the other microphone takes it from this one
        // without a setLoopBack(false).
        EXPECT_EQ(defaultInstance->loopbackSinkCount(), 0);
        EXPECT_EQ(indexInstance->loopbackSinkCount(), 1);
        w.call(byIndex, "setLoopBack", { qorex::kFalseAtom });
        EXPECT_EQ(indexInstance->loopbackSinkCount(), 0);
    });
}

// A microphone attached to a timeline (a clip's attachAudio): one playback
// a timeline, kept when the same microphone is attached again, replaced
// for another, ended by a detach, and dropped on the tick after its
// timeline goes, each change moving the microphones' sinks.
TEST(Microphone, ATimelinesAttachedMicrophoneFollowsItsAttachesAndTheTimeline)
{
    runWithSource({ platform::MicrophoneSourceKind::None, std::string() }, [](DisplayWorld& w, PlayerFixture&) {
        Atom cls = microphoneClass(w);
        w.call(cls, "getMicrophone");
        w.call(cls, "getMicrophone", { w.num(0) });
        MicrophoneInstanceManager& manager = w.player->microphones();
        ASSERT_EQ(manager.instances().size(), 2u);
        MicrophoneInstance* first = manager.instances()[1].get();
        MicrophoneInstance* second = manager.instances()[0].get();
        // The integers' values are never used. Their addresses identify the two timelines, so each
        // must stay where it is for the whole test.
        int timeline = 0, other = 0;
        bool alive = true;
        // The flag is captured by reference, so setting it to false later changes what the manager
        // is told. A copy would answer true for good.
        auto living = [&alive] { return alive; };

        // The result tells whether something changed: true for a new or replaced playback, false
        // when the same microphone was attached already.
        EXPECT_TRUE(manager.attachToTimeline(first, &timeline, living));
        MicrophoneLoopback* playback = manager.attachedTo(&timeline);
        ASSERT_NE(playback, nullptr);
        EXPECT_EQ(first->loopbackSinkCount(), 1);
        // The same microphone again: the same playback.
        EXPECT_FALSE(manager.attachToTimeline(first, &timeline, living));
        EXPECT_EQ(manager.attachedTo(&timeline), playback);
        EXPECT_EQ(first->loopbackSinkCount(), 1);
        // Another timeline has its own.
        EXPECT_TRUE(manager.attachToTimeline(first, &other, [] { return true; }));
        // Sinks are counted for each timeline, so one microphone attached to two of them has two.
        EXPECT_EQ(first->loopbackSinkCount(), 2);
        // Another microphone replaces the first on this timeline.
        EXPECT_TRUE(manager.attachToTimeline(second, &timeline, living));
        // The replacement moves one sink: the first microphone falls from 2 to 1, keeping the
        // other timeline, and the second one gains its first.
        EXPECT_EQ(first->loopbackSinkCount(), 1);
        EXPECT_EQ(second->loopbackSinkCount(), 1);
        ASSERT_NE(manager.attachedTo(&timeline), nullptr);
        EXPECT_EQ(manager.attachedTo(&timeline)->source, second);
        // Detached: the playback stays, taking no sound.
        EXPECT_TRUE(manager.detachFromTimeline(&other));
        // Detaching again changes nothing and says so with false. The first microphone has no sink
        // left: one went to the second microphone, the other with the detach.
        EXPECT_FALSE(manager.detachFromTimeline(&other));
        EXPECT_EQ(first->loopbackSinkCount(), 0);
        // The timeline goes: its playback and sink go on the next tick.
        alive = false;
        // The dead timeline is not noticed by itself: the playback is still found until
        // dispatchEvents runs.
        EXPECT_NE(manager.attachedTo(&timeline), nullptr);
        manager.dispatchEvents();
        EXPECT_EQ(manager.attachedTo(&timeline), nullptr);
        EXPECT_EQ(second->loopbackSinkCount(), 0);
        // This playback was detached but its timeline is alive, so the tick leaves it. Only the
        // timeline's end removes an entry.
        EXPECT_NE(manager.attachedTo(&other), nullptr);
    });
}

// The RMS of what a movie's loopback of the microphone played into the file
// sink, the microphone's sound transform at 'volume'; -1 when nothing was
// written.
double loopbackRms(const std::string& wav, const std::string& sink, double volume, int32_t& packets)
{
    // The file sink is selected before the player is made and deselected after it is gone, so the
    // player uses the same back end throughout its life.
    platform::AudioBackEnd::select({ platform::AudioBackEndKind::WavFile, sink });
    runWithSource({ platform::MicrophoneSourceKind::WavFile, wav }, [&](DisplayWorld& w, PlayerFixture& fixture) {
        Atom mic = w.call(microphoneClass(w), "getMicrophone");
        w.call(mic, "setSilenceLevel", { w.num(0), w.num(2000) });
        w.set(mic, "soundTransform", w.make("zolvo.media.SoundTransform", { w.num(volume), w.num(0) }));
        // Loopback alone starts capture; no event listener is added in this run.
        w.call(mic, "setLoopBack");
        MicrophoneInstanceManager& manager = w.player->microphones();
        media::CoreMicrophone& device = manager.instances().front()->device();
        ASSERT_TRUE(device.capturing());
        // As in the event test, the clock must stand still until the capture thread has its source
        // open. The wait ends after about 6 s, and the frame check then reports the failure.
        for (int i = 0; i < 3000 && device.activityLevel() < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // One second of tone: 31 frames of 256 samples at 8 kHz.
        fixture.clock.advanceMillis(1100);
        // One second at 8 kHz is 8000 samples, or 31.25 frames, so 31 whole ones. Advancing 1100
        // ms makes all of them due.
        ASSERT_TRUE(waitForFrames(device, 31));
        MicrophoneLoopback* loopback = manager.loopbackOf(&w.movie);
        ASSERT_NE(loopback, nullptr);
        // Captured frames and played packets are counted separately, and the second count may lag
        // behind the first. Without this wait the number could be read too early.
        for (int i = 0; i < 3000 && loopback->packetsPlayed() < 31; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Written only when the assertions above held. A failed ASSERT leaves just this callback,
        // so the caller's 0 then stays and its own check fails too.
        packets = loopback->packetsPlayed();
        // The clocked file sink plays what is due on each tick.
        for (int tick = 0; tick < 300; ++tick) {
            // 300 steps of 10 ms are 3 s, enough to play out the one second of sound. One large
            // step would not give the sink its regular ticks.
            fixture.clock.advanceMillis(10);
            manager.dispatchEvents();
        }
        w.call(mic, "setLoopBack", { qorex::kFalseAtom });
        EXPECT_FALSE(device.capturing());
    });
    platform::AudioBackEnd::select({});
    // The sink writes one file per format beside the named one.
    const std::filesystem::path named(sink);
    // Samples of all matching files are gathered in one list, as the names the sink adds for its
    // formats are not known here.
    std::vector<int16_t> played;
    for (const auto& entry : std::filesystem::directory_iterator(named.parent_path())) {
        const std::string file = entry.path().filename().string();
        // rfind from position 0 tests for a prefix. Matching files are deleted below, so the
        // sink's stem must not begin the name of any file still needed: "loop-full" leaves the
        // source "loop.wav" alone.
        if (file.rfind(named.stem().string(), 0) != 0)
            continue;
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        // 44 bytes is the length of a plain PCM WAV header, so reading starts at the first 16-bit
        // sample. A file too short to hold data adds nothing.
        if (f && std::fseek(f, 44, SEEK_SET) == 0) {
            int16_t v;
            while (std::fread(&v, 2, 1, f) == 1)
                played.push_back(v);
        }
        if (f)
            std::fclose(f);
        std::filesystem::remove(entry.path());
    }
    double sum = 0;
    size_t sounding = 0;
    // The squares are summed as doubles, since a second of loud samples would overflow an integer
    // of 32 bits.
    for (int16_t v : played) {
        sum += double(v) * v;
        sounding += v != 0;
    }
    // Dividing by the nonzero samples keeps the silence around the tone from lowering the result:
    // 0, 0, 3, 4 gives the root of 25 / 2, about 3.5, not 2.5. With no sound, -1 avoids a division
    // by zero and fails the caller's lower bound.
    return sounding == 0 ? -1 : std::sqrt(sum / double(sounding));
}

// Plays the same tone twice, at full and at half volume, each in a world of its own, and compares
// the loudness that reached the file.
TEST(Microphone, LoopbackPlaysThePacketsWithTheTransform)
{
    const std::string wav = scratch("loop.wav");
    ASSERT_EQ(qx::test::shell(("sox -R -n -r 44100 -c 1 -b 16 " + wav + " synth 1 sine 440 vol 0.5").c_str()), 0);
    int32_t fullPackets = 0;
    int32_t halfPackets = 0;
    // Each run has its own sink name, so collecting and deleting the files of one cannot touch
    // those of the other.
    const double full = loopbackRms(wav, scratch("loop-full.wav"), 1.0, fullPackets);
    const double half = loopbackRms(wav, scratch("loop-half.wav"), 0.5, halfPackets);
    std::remove(wav.c_str());
    EXPECT_EQ(fullPackets, 31);
    EXPECT_EQ(halfPackets, 31);
    // A half-scale sine decoded: an RMS near 0.35 of full scale.
    EXPECT_GT(full, 0.25 * 32768) << full;
    // The RMS of a sine is its peak divided by the root of 2: 0.5 / 1.414 is 0.354, or about 11585
    // in 16-bit units. The wide limits, 8192 to about 14746, allow for the lossy codec.
    EXPECT_LT(full, 0.45 * 32768) << full;
    // The ratio cancels what the codec does to both runs alike, so it can be held tighter than the
    // level itself. If both runs were silent it would be 1 and fail.
    EXPECT_NEAR(half / full, 0.5, 0.05) << half << " / " << full;
}

// The setters drop a value they do not take without raising anything, so each row reads the
// property back to tell a kept value from an ignored one.
TEST(MicrophoneEnhancedOptions, SettersKeepOnlyTheirValues)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom options = w.make("zolvo.media.MicrophoneEnhancedOptions");
        EXPECT_EQ(w.text(w.get(options, "mode")), "fullDuplex");
        EXPECT_EQ(w.number(options, "echoPath"), 128);
        EXPECT_EQ(w.text(w.get(options, "nonLinearProcessing")), "true");
        EXPECT_EQ(w.text(w.get(options, "autoGain")), "false");
        EXPECT_EQ(w.number(options, "isVoiceDetected"), -1);
        struct Case {
            const char* property;
            Atom value;
            const char* reads;
        };
        // The rows share one object and run in order, so an ignored value reads as what an earlier
        // row left: "Headset" with a capital is not taken and "off" stays. Null for the mode is
        // ignored too, where a microphone's codec would throw. autoGain stays false even when set
        // to true.
        const Case cases[] = {
            { "echoPath", w.num(200), "128" }, { "echoPath", w.num(256), "256" }, { "echoPath", w.num(128), "128" },
            { "mode", w.str("off"), "off" },   { "mode", w.str("Headset"), "off" }, { "mode", w.str("speakerMute"), "speakerMute" },
            { "mode", qorex::kNullObjectAtom, "speakerMute" },
            { "autoGain", qorex::kTrueAtom, "false" }, { "nonLinearProcessing", qorex::kFalseAtom, "false" },
            { "isVoiceDetected", w.num(1), "1" },
        };
        for (const Case& c : cases) {
            w.set(options, c.property, c.value);
            // Reading as text lets numbers, booleans and strings share one table.
            EXPECT_EQ(w.text(w.get(options, c.property)), c.reads) << c.property;
        }
        Atom mode = w.playerClass("zolvo.media.MicrophoneEnhancedMode")->atom();
        // The names on the class must give exactly the strings that the mode property uses, as
        // their case matters there.
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>> {
                 { "FULL_DUPLEX", "fullDuplex" }, { "HALF_DUPLEX", "halfDuplex" }, { "HEADSET", "headset" },
                 { "SPEAKER_MUTE", "speakerMute" }, { "OFF", "off" } })
            EXPECT_EQ(w.text(w.get(mode, name)), value) << name;
    });
}

// A factory whose support objects count their making and destruction and
// answer a chosen isSupported.
struct CountingSupport final : MicrophoneProvider {
    // The counter is held by reference because it is read after this object has been destroyed. It
    // must therefore live longer than the player.
    CountingSupport(qorex::ClassClosure* cls, MicrophoneDevices& devices, bool supported, int& destroyed)
        : MicrophoneProvider(cls, devices), supported(supported), destroyed(destroyed)
    {
    }
    // Counting in the destructor shows both faults a wrong owner could cause: 0 for an object
    // never freed, 2 for one freed twice.
    ~CountingSupport() override { ++destroyed; }
    bool isSupported() const override { return supported; }
    bool supported;
    int& destroyed;
};

// Kept outside the factory and the support objects, because the last checks come after both are
// gone.
struct Counts {
    bool supported = true;
    int made = 0;
    int destroyed = 0;
};

struct CountingFactory final : MainPlatformObjectFactory {
    // The player owns the factory, so the test cannot ask it for numbers later. It writes them to
    // the caller's Counts instead.
    explicit CountingFactory(Counts& counts) : counts(counts) { }
    std::unique_ptr<MicrophoneProvider> createMicrophoneSupport(qorex::ClassClosure* cls, MicrophoneDevices& devices) override
    {
        // Each request is counted and answered with a new object. That just one is made must come
        // from the class object, as the factory does nothing to reuse it.
        ++counts.made;
        return std::make_unique<CountingSupport>(cls, devices, counts.supported, counts.destroyed);
    }
    Counts& counts;
};

// Follows one support object from the first use of the class to the end of the player, once on a
// platform with microphones and once on one without.
TEST(MicrophoneClass, OneSupportObjectPerClassObjectAndTheCreationCheck)
{
    struct Case {
        bool supported;
        const char* raised;
    };
    for (const Case& c : { Case { true, "" }, Case { false, "IllegalOperationError #2014" } }) {
        Counts counts;
        counts.supported = c.supported;
        {
            PlayerFixture fixture;
            TestPlayer* player = fixture.makePlayer();
            // The factory has to be in place before the class first needs its support object, or
            // the platform's own one would be asked.
            player->setPlatformObjectFactory(std::make_unique<CountingFactory>(counts));
            PlayerEntryGuard::enter(*player, [&] {
                DisplayWorld w(player);
                Atom cls = microphoneClass(w);
                // Looking the class up makes nothing yet. The support object is made at the first
                // property that needs it.
                EXPECT_EQ(counts.made, 0);
                EXPECT_EQ(w.text(w.get(cls, "isSupported")), c.supported ? "true" : "false");
                // The same question again, and then the names, must be answered by the object made
                // for the first one.
                EXPECT_EQ(w.text(w.get(cls, "isSupported")), c.supported ? "true" : "false");
                w.get(cls, "names");
                EXPECT_EQ(counts.made, 1);
                // The helper gives an empty text when nothing is thrown, which is what the
                // supported row expects.
                EXPECT_EQ(w.raised([&] { w.make("zolvo.media.Microphone"); }), c.raised);
                EXPECT_EQ(counts.made, 1);
                EXPECT_EQ(counts.destroyed, 0);
            });
            // The counts are compared after this deletion and the end of the fixture, when the
            // class object can no longer exist.
            delete player;
        }
        // The class object went with the world's core and collector, and
        // its support object with it, once.
        EXPECT_EQ(counts.made, 1);
        EXPECT_EQ(counts.destroyed, 1);
    }
}

// ---- The older engine's Microphone ----

using legacy::ScriptAtom;
using legacy::ScriptObject;
using legacy::test::callLegacy;
using legacy::test::legacyText;

// The class is reached as a movie would reach it, as a member of the global object, so its
// registration there is tested too. The caller checks the result for null.
ScriptObject* legacyMicrophoneClass(TestPlayer* player)
{
    return player->legacyHeap().global()->getMember("Microphone").objectValue();
}

// Covers the same settings as the script test, but with this engine's conversions: arguments of
// any type are accepted and turned into numbers, booleans or text before the common limits apply.
TEST(LegacyMicrophone, GetNamesPropertiesAndMethods)
{
    runWithSource({ platform::MicrophoneSourceKind::None, std::string() }, [](DisplayWorld& w, PlayerFixture&) {
        legacy::ScriptHeap& heap = w.player->legacyHeap();
        ScriptObject* cls = legacyMicrophoneClass(w.player);
        ASSERT_NE(cls, nullptr);
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

        // get: absent or undefined means the default; numbers are rounded
        // half away from zero, NaN counts as 0; out of range gives null.
        ScriptObject* mic = callLegacy(cls, "get").objectValue();
        // Unlike the newer class, which makes an object for each call, this one gives the same
        // object again for the same microphone, as the next comparisons show.
        ASSERT_NE(mic, nullptr);
        EXPECT_EQ(mic->kind(), ScriptObject::kMicrophoneKind);
        EXPECT_EQ(callLegacy(cls, "get", { ScriptAtom() }).objectValue(), mic);
        // -0.5 rounds away from zero to -1, which stands for the default microphone, as does a
        // missing argument.
        EXPECT_EQ(callLegacy(cls, "get", { heap.number(-0.5) }).objectValue(), mic);
        ScriptObject* byIndex = callLegacy(cls, "get", { heap.number(kNaN) }).objectValue();
        ASSERT_NE(byIndex, nullptr);
        EXPECT_NE(byIndex, mic);
        // -0.4 rounds to 0, so this is the object for index 0 that NaN gave above, not the default
        // one.
        EXPECT_EQ(callLegacy(cls, "get", { heap.number(-0.4) }).objectValue(), byIndex);
        // 0.5 rounds up to 1, and with one device that is already out of range.
        EXPECT_TRUE(callLegacy(cls, "get", { heap.number(0.5) }).isNull());
        EXPECT_TRUE(callLegacy(cls, "get", { heap.number(7) }).isNull());
        // Of all the calls above only two made an instance: the default and index 0. Repeats and
        // refused indexes added none.
        EXPECT_EQ(w.player->microphones().instances().size(), 2u);
        // The newest instance comes first, so the default one, made before the other, is the
        // second entry.
        EXPECT_EQ(w.player->microphones().findMicrophone(mic), w.player->microphones().instances()[1].get());

        ScriptObject* names = cls->getMember("names").objectValue();
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->getLength(), 1u);
        EXPECT_EQ(legacy::atomToCString(names->getElement(0)), "iOSMicrophone");

        struct Read {
            const char* property;
            const char* text;
        };
        // Echo suppression reads as a number here, "0" and not "false", while 'muted' is a
        // boolean.
        for (const Read& r : { Read { "name", "iOSMicrophone" }, Read { "index", "0" }, Read { "activityLevel", "-1" },
                               Read { "rate", "8" }, Read { "gain", "50" }, Read { "silenceLevel", "10" },
                               Read { "silenceTimeout", "2000" }, Read { "useEchoSuppression", "0" }, Read { "muted", "false" },
                               Read { "codec", "nellymoser" }, Read { "framesPerPacket", "2" } })
            EXPECT_EQ(legacyText(mic, r.property), r.text) << r.property;
        // The text alone could not tell a boolean from the string "false", so the types are
        // checked as well.
        EXPECT_TRUE(mic->getMember("muted").isBoolean());
        EXPECT_TRUE(mic->getMember("codec").isString());

        // Each call, then the property it changes; the two objects of one
        // device see the same settings.
        struct Call {
            const char* method;
            std::vector<ScriptAtom> args;
            const char* property;
            const char* text;
        };
        // The order matters, as the settings carry over from row to row. Rates come first because
        // Speex would hold them at 16, and packet size and quality follow "Speex" because
        // Nellymoser ignores the first. The number 6 names no codec and leaves "speex". Gain keeps
        // its fraction, 62.5, while timeouts are rounded: 99.5 gives 100.
        const std::vector<Call> calls = {
            { "setRate", { heap.number(11.5) }, "rate", "16" },   // 12 after rounding
            { "setRate", { heap.number(kNaN) }, "rate", "5" },
            { "setRate", { heap.string("22") }, "rate", "22" },
            { "setGain", { heap.number(62.5) }, "gain", "62.5" },
            { "setGain", { heap.number(std::numeric_limits<double>::infinity()) }, "gain", "0" },
            { "setSilenceLevel", { heap.number(40) }, "silenceTimeout", "2000" },
            { "setSilenceLevel", { heap.number(40), heap.number(99.5) }, "silenceTimeout", "100" },
            { "setSilenceLevel", { heap.number(150), heap.number(-2.5) }, "silenceLevel", "100" },
            { "setSilenceLevel", { heap.number(150), heap.number(-2.5) }, "silenceTimeout", "0" },
            { "setUseEchoSuppression", { heap.string("yes") }, "useEchoSuppression", "1" },
            { "setUseEchoSuppression", { heap.string("") }, "useEchoSuppression", "0" },
            { "setCodec", { heap.string("Speex") }, "codec", "speex" },
            { "setCodec", { heap.number(6) }, "codec", "speex" },
            { "setFramesPerPacket", { heap.number(3.5) }, "framesPerPacket", "4" },
            { "setEncodeQuality", { heap.number(7.5) }, "encodeQuality", "8" },
            { "setCodec", { heap.string("nellymoser") }, "codec", "nellymoser" },
        };
        for (const Call& c : calls) {
            callLegacy(mic, c.method, c.args);
            EXPECT_EQ(legacyText(mic, c.property), c.text) << c.method << " then " << c.property;
            // The same value must show through the object for index 0, which has another instance
            // but the same device.
            EXPECT_EQ(legacyText(byIndex, c.property), c.text) << c.method << " then " << c.property;
        }

        // On an object that is no microphone nothing happens.
        ScriptObject* plain = heap.makeObject();
        // With the microphone's prototype the plain object finds setRate, so the call does run and
        // has to notice for itself that there is no microphone behind it.
        plain->setProto(mic->getProto());
        const std::string rate = legacyText(mic, "rate");
        // The new rate is picked to differ from the current one. Otherwise a call that wrongly
        // reached the device would go unseen.
        callLegacy(plain, "setRate", { heap.number(rate == "44" ? 8 : 44) });
        EXPECT_EQ(legacyText(mic, "rate"), rate);
        EXPECT_TRUE(plain->getMember("rate").isUndefined());
    });
}

// Here both engines meet on one microphone: a call made through the older object is heard on the
// newer one.
TEST(LegacyMicrophone, OlderContentHasNoCodecPropertiesAndAnUnknownCodecReachesTheScriptObject)
{
    runWithSource({ platform::MicrophoneSourceKind::None, std::string() }, [](DisplayWorld& w, PlayerFixture&) {
        // The version is lowered before the legacy class is touched, so the microphone object is
        // made and read as content of version 9.
        w.player->rootMovie().version = 9;
        legacy::ScriptHeap& heap = w.player->legacyHeap();
        ScriptObject* mic = callLegacy(legacyMicrophoneClass(w.player), "get").objectValue();
        ASSERT_NE(mic, nullptr);
        EXPECT_EQ(legacyText(mic, "rate"), "8");
        for (const char* property : { "codec", "framesPerPacket", "encodeQuality" })
            EXPECT_TRUE(mic->getMember(property).isUndefined()) << property;

        // Without a script object an unknown name changes nothing and
        // reports nothing; with one, that object hears "error".
        callLegacy(mic, "setCodec", { heap.string("opus") });
        // Made between the two bad calls, so that only the second has a script object to tell. It
        // shares the default instance with the legacy object.
        Atom script = w.call(microphoneClass(w), "getMicrophone");
        std::vector<std::string> errors;
        w.call(script, "addEventListener", { w.str("error"), w.listener([&](EventObject* e) {
            errors.push_back(w.text(w.get(e->atom(), "text")));
        }) });
        callLegacy(mic, "setCodec", { heap.string("opus") });
        // Exactly one entry: the first call's error was not stored and delivered late.
        EXPECT_EQ(errors, std::vector<std::string> { "The codec string was unknown." });
        EXPECT_EQ(w.text(w.get(script, "codec")), "nellymoser");
    });
}

// The file and the silence settings are those of the script event test, but events are dispatched
// between the tone and the silence, so each transition is heard separately.
TEST(LegacyMicrophone, OnActivityHearsTheTransitionsOfTheFileSource)
{
    const std::string wav = toneThenQuietWav();
    runWithSource({ platform::MicrophoneSourceKind::WavFile, wav }, [](DisplayWorld& w, PlayerFixture& fixture) {
        legacy::ScriptHeap& heap = w.player->legacyHeap();
        ScriptObject* mic = callLegacy(legacyMicrophoneClass(w.player), "get").objectValue();
        ASSERT_NE(mic, nullptr);
        // The native function points to this local, so it must outlive each dispatch in the
        // callback.
        legacy::test::FlagListener listener;
        // The handler is an ordinary property looked up by name, not a registered listener. The
        // listener also records the object it was called on, checked below.
        mic->setMemberByName("onActivity", ScriptAtom::object(heap.makeNativeFunction(&listener, 0)));
        // The timeout of 0 makes the change to inactive follow the silence directly instead of
        // after the default 2000 ms.
        callLegacy(mic, "setSilenceLevel", { heap.number(10), heap.number(0) });
        MicrophoneInstanceManager& manager = w.player->microphones();
        MicrophoneInstance* instance = manager.findMicrophone(mic);
        ASSERT_NE(instance, nullptr);
        // What a legacy movie's attachment of the microphone does: its
        // loopback takes this microphone's sound, and capture starts.
        manager.setLoopBack(instance, &w.movie, true);
        // The instance and its device are reached through the legacy object, so the frames waited
        // for are those of the microphone under test.
        media::CoreMicrophone& device = instance->device();
        ASSERT_TRUE(device.capturing());
        for (int i = 0; i < 3000 && device.activityLevel() < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(legacyText(mic, "activityLevel"), "0");

        // 0.3 s of the tone (9 frames of 256 samples at 8 kHz): active.
        fixture.clock.advanceMillis(300);
        // 0.3 s is 2400 samples, or 9.4 frames, so nine whole frames of pure tone are in and no
        // silence yet.
        ASSERT_TRUE(waitForFrames(device, 9));
        manager.dispatchEvents();
        EXPECT_EQ(listener.heard, std::vector<bool> { true });
        EXPECT_EQ(listener.self, mic);
        // A second tick without a change must report nothing: events mark transitions, not the
        // present state.
        manager.dispatchEvents();
        EXPECT_EQ(listener.heard.size(), 1u);
        // Then the quiet second: inactive after the timeout of 0.
        fixture.clock.advanceMillis(1300);
        // The count runs from the opening, not from the last wait: 300 and 1300 ms make 1.6 s,
        // past the file's 46 whole frames.
        ASSERT_TRUE(waitForFrames(device, 46));
        manager.dispatchEvents();
        EXPECT_EQ(listener.heard, (std::vector<bool> { true, false }));

        // The movie's loopback was what kept the device running. Taking it away stops capture
        // although onActivity is still set, and the level goes back to -1.
        manager.setLoopBack(instance, &w.movie, false);
        EXPECT_FALSE(device.capturing());
        EXPECT_EQ(legacyText(mic, "activityLevel"), "-1");
    });
    std::remove(wav.c_str());
}

} // namespace
} // namespace coreplayer::test
