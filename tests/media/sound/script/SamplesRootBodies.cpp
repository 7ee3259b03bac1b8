// SamplesRoot moves samples in and out of Sounds through ByteArrays and
// logs what script code sees: loadPCMFromByteArray's refusals and its
// output read back through extract; extract of the bound Ramp (22050 Hz
// mono) in consecutive stretches and near its end; and the MP3 bytes of
// Tone and TaggedTone loaded into empty Sounds, with their events, length,
// id3 and samples against the bound originals.

#include "media/sound/script/SoundNatives.h"
#include "scriptblocks/soundtest/SoundtestScriptBodies.h"
#include "scriptblocks/soundtest/classes/DynamicRoot.h"
#include "scriptblocks/soundtest/classes/Ramp.h"
#include "scriptblocks/soundtest/classes/SamplesRoot.h"
#include "scriptblocks/soundtest/classes/TaggedTone.h"
#include "scriptblocks/soundtest/classes/Tone.h"
#include "scriptblocks/soundtest/classes/Unbound.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <string>
#include <vector>

namespace qorex::scriptblocks::soundtest {

using namespace cliptest::support;

namespace {

// Drives Sound objects from native bodies of script classes and logs each result as text, so a run
// is judged by its log lines. The samples root does all its work in its constructor: it fills
// ByteArrays, loads them into Sounds, extracts the samples and checks them, while its event
// handler logs what the compressed loads dispatch. The dynamic root is driven by events instead:
// its constructor plays a Sound, the fill handler writes a block of samples per request, and the
// completion handler may play it again. Its two handlers share counters kept as script properties
// on the root, and dynamicBlocks chooses the block sizes.
constinit script::Literal kHeard {"heard"};
constinit script::Literal kType {"type"};
constinit script::Literal kBytesLoaded {"bytesLoaded"};
constinit script::Literal kBytesTotal {"bytesTotal"};
constinit script::Literal kLength {"length"};
constinit script::Literal kExtract {"extract"};
constinit script::Literal kLoadPcm {"loadPCMFromByteArray"};
constinit script::Literal kLoadCompressed {"loadCompressedDataFromByteArray"};
constinit script::Literal kShareable {"shareable"};
constinit script::Literal kId3 {"id3"};
constinit script::Literal kSongName {"songName"};

Atom make(script::Env env, uint32_t name) { return script::construct(env, script::global(env, name), {}); }

std::string read(script::Env env, Atom object, const script::Literal& name) { return text(env, script::getProperty(env, object, name)); }

Atom newBytes(script::Env env)
{
    return ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray))->atom();
}

// The atom must hold a ByteArray, since nothing here checks it; the callers pass what newBytes
// made.
ByteArrayBuffer& bufferOf(Atom bytes) { return atomPointer<ByteArrayObject>(bytes)->array()->buffer(); }

// The script's floats, read back from the start.
std::vector<float> floatsOf(Atom bytes)
{
    // Reading starts at 0 wherever the last write left the position, so the same array can be read
    // twice. A tail shorter than 4 bytes is dropped, and an empty array gives an empty vector.
    ByteArrayBuffer& b = bufferOf(bytes);
    b.setPosition(0);
    std::vector<float> out(b.getLength() / 4);
    for (float& f : out)
        f = float(b.readFloat());
    return out;
}

std::string pcm(script::Env env, Atom sound, Atom bytes, double samples, Atom format, bool stereo, double rate)
{
    // The format is an atom and not a string so that a caller can pass null for it.
    return attempt(env, [&] { script::callProperty(env, sound, kLoadPcm, {bytes, num(env, samples), format, stereo ? kTrueAtom : kFalseAtom, num(env, rate)}); });
}

std::string extract(script::Env env, Atom sound, Atom target, double length, double start = -1)
{
    // A start of -1 goes on from where the previous extract of the same Sound ended, which the
    // consecutive ramp stretches rely on. Unlike pcm, this call is not wrapped in attempt.
    return text(env, script::callProperty(env, sound, kExtract, {target, num(env, length), num(env, start)}));
}

// Loads the bytes 'source' plays into an empty Sound that reports its events.
Atom loadCompressed(script::Env env, OxmObject* self, Atom source, const char* name)
{
    const media::SoundDef& def = static_cast<coreplayer::SoundObject*>(atomPointer<OxmObject>(source))->def();
    const Atom bytes = newBytes(env);
    bufferOf(bytes).write(def.data, uint32_t(def.dataLength));
    // The write left the position at the end; without the rewind the load would find no bytes to
    // read.
    bufferOf(bytes).setPosition(0);
    const Atom sound = make(env, classes::Unbound::names::self);
    // The listeners go on before the load so that events sent during the call are heard too.
    for (const char* type : {"progress", "id3", "complete"})
        listen(env, sound, type, script::getProperty(env, self->atom(), kHeard));
    // The call runs while the text is being built, so events heard during it are logged ahead of
    // this line.
    log(env, std::string(name) + " load -> " +
                 attempt(env, [&] { script::callProperty(env, sound, kLoadCompressed, {bytes, num(env, def.dataLength)}); }));
    return sound;
}

} // namespace

void SamplesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom floats = script::toAtom(env, env.core()->strings().newStringUTF8("float"));

    // Refusals, then 44100 stereo frames at 44100 Hz: 1.0 and -1.0 first, then a saw.
    const Atom sound = make(env, classes::Unbound::names::self);
    const Atom bytes = newBytes(env);
    ByteArrayBuffer& b = bufferOf(bytes);
    // Frame 0 is the marker for the start of the sound: the saw itself is 0 at each multiple of
    // 100, so a saw value there could not be told from leading silence.
    b.writeFloat(1.0);
    b.writeFloat(-1.0);
    for (int i = 1; i < 44100; ++i) {
        // Frame 150, for example, gets 0.5 on the left and -0.5 on the right. In all the array
        // holds 44100 × 2 × 4 = 352800 bytes.
        b.writeFloat(float(i % 100) / 100.0f);
        b.writeFloat(-float(i % 100) / 100.0f);
    }
    b.setPosition(0);
    log(env, "pcm null bytes -> " + pcm(env, sound, kNullObjectAtom, 10, floats, true, 44100));
    log(env, "pcm null format -> " + pcm(env, sound, bytes, 10, kNullObjectAtom, true, 44100));
    log(env, "pcm double -> " + pcm(env, sound, bytes, 10, str(env, "double"), true, 44100));
    // Each part of a line is its own statement: the calls run in the order they read.
    std::string line = "pcm 96000.5 -> " + pcm(env, sound, bytes, 10, floats, true, 96000.5);
    line += " 1 -> " + pcm(env, sound, bytes, 10, floats, true, 1);
    line += " 0 samples -> " + pcm(env, sound, bytes, 0, floats, true, 44100);
    // One frame more than the array holds: 352808 bytes wanted, 352800 there.
    line += " too few -> " + pcm(env, sound, bytes, 44101, floats, true, 44100);
    log(env, line);
    // Past 2^31 bytes of stereo floats, inside the output limit: refused
    // for the bytes missing, not let through by a wrapped count.
    line = "pcm 2.9e8 at 96000 -> " + pcm(env, sound, bytes, 290000000, floats, true, 96000);
    // Over 1800 s from content below version 21 (before any such content
    // called): within the limit, so refused only for its missing bytes.
    log(env, line + " 1900 s -> " + pcm(env, sound, bytes, 1900 * 44100, floats, true, 44100));
    line = "pcm 96000 -> " + pcm(env, sound, bytes, 9600, floats, true, 96000);
    // The position shows how much input the load took; 9600 stereo float frames are 76800 bytes.
    log(env, line + " length=" + read(env, sound, kLength) + " position=" + std::to_string(b.getPosition()));
    // Without this rewind, 276000 bytes or 34500 frames would be left after a load that took 76800
    // bytes, too few for the next one.
    b.setPosition(0);
    line = "pcm 44100 -> " + pcm(env, sound, bytes, 44100, floats, true, 44100);
    line += " length=" + read(env, sound, kLength);
    line += " bytesLoaded=" + read(env, sound, kBytesLoaded);
    log(env, line + " bytesTotal=" + read(env, sound, kBytesTotal));
    const Atom out = newBytes(env);
    // Asks for more than the 44100 frames loaded, so the count returned shows where the sound
    // really ends.
    const std::string got = extract(env, sound, out, 50000, 0);
    const std::vector<float> back = floatsOf(out);
    size_t zeros = 0;
    // Counts the silent stereo frames at the start, stopping at the end of the data if all are
    // silent.
    while (zeros < back.size() / 2 && back[2 * zeros] == 0 && back[2 * zeros + 1] == 0)
        ++zeros;
    // Frame 31 + i holds input frame i, as 16-bit samples over 32768.
    bool saw = back.size() == 88200;
    // Input frame 0 is logged by value below, so this starts at 1, and it ends where frame 31 + i
    // would pass the output. For i = 150, 0.5 × 32767 = 16383.5 rounds to the even 16384, so frame
    // 181 must hold exactly 0.5. The first mismatch ends the loop.
    for (size_t i = 1; saw && i + 31 < 44100; ++i)
        saw = back[2 * (i + 31)] == float(std::nearbyint(float(i % 100) / 100.0f * 32767.0f) / 32768.0) &&
              back[2 * (i + 31) + 1] == -back[2 * (i + 31)];
    // Floats 62 and 63 are the left and right of frame 31, where the 1.0 and -1.0 went in.
    log(env, "pcm extract=" + got + " zeros=" + std::to_string(zeros) + " first=" + text(env, num(env, back[62])) + "," +
                 text(env, num(env, back[63])) + " saw=" + (saw ? "yes" : "no"));

    // The bound 22050 Hz mono ramp: each frame twice, left = right.
    const Atom ramp = make(env, classes::Ramp::names::self);
    // Inverts the ramp's rule, sample = 10 × frame - 15000: a sample of -15000 is frame 0, a
    // sample of 0 is frame 1500.
    auto rampFrame = [](float f) { return (int(std::lrint(f * 32768)) + 15000) / 10; };
    // Each pair of 44100 Hz frames repeats one ramp frame, the next one each time.
    auto check = [&](Atom target) {
        const std::vector<float> f = floatsOf(target);
        // Must come before f[0] is read.
        if (f.empty())
            return std::string("none");
        const int from = rampFrame(f[0]);
        // Four floats make one ramp frame, so 1000 extracted frames should be 2000 floats and 500
        // ramp frames. A stretch that starts on the second half of a pair fails the comparison.
        bool ok = f.size() % 4 == 0;
        for (size_t k = 0; ok && 4 * k < f.size(); ++k) {
            const float v = f[4 * k];
            // Exact comparison is right here, as a 16-bit integer over 32768 fits a float without
            // rounding. With from = 500 and k = 2 the value must be -9980 / 32768.
            ok = f[4 * k + 1] == v && f[4 * k + 2] == v && f[4 * k + 3] == v && v == float((10.0 * double(from + int(k)) - 15000) / 32768.0);
        }
        return std::string(ok ? "yes" : "no") + " from=" + std::to_string(from);
    };
    // One array per stretch, because check reads its target from the start to the end.
    const Atom first = newBytes(env), second = newBytes(env), rest = newBytes(env), end = newBytes(env);
    line = "ramp extract=" + extract(env, ramp, first, 1000);
    // check reads what extract wrote, so it has to stay in a later statement than the extract.
    log(env, line + " pairs=" + check(first));
    line = "ramp next=" + extract(env, ramp, second, 1000);
    log(env, line + " pairs=" + check(second));
    // Asks for far more than one stretch to drain the ramp; the "again" call then shows what a
    // Sound read to its end returns.
    line = "ramp rest=" + extract(env, ramp, rest, 100000);
    line += " pairs=" + check(rest);
    log(env, line + " again=" + extract(env, ramp, newBytes(env), 1000));
    line = "ramp near end=" + extract(env, ramp, end, 1000, 2990);
    line += " pairs=" + check(end);
    line += " one frame=" + extract(env, ramp, newBytes(env), 1, 0);
    line += " null=" + extract(env, ramp, kNullObjectAtom, 1000);
    log(env, line + " empty sound=" + extract(env, make(env, classes::Unbound::names::self), newBytes(env), 1000));

    // Tone's MP3 bytes in an empty Sound: the same length and samples.
    const Atom tone = make(env, classes::Tone::names::self);
    const Atom copy = loadCompressed(env, self, tone, "tone");
    const Atom a = newBytes(env), c = newBytes(env);
    const std::string fromTone = extract(env, tone, a, 20000, 0);
    const std::string fromCopy = extract(env, copy, c, 20000, 0);
    const std::string copyLength = read(env, copy, kLength);
    line = "tone copy length=" + (copyLength == read(env, tone, kLength) ? std::string("same") : copyLength);
    line += " bytesTotal=" + read(env, copy, kBytesTotal);
    // Two empty arrays would compare equal, hence the extra test that samples came out at all.
    log(env, line + " extract=" + fromCopy + "/" + fromTone + " samples=" + (floatsOf(a) == floatsOf(c) && !floatsOf(a).empty() ? "same" : "differ"));
    const Atom tagged = loadCompressed(env, self, make(env, classes::TaggedTone::names::self), "tagged");
    log(env, "tagged songName=" + read(env, script::getProperty(env, tagged, kId3), kSongName));

    // The refusals.
    const Atom shared = newBytes(env);
    bufferOf(shared).write("abcd", 4);
    // The four bytes must lie ahead of the position, or the shared case below would also be short
    // of data.
    bufferOf(shared).setPosition(0);
    const Atom empty = make(env, classes::Unbound::names::self);
    auto load = [&](Atom with, double n) { return attempt(env, [&] { script::callProperty(env, empty, kLoadCompressed, {with, num(env, n)}); }); };
    const std::string tooLong = load(shared, 5);
    const std::string zero = load(shared, 0);
    // Set only after the length cases, so that sharing plays no part in their results. The next
    // load asks for 4 bytes, which the array has, leaving sharing as the difference.
    script::setProperty(env, shared, kShareable, kTrueAtom);
    const std::string refusedShared = load(shared, 4);
    log(env, "compressed null -> " + load(kNullObjectAtom, 4) + " too long -> " + tooLong + " zero -> " + zero + " shared -> " + refusedShared);
}

// Listener for the Sounds loadCompressed makes. The byte counts are read from progress events
// alone; other types are logged by name.
void SamplesRootBodies::heard(script::Env env, OxmObject*, OxmObject* event)
{
    const Atom e = event->atom();
    const std::string type = read(env, e, kType);
    log(env, "event " + type + (type == "progress" ? " " + read(env, e, kBytesLoaded) + "/" + read(env, e, kBytesTotal) : std::string()));
}

void RampBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::soundtest

namespace qorex::scriptblocks::soundtest {

// Selects the block size in fill: 1 gives 2047 frames, 2 gives 8193, 3 alternates 2048 and 8192,
// other values give 2048. It has external linkage, unlike the literals below, and is read anew at
// each event.
int dynamicBlocks = 0;

namespace {

constinit script::Literal kSound {"sound"};
// The running total of frames written, which is also the index of the next frame.
constinit script::Literal kWritten {"written"};
constinit script::Literal kEvents {"events"};
constinit script::Literal kFill {"fill"};
constinit script::Literal kCompletedName {"completed"};
constinit script::Literal kData {"data"};
constinit script::Literal kPosition {"position"};
constinit script::Literal kWriteFloat {"writeFloat"};
constinit script::Literal kPlayName {"play"};

int32_t slot(script::Env env, OxmObject* self, const script::Literal& name) { return script::toInt32(env, script::getProperty(env, self->atom(), name)); }

} // namespace

void DynamicRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom sound = make(env, classes::Unbound::names::self);
    script::setProperty(env, self->atom(), kSound, sound);
    // Must precede play, as the log below counts the requests that arrive while play is still
    // running.
    listen(env, sound, "sampleData", script::getProperty(env, self->atom(), kFill));
    const Atom channel = script::callProperty(env, sound, kPlayName);
    log(env, "play -> " + text(env, channel) + " events during play=" + std::to_string(slot(env, self, kEvents)));
    if (channel != kNullObjectAtom)
        listen(env, channel, "soundComplete", script::getProperty(env, self->atom(), kCompletedName));
}

void DynamicRootBodies::fill(script::Env env, OxmObject* self, OxmObject* event)
{
    const int32_t n = slot(env, self, kEvents);
    // Counted before any sample is written; n keeps the old count, so the first event is number 0.
    script::setProperty(env, self->atom(), kEvents, script::toAtom(env, n + 1));
    const Atom data = script::getProperty(env, event->atom(), kData);
    // Logs the first three requests, or every one with 2047-frame blocks, where the replay's
    // positions matter.
    if (n < 3 || dynamicBlocks == 1)
        log(env, "sampleData " + std::to_string(n) + " position=" + read(env, event->atom(), kPosition));
    int32_t frames = 2048;
    switch (dynamicBlocks) {
    case 1: frames = 2047; break;
    case 2: frames = 8193; break;
    // Event 0 writes 2048 frames, event 1 writes 8192, event 2 writes 2048 again.
    case 3: frames = n % 2 ? 8192 : 2048; break;
    default: break;
    }
    // Carries on from the previous block, so the waveform runs unbroken across events and across
    // the replay.
    int32_t next = slot(env, self, kWritten);
    for (int32_t i = 0; i < frames; ++i, ++next) {
        // Runs from 1/32768 to 30000/32768 and starts over at frame 30000. It is never 0, so a
        // written frame differs from silence.
        const double v = double(next % 30000 + 1) / 32768.0;
        script::callProperty(env, data, kWriteFloat, {num(env, v)});
        script::callProperty(env, data, kWriteFloat, {num(env, -v)});
    }
    script::setProperty(env, self->atom(), kWritten, script::toAtom(env, next));
}

// With 2047-frame blocks the first completion plays the Sound again with
// two loops: a later play keeps its loops, and each loop asks again from 0.
void DynamicRootBodies::completed(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t events = slot(env, self, kEvents);
    log(env, "soundComplete after " + std::to_string(events) + " events, " + std::to_string(slot(env, self, kWritten)) + " frames");
    // The replay's own requests raise the event count past 1, which keeps its completion from
    // starting another replay.
    if (dynamicBlocks != 1 || events != 1)
        return;
    const Atom sound = script::getProperty(env, self->atom(), kSound);
    const Atom channel = script::callProperty(env, sound, kPlayName, {num(env, 0), num(env, 2)});
    log(env, "replay -> " + text(env, channel));
    // The new channel needs its own listener; the sampleData listener sits on the Sound and still
    // serves the replay.
    listen(env, channel, "soundComplete", script::getProperty(env, self->atom(), kCompletedName));
}

} // namespace qorex::scriptblocks::soundtest
