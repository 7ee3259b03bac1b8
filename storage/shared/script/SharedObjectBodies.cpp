// SharedObject's compiled methods: each public operation becomes a numbered
// command of the private native invoke (the numbers are the class's private
// constants), flush maps the command's answer onto its two statuses, and
// setProperty writes and marks a property only when its value changes.

#include "player/events/EventNatives.h"
#include "storage/shared/script/SharedObjectNatives.h"
#include "scriptblocks/player/classes/SharedObject.h"
#include "scriptblocks/player/classes/SharedObjectFlushStatus.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"


namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;
using Ids = classes::SharedObject;

namespace {

// Thrown for a flush answer that is neither true nor "pending", so both a false and an undefined
// answer end here.
constexpr int32_t kUnableToFlush = 2130;
constexpr int32_t kCouldNotConnect = 2139;

constinit script::Literal kData {"data"};

// The cast is unchecked: these bodies rely on running under a PlayerToplevel.
coreplayer::PlayerToplevel* playerToplevel(script::Env env) { return static_cast<coreplayer::PlayerToplevel*>(env.toplevel()); }

// The class closure carries the command constants as static slots and is also the receiver of the
// static backup calls.
SharedObjectClass* classOf(script::Env env) { return static_cast<SharedObjectClass*>(playerToplevel(env)->playerClass(Ids::id)); }

// The flush statuses, as SharedObjectFlushStatus holds them.
OxmObject* flushStatus(script::Env env) { return playerToplevel(env)->playerClass(classes::SharedObjectFlushStatus::id); }

using CommandSlot = uint32_t (*)(OxmObject*);

// invoke(command, args...) through the class's own native; the command is
// the value of one of the class's constants.
template<class... Rest> Atom invoke(script::Env env, SharedObjectObject* self, CommandSlot command, Rest... args)
{
    // The constant is read from the class on each call, so the class has to be resolvable before a
    // command can be sent. The remaining arguments follow the command in order; connectRemote, for
    // instance, finds the connection first and the parameter second.
    return script::callMethod(env, self, Ids::invoke, { script::toAtom(env, command(classOf(env))), args... });
}

// Asks the native getter each time instead of keeping a copy, because the answer depends on the
// marks of both backup folders: it is true only when neither counts as backed up.
bool preventBackupNow(script::Env env)
{
    return script::toBoolean(env, script::callStatic(env, classOf(env), Ids::static_get_preventBackupImpl));
}

} // namespace

void SharedObjectBodies::instanceInit(script::Env env, SharedObjectObject* self) { eb::constructBase(env, self, {}); }

void SharedObjectBodies::connect(script::Env env, SharedObjectObject* self, Atom myConnection, String* params)
{
    Atom answer = invoke(env, self, SharedObjectStaticSlots::get_kConnect, myConnection, script::toAtom(env, params));
    // A local object, a value that is not a suitable NetConnection and a differing URI path all
    // answer false, and an instance serving no shared object answers undefined. Each ends in this
    // one error; the path mismatch has also reported its status by then.
    if (!script::toBoolean(env, answer))
        env.toplevel()->throwError(kCouldNotConnect);
}

void SharedObjectBodies::close(script::Env env, SharedObjectObject* self) { invoke(env, self, SharedObjectStaticSlots::get_kClose); }

// "flushed" for a true answer (the backup wish a flush may have changed is
// put back), "pending" for "pending", else Error 2130.
String* SharedObjectBodies::flush(script::Env env, SharedObjectObject* self, int32_t minDiskSpace)
{
    // Has to be read before the command runs, since afterwards the earlier value could no longer
    // be told from a changed one.
    const bool remembered = preventBackupNow(env);
    Atom answer = invoke(env, self, SharedObjectStaticSlots::get_kFlush, script::toAtom(env, minDiskSpace));
    // Undefined comes from an instance without a shared object or from one that is not persistent.
    // As null it matches neither status below and ends in the error.
    if (answer == kUndefinedAtom)
        answer = kNullObjectAtom;
    if (script::equals(env, answer, kTrueAtom)) {
        // Compared first because the setter writes the mark of both folders; an unchanged wish
        // costs no write.
        if (preventBackupNow(env) != remembered)
            script::callStatic(env, classOf(env), Ids::static_set_preventBackupImpl, { script::toAtom(env, remembered) });
        return SharedObjectFlushStatusStaticSlots::get_FLUSHED(flushStatus(env));
    }
    String* pending = SharedObjectFlushStatusStaticSlots::get_PENDING(flushStatus(env));
    if (script::equals(env, answer, script::toAtom(env, pending)))
        return pending;
    // This has to leave by throwing, as there is no String to return after it.
    env.toplevel()->throwError(kUnableToFlush);
}

uint32_t SharedObjectBodies::get_size(script::Env env, SharedObjectObject* self)
{
    // An instance without a shared object answers undefined, which converts to a size of 0.
    return script::toUint32(env, invoke(env, self, SharedObjectStaticSlots::get_kGetSize));
}

void SharedObjectBodies::set_fps(script::Env env, SharedObjectObject* self, double updatesPerSecond)
{
    // The command turns the rate into an interval in milliseconds: 4 gives 1000 / 4 = 250, 0 gives
    // an infinite interval, and a negative rate goes back to the movie's frame interval. Local
    // objects ignore it.
    invoke(env, self, SharedObjectStaticSlots::get_kSetFps, script::toAtom(env, updatesPerSecond));
}

void SharedObjectBodies::send(script::Env env, SharedObjectObject* self, ArrayObject* args)
{
    // The number of arguments is known only at run time, so they travel as one array instead of
    // through the invoke helper. The array must not be null, since its atom is taken here.
    script::callMethod(env, self, Ids::invokeWithArgsArray,
                       { script::toAtom(env, SharedObjectStaticSlots::get_kSend(classOf(env))), args->atom() });
}

void SharedObjectBodies::clear(script::Env env, SharedObjectObject* self) { invoke(env, self, SharedObjectStaticSlots::get_kClear); }

void SharedObjectBodies::setProperty(script::Env env, SharedObjectObject* self, String* propertyName, Atom value)
{
    Toplevel* top = env.toplevel();
    Atom data = script::getProperty(env, self->atom(), kData);
    // Storing the same object again after altering its contents compares equal and marks nothing;
    // script has to call setDirty itself for that. Setting a missing property to undefined
    // likewise leaves it missing.
    if (script::equals(env, top->getPublicProperty(data, propertyName), value))
        return;
    top->setPublicProperty(data, propertyName, value);
    // For a remote object this records the name as changed; for a local one it only makes the next
    // flush write.
    script::callMethod(env, self, Ids::setDirty, { script::toAtom(env, propertyName) });
}

bool SharedObjectBodies::static_get_preventBackup(script::Env env, SharedObjectClass*) { return preventBackupNow(env); }

void SharedObjectBodies::static_set_preventBackup(script::Env env, SharedObjectClass* self, bool value)
{
    // Where the content's version does not honour the wish, the native setter stores it without
    // touching the folders, and the getter goes on answering false.
    script::callStatic(env, self, Ids::static_set_preventBackupImpl, { script::toAtom(env, value) });
}

} // namespace qorex::scriptblocks::player
