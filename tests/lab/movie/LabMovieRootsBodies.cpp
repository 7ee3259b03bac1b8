// The lab movies' document classes. They reach the lab block's
// classes by name in the movie's domain, as the lab's own code would see
// them, and log through the console.

#include "scriptblocks/labmovietest/classes/AuLengthsRoot.h"
#include "scriptblocks/labmovietest/classes/PlayLoudRoot.h"
#include "scriptblocks/labmovietest/classes/PlayUnitRoot.h"
#include "scriptblocks/labmovietest/classes/SoundBotCasesRoot.h"
#include "scriptblocks/labmovietest/classes/StreamHalfRoot.h"
#include "scriptblocks/labmovietest/classes/StreamLoudRoot.h"
#include "scriptblocks/labmovietest/classes/StreamUnitRoot.h"
#include "scriptblocks/labmovietest/classes/TintRoot.h"
#include "scriptblocks/labmovietest/LabmovietestScriptBodies.h"
#include "scriptblocks/player/ids/SpriteIds.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace qorex::scriptblocks::labmovietest {

using namespace cliptest::support;

namespace {

// constinit makes the compiler reject a name that would need initialising at run time, so the
// literals do not depend on the order in which static objects are built.
constinit script::Literal kPlay {"play"};
constinit script::Literal kStop {"stop"};
constinit script::Literal kStream {"stream"};
constinit script::Literal kStreamStop {"streamStop"};
constinit script::Literal kStreamClear {"streamClear"};
constinit script::Literal kSclib {"sclib"};
constinit script::Literal kLength {"length"};
constinit script::Literal kPosition {"position"};
constinit script::Literal kSoundTransform {"soundTransform"};
constinit script::Literal kVolume {"volume"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kFrames {"frames"};
constinit script::Literal kRestarts {"restarts"};
constinit script::Literal kKept {"kept"};
constinit script::Literal kToString {"toString"};
constinit script::Literal kSetTint {"setTint"};
constinit script::Literal kTransform {"transform"};
constinit script::Literal kColorTransform {"colorTransform"};
constinit script::Literal kTintColor {"tintColor"};
constinit script::Literal kTintMultiplier {"tintMultiplier"};

// The definition 'name' in the running code's domain.
Atom definition(script::Env env, const std::string& name)
{
    // The cast is unchecked, so env must belong to code running under a player toplevel.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return top->getDefinitionInCurrentDomain(env.core()->strings().newStringUTF8(name.c_str()));
}

// Looked up by name at each call, in the domain of the code that env stands for.
Atom soundBot(script::Env env) { return definition(env, "com.zent.media.sound.SoundBot"); }
Atom newSound(script::Env env, const std::string& cls) { return script::construct(env, definition(env, cls), {}); }
// SoundBot.sclib[cls].
Atom kept(script::Env env, const char* cls)
{
    // The table is keyed by class name and not by Sound instance, which is why callers can pass a
    // fresh newSound to every stream or streamStop and still reach the same entry.
    return env.toplevel()->getPublicProperty(script::getProperty(env, soundBot(env), kSclib), env.core()->strings().internStringLatin1(cls));
}

// Adds one to a counter held as a property of the object and returns the new value, so a counter
// at 0 gives 1 on the first call.
int32_t bump(script::Env env, Atom object, const script::Literal& name)
{
    const int32_t n = script::toInt32(env, script::getProperty(env, object, name)) + 1;
    script::setProperty(env, object, name, script::toAtom(env, n));
    return n;
}

// Reads channel.soundTransform.volume, the volume in force on the channel, which can differ from
// the one passed to stream: 2.5 reads back as 1.
double volumeOf(script::Env env, Atom channel)
{
    return script::toNumber(env, script::getProperty(env, script::getProperty(env, channel, kSoundTransform), kVolume));
}

// Compares the atoms themselves, so two channels are "same" only when they are one object, not
// when they merely have equal state.
std::string same(Atom a, Atom b) { return a == b ? "same" : "other"; }

// At the 24 frames a second of the sound test's movies this is 120 / 24 = 5 s of streaming. The
// movie has to run for more frames than this for the stop to be reached.
constexpr int kStreamFrames = 120;

} // namespace

// QX_AU_NAMES: the names, comma-separated.
void AuLengthsRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const char* names = std::getenv("QX_AU_NAMES");
    // An unset variable becomes an empty list, and the loop then logs nothing.
    std::istringstream in(names ? names : "");
    for (std::string name; std::getline(in, name, ',');) {
        std::string length;
        // A failure is caught per name, so one class that can't be constructed still gets its own
        // line, with the error in place of the length, and the names after it are still tried.
        const std::string error = attempt(env, [&] { length = text(env, script::getProperty(env, newSound(env, name), kLength)); });
        log(env, name + " " + (error.empty() ? length : error));
    }
}

void StreamLoudRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // The handler is read as a property of this object, so frame runs with this object as its
    // self.
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kFrame));
}

// Streams on frames 1 to 120, stops on frame 121 and does nothing afterwards. The counter keeps
// rising past 121, so the stop happens once.
void StreamLoudRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    const int32_t n = bump(env, me, kFrames);
    const std::string cls = text(env, script::callProperty(env, me, kToString));
    // The class name printed by toString picks the volume, which lets the three stream roots share
    // this body: 1 for StreamUnitRoot, 0.5 for StreamHalfRoot and 2.5 for the rest.
    const double volume = cls == "[object StreamUnitRoot]" ? 1 : cls == "[object StreamHalfRoot]" ? 0.5 : 2.5;
    if (n <= kStreamFrames) {
        // Called on every frame with a new instance. While the kept channel still has enough left
        // to play, the call leaves it in place.
        script::callProperty(env, soundBot(env), kStream, {newSound(env, "Au_Pour"), num(env, volume)});
        const Atom channel = kept(env, "Au_Pour");
        // A different channel in the table means the sound was started again, so a line is logged
        // per start and not per frame. A 1 s sound restarted 100 ms early starts at about 0, 0.9,
        // 1.8, 2.7, 3.6 and 4.5 s, six lines in 5 s.
        if (channel != script::getProperty(env, me, kKept)) {
            script::setProperty(env, me, kKept, channel);
            log(env, "start " + std::to_string(bump(env, me, kRestarts)) + " volume=" + text(env, num(env, volumeOf(env, channel))));
        }
    } else if (n == kStreamFrames + 1) {
        script::callProperty(env, soundBot(env), kStreamStop, {newSound(env, "Au_Pour")});
        // Read after streamStop, so the line shows whether the entry has gone from the table.
        log(env, "stopped entry=" + text(env, kept(env, "Au_Pour")));
    }
}

// Nothing is set up here: the streaming comes from the base construction and from frame, which
// tells the classes apart by name.
void StreamUnitRootBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }
void StreamHalfRootBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

void PlayLoudRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // A single play at 2.5, over the cap. PlayUnitRoot makes the same call at 1, and the two
    // recordings are compared sample by sample.
    script::callProperty(env, soundBot(env), kPlay, {newSound(env, "Au_Pour"), num(env, 2.5)});
}

void PlayUnitRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    script::callProperty(env, soundBot(env), kPlay, {newSound(env, "Au_Pour"), num(env, 1)});
}

void SoundBotCasesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom bot = soundBot(env);
    // Two streams of two instances of one class in one frame: one channel,
    // at the second call's volume (capped).
    script::callProperty(env, bot, kStream, {newSound(env, "Au_Pour"), num(env, 0.5)});
    // Held in a local so that the channel can still be compared and read once the table has
    // dropped it.
    const Atom first = kept(env, "Au_Pour");
    script::callProperty(env, bot, kStream, {newSound(env, "Au_Pour"), num(env, 2.5)});
    const Atom second = kept(env, "Au_Pour");
    log(env, "two streams " + same(first, second) + " volume=" + text(env, num(env, volumeOf(env, second))));
    // streamStop forgets it; the next stream starts the sound from its start.
    script::callProperty(env, bot, kStreamStop, {newSound(env, "Au_Pour")});
    // The position comes from the stopped channel in first, since the table no longer leads to it.
    log(env, "streamStop entry=" + text(env, kept(env, "Au_Pour")) + " old position=" + text(env, script::getProperty(env, first, kPosition)));
    script::callProperty(env, bot, kStream, {newSound(env, "Au_Pour"), num(env, 1)});
    const Atom again = kept(env, "Au_Pour");
    log(env, "stream again " + same(again, first) + " position=" + text(env, script::getProperty(env, again, kPosition)));
    // streamClear lets it play on.
    script::callProperty(env, bot, kStreamClear, {newSound(env, "Au_Pour")});
    // Clearing leaves the entry in the table while the channel plays, so the same channel is still
    // found here. It goes when the sound completes, which frame waits for.
    log(env, "streamClear entry " + same(kept(env, "Au_Pour"), again));
    // The remaining cases need time to pass, so they are left to the frame handler.
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kFrame));
}

// Frames: until the cleared channel completes and its entry goes, then a
// new stream; then a full mixer.
void SoundBotCasesRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    const int32_t n = bump(env, me, kFrames);
    const Atom bot = soundBot(env);
    const Atom entry = kept(env, "Au_Pour");
    // Waits for the cleared channel's entry to become null. The bound of 1000 works with the
    // assignment at the end of the branch to let the branch run only once.
    if (n > 0 && n < 1000 && entry == kNullObjectAtom) {
        log(env, "cleared entry null at frame " + std::to_string(n));
        script::callProperty(env, bot, kStream, {newSound(env, "Au_Pour"), num(env, 1)});
        log(env, "stream after clear position=" + text(env, script::getProperty(env, kept(env, "Au_Pour"), kPosition)));
        // Stops this stream before the mixer is filled, so that Au_Pour does not take up one of
        // the channels being counted.
        script::callProperty(env, bot, kStreamStop, {newSound(env, "Au_Pour")});
        // A full mixer: stream keeps nothing usable, then tries again.
        std::vector<Atom> fillers;
        // 40 tries are more than the 32 channels the test expects, so the loop normally ends at
        // the null that play returns when no channel is free.
        for (int i = 0; i < 40; ++i) {
            const Atom c = script::callProperty(env, newSound(env, "Au_Bop"), kPlay);
            if (c == kNullObjectAtom)
                break;
            fillers.push_back(c);   // each held by the mixer while it plays
        }
        // Au_Boil has not been streamed before, so its entry can't be left over from an earlier
        // case.
        script::callProperty(env, bot, kStream, {newSound(env, "Au_Boil"), num(env, 1)});
        log(env, "full mixer (" + std::to_string(fillers.size()) + " playing) entry=" + text(env, kept(env, "Au_Boil")));
        for (Atom c : fillers)
            script::callProperty(env, c, kStop);
        // The same call as before, now with channels free: the failed try must not keep the class
        // from starting later.
        script::callProperty(env, bot, kStream, {newSound(env, "Au_Boil"), num(env, 1)});
        log(env, "after freeing entry=" + text(env, kept(env, "Au_Boil")));
        script::callProperty(env, bot, kStreamStop, {newSound(env, "Au_Boil")});
        // The next bump gives 1001, which is outside the range tested above, so the null entry
        // left by streamStop does not start the cases again.
        script::setProperty(env, me, kFrames, script::toAtom(env, int32_t(1000)));
    }
}

void TintRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom sprite = newOf(env, scriptblocks::player::classes::Sprite::id);
    const Atom g = script::getProperty(env, sprite, kGraphics);
    // White makes both parts of the tint visible: at 0.9 a tenth of the white stays, 25.5 in each
    // channel, and red gains 0.9 * 255 = 229.5, giving about (255, 25, 25).
    script::callProperty(env, g, kBeginFill, {num(env, 0xFFFFFF)});
    script::callProperty(env, g, kDrawRect, {num(env, 0), num(env, 0), num(env, 100), num(env, 100)});
    script::callProperty(env, self->atom(), kAddChild, {sprite});
    const Atom color = script::construct(env, definition(env, "zo.motion.Color"), {});
    script::callProperty(env, color, kSetTint, {num(env, 0xFF0000), num(env, 0.9)});
    const Atom transform = script::getProperty(env, sprite, kTransform);
    // The lab's Color is handed over as the color transform itself. It is tinted before this
    // point, and the transform is then assigned back to the sprite.
    script::setProperty(env, transform, kColorTransform, color);
    script::setProperty(env, sprite, kTransform, transform);
    // The color prints in decimal, so 0xFF0000 is logged as 16711680.
    log(env, "tint " + text(env, script::getProperty(env, color, kTintColor)) + " " + text(env, script::getProperty(env, color, kTintMultiplier)));
}

} // namespace qorex::scriptblocks::labmovietest
