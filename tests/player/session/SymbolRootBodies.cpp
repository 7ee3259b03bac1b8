// SymbolRoot makes a SymbolClip, a SubSymbolClip, a plain MovieClip, a
// SymbolButton and a HelloBytes with `new`, logging for each what its node holds; it keeps
// the SymbolClip on its display list and logs the clip's frame at each
// "enterFrame" it hears, and keeps the SubSymbolClip off the list.

#include "scriptblocks/player/ids/MovieClipIds.h"
#include "scriptblocks/sessiontest/classes/HelloBytes.h"
#include "scriptblocks/sessiontest/classes/SubSymbolClip.h"
#include "scriptblocks/sessiontest/classes/SymbolButton.h"
#include "scriptblocks/sessiontest/classes/SymbolClip.h"
#include "scriptblocks/sessiontest/classes/SymbolRoot.h"
#include "scriptblocks/sessiontest/SessiontestScriptBodies.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::sessiontest {

using namespace cliptest::support;

namespace {

// Logs what freshly constructed objects report about themselves through script property reads, so
// the output shows what a movie's own code would see. The constructor does all the making and
// logging in one pass, then leaves the clip in the root's "clip" property, which is the one piece
// of state the frame handler relies on. These literals are the property names that both go
// through.
constinit script::Literal kClip {"clip"};
constinit script::Literal kKept {"kept"};
constinit script::Literal kHeard {"heard"};
constinit script::Literal kDot {"dot"};
constinit script::Literal kNumChildren {"numChildren"};
constinit script::Literal kTotalFrames {"totalFrames"};
constinit script::Literal kCurrentFrame {"currentFrame"};
constinit script::Literal kUpState {"upState"};
constinit script::Literal kDownState {"downState"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kLength {"length"};
constinit script::Literal kPosition {"position"};
constinit script::Literal kReadUTFBytes {"readUTFBytes"};

// Reads the three values by name from whatever object it is given, so the same text form serves
// the two symbol clips and the plain MovieClip and their log lines can be compared directly.
std::string describeClip(script::Env env, Atom clip)
{
    return "children=" + text(env, script::getProperty(env, clip, kNumChildren)) +
           " frames=" + text(env, script::getProperty(env, clip, kTotalFrames)) +
           " current=" + text(env, script::getProperty(env, clip, kCurrentFrame));
}

} // namespace

void SymbolRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The base is constructed first because the steps at the end use this object as a display
    // container and an event dispatcher.
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom clip = script::construct(env, script::global(env, classes::SymbolClip::names::self), {});
    log(env, "clip " + describeClip(env, clip) + " dot=" + text(env, script::getProperty(env, clip, kDot)));
    const Atom sub = script::construct(env, script::global(env, classes::SubSymbolClip::names::self), {});
    log(env, "sub " + text(env, sub) + " " + describeClip(env, sub));
    // Kept off the display list to the end: its timeline dies in the
    // player's last collection, after the session's timeline host.
    script::setProperty(env, me, kKept, sub);
    const Atom plain = newOf(env, scriptblocks::player::classes::MovieClip::id);
    log(env, "plain " + describeClip(env, plain));
    const Atom button = script::construct(env, script::global(env, classes::SymbolButton::names::self), {});
    // Each state is fetched once, so the text and the width logged for it describe the same
    // object.
    const Atom up = script::getProperty(env, button, kUpState);
    const Atom down = script::getProperty(env, button, kDownState);
    log(env, "button up=" + text(env, up) + " width=" + text(env, script::getProperty(env, up, kWidth)) + " down=" + text(env, down) +
                 " width=" + text(env, script::getProperty(env, down, kWidth)));
    const Atom bytes = script::construct(env, script::global(env, classes::HelloBytes::names::self), {});
    // The length is also the argument of the read below, which asks for as many bytes as the
    // object holds.
    const Atom length = script::getProperty(env, bytes, kLength);
    // Taken into a string before the read: reading moves the position, and the operands of + may
    // be evaluated in any order, so fetching it inside the log expression could give the value
    // after the read.
    const std::string position = text(env, script::getProperty(env, bytes, kPosition));
    log(env, "bytes length=" + text(env, length) + " position=" + position +
                 " text=" + text(env, script::callProperty(env, bytes, kReadUTFBytes, {length})));
    // Stored before the listener is added, since the handler finds the clip only through this
    // property.
    script::setProperty(env, me, kClip, clip);
    script::callProperty(env, me, kAddChild, {clip});
    // The handler is fetched as a property of this object, which gives a method bound to it, so
    // the handler runs with this root as its self.
    listen(env, me, "enterFrame", script::getProperty(env, me, kHeard));
}

// Looks the clip up and reads its frame afresh on each event; the event object itself is not used.
void SymbolRootBodies::heard(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "frame clip current=" + text(env, script::getProperty(env, script::getProperty(env, self->atom(), kClip), kCurrentFrame)));
}

// This constructor and the three after it only run their base's, so the children, button states
// and bytes that the root logs are not made in these bodies.
void SymbolClipBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

void SubSymbolClipBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

void HelloBytesBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

void SymbolButtonBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::sessiontest
