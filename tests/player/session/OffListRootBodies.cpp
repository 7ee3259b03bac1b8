// OffListRoot makes two Sprites that stay off the display list, "kept" and
// "dropped", and listens for "enterFrame" on both; each hearing logs
// "<name> <type> frame=<root's currentFrame>", and "dropped" removes its
// listener on its first.

#include "scriptblocks/player/ids/SpriteIds.h"
#include "scriptblocks/sessiontest/classes/OffListRoot.h"
#include "scriptblocks/sessiontest/SessiontestScriptBodies.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::sessiontest {

using namespace cliptest::support;

namespace {

constinit script::Literal kKept {"kept"};
constinit script::Literal kDropped {"dropped"};
constinit script::Literal kHeardKept {"heardKept"};
constinit script::Literal kHeardDropped {"heardDropped"};
constinit script::Literal kType {"type"};
constinit script::Literal kCurrentFrame {"currentFrame"};
constinit script::Literal kRemoveEventListener {"removeEventListener"};

// The caller passes the name because the line has no other mark of which sprite heard the event.
// The frame comes from the root in self, not from the sprite, so "kept enterFrame frame=2" gives
// the root's position.
void logHeard(script::Env env, OxmObject* self, const char* name, OxmObject* event)
{
    log(env, std::string(name) + " " + text(env, script::getProperty(env, event->atom(), kType)) +
                 " frame=" + text(env, script::getProperty(env, self->atom(), kCurrentFrame)));
}

} // namespace

void OffListRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    // Neither sprite is added as a child here; the root refers to them only through the two
    // properties set below.
    const Atom kept = newOf(env, scriptblocks::player::classes::Sprite::id);
    const Atom dropped = newOf(env, scriptblocks::player::classes::Sprite::id);
    script::setProperty(env, me, kKept, kept);
    // heardDropped() reads this property back to find the sprite whose listener it removes, so it
    // has to be set before the event can arrive.
    script::setProperty(env, me, kDropped, dropped);
    // Each sprite gets a listener method of its own, which is how the fixed name in the log line
    // matches the sprite.
    listen(env, kept, "enterFrame", script::getProperty(env, me, kHeardKept));
    listen(env, dropped, "enterFrame", script::getProperty(env, me, kHeardDropped));
}

void OffListRootBodies::heardKept(script::Env env, OxmObject* self, OxmObject* event) { logHeard(env, self, "kept", event); }

// Logs first and removes afterwards, so the first hearing still leaves its line. The listener on
// the other sprite is not touched and goes on hearing the event.
void OffListRootBodies::heardDropped(script::Env env, OxmObject* self, OxmObject* event)
{
    logHeard(env, self, "dropped", event);
    // Removal has to name the same event type and function as the registration in instanceInit(),
    // so both the sprite and the method are read again from the root's properties.
    script::callProperty(env, script::getProperty(env, self->atom(), kDropped), kRemoveEventListener,
                         {str(env, "enterFrame"), script::getProperty(env, self->atom(), kHeardDropped)});
}

} // namespace qorex::scriptblocks::sessiontest
