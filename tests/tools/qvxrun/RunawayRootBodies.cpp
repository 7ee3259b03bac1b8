// RunawayRoot listens for "enterFrame" with spin, which logs "spin <n>
// watchdogs=<threads named ScriptTimeout>", loops for ever in a try whose
// catch-all handler logs "caught <error class> #<errorID> <when>" (when:
// "after the limit" once more than the player's script time limit has
// passed on the clock since spin began, else "early") and then loops for
// ever in a second such try, whose handler would log "caught again ...".
// Each turn of a loop stands for a millisecond of work: it moves the run's
// manual clock on by 1 ms and polls for interrupts, as long loops of
// compiled bodies do. RunawayCaller's spin does the same, except that each
// turn calls its compiled method tick, which moves the clock on, and
// nothing polls.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/RunawayCaller.h"
#include "scriptblocks/cliptest/classes/RunawayRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"
#include "tests/vm/support/ThreadNames.h"

#include "base/Clock.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/services/ScriptTime.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <functional>
#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kSpin {"spin"};
constinit script::Literal kTick {"tick"};
constinit script::Literal kErrorID {"errorID"};

// The run's manual clock (qvxrun's player reads no other).
base::ManualClock& runClock(script::Env env)
{
    coreplayer::CorePlayer* player = static_cast<coreplayer::PlayerOxmCore*>(env.core())->corePlayer();
    return const_cast<base::ManualClock&>(dynamic_cast<const base::ManualClock&>(player->clock().source()));
}

[[noreturn]] void workForEver(const std::function<void()>& turn)
{
    for (;;)
        turn();
}

std::string describe(script::Env env, Atom error)
{
    String* type = env.toplevel()->toTraits(error)->name();
    return (type ? text(env, type->toAtom()) : std::string("?")) + " #" + text(env, script::getProperty(env, error, kErrorID));
}

// Logs the run ('runs' its count), then loops with 'turn' as the header says.
void spinForEver(script::Env env, int32_t runs, const std::function<void()>& turn)
{
    log(env, "spin " + std::to_string(runs) + " watchdogs=" + std::to_string(qorex::test::threadsNamed("ScriptTimeout")));
    const base::ManualClock& clock = runClock(env);
    const uint64_t began = clock.nowMillis();
    const int64_t limit = static_cast<coreplayer::PlayerOxmCore*>(env.core())->corePlayer()->scriptTime().timeoutMs();
    using script::CatchClause;
    script::tryCatch(env, [&] { workForEver(turn); }, {CatchClause(CatchClause::kCatchAll, [&](Atom error) {
                         const bool late = int64_t(clock.nowMillis() - began) > limit;
                         log(env, "caught " + describe(env, error) + (late ? " after the limit" : " early"));
                         script::tryCatch(env, [&] { workForEver(turn); }, {CatchClause(CatchClause::kCatchAll, [&](Atom again) {
                                              log(env, "caught again " + describe(env, again));
                                          })});
                     })});
}

} // namespace

void RunawayRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kSpin));
}

void RunawayRootBodies::spin(script::Env env, OxmObject* self, OxmObject*)
{
    RunawayRootSlots::set_runs(self, RunawayRootSlots::get_runs(self) + 1);
    base::ManualClock& clock = runClock(env);
    spinForEver(env, RunawayRootSlots::get_runs(self), [&] {
        clock.advanceMillis(1);
        script::pollInterrupts(env);
    });
}

void RunawayCallerBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listen(env, self->atom(), "enterFrame", script::getProperty(env, self->atom(), kSpin));
}

void RunawayCallerBodies::spin(script::Env env, OxmObject* self, OxmObject*)
{
    RunawayCallerSlots::set_runs(self, RunawayCallerSlots::get_runs(self) + 1);
    spinForEver(env, RunawayCallerSlots::get_runs(self), [&] { script::callProperty(env, self->atom(), kTick); });
}

void RunawayCallerBodies::tick(script::Env env, OxmObject*) { runClock(env).advanceMillis(1); }

} // namespace qorex::scriptblocks::cliptest
