// TimerRoot starts a Timer of delay 100 and repeat count 3 and calls
// setTimeout(timedOut, 120, "late"); logs "timer <currentCount> at <ms>"
// for each "timer" event, "timerComplete at <ms> running=<running>" and
// "timeout <word> at <ms>", <ms> being the player's getTimer.

#include "scriptblocks/cliptest/classes/TimerRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/TimerIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

// The first three literals name this object's own methods, read as properties to get callable
// handlers; the other three name members of the Timer.
constinit script::Literal kTicked {"ticked"};
constinit script::Literal kCompleted {"completed"};
constinit script::Literal kTimedOut {"timedOut"};
constinit script::Literal kStart {"start"};
constinit script::Literal kCurrentCount {"currentCount"};
constinit script::Literal kRunning {"running"};

// Gives the player clock in whole milliseconds: frame 5 of a 24 fps run, at 208.33 ms, reads 208.
// The cast relies on the environment's core being the player's.
std::string now(script::Env env)
{
    return std::to_string(static_cast<coreplayer::PlayerOxmCore*>(env.core())->corePlayer()->clock().getTimer());
}

} // namespace

void TimerRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    Atom timer = newOf(env, scriptblocks::player::classes::Timer::id, {num(env, 100), num(env, 3)});
    // The handlers read the timer back from this slot, so it is filled before the timer starts.
    TimerRootSlots::set_timer(self, timer);
    listen(env, timer, "timer", script::getProperty(env, me, kTicked));
    listen(env, timer, "timerComplete", script::getProperty(env, me, kCompleted));
    script::callProperty(env, timer, kStart);
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // setTimeout is a package function, not a method, so it is looked up by its qualified name and
    // called with a null receiver.
    Atom setTimeout = top->getDefinitionInCurrentDomain(env.core()->strings().newStringUTF8("zolvo.utils.setTimeout"));
    // The argument after the delay reaches timedOut as its word.
    script::callFunction(env, setTimeout, kNullObjectAtom, {script::getProperty(env, me, kTimedOut), num(env, 120), str(env, "late")});
}

void TimerRootBodies::ticked(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "timer " + text(env, script::getProperty(env, TimerRootSlots::get_timer(self), kCurrentCount)) + " at " + now(env));
}

// Runs after the third tick, when the repeat count is used up, so running already reads false
// here.
void TimerRootBodies::completed(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "timerComplete at " + now(env) + " running=" + text(env, script::getProperty(env, TimerRootSlots::get_timer(self), kRunning)));
}

void TimerRootBodies::timedOut(script::Env env, OxmObject*, String* word)
{
    log(env, "timeout " + text(env, script::toAtom(env, word)) + " at " + now(env));
}

} // namespace qorex::scriptblocks::cliptest
