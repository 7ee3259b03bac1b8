// AllocTraces listens to its own enterFrame events. At each one, onFrame
// calls viaLeft twice and viaRight twice, each of which makes one Object
// through make (so make is reached by two call stacks, each taken twice a
// frame), then internalBlocks, which takes two collector blocks that are
// no objects: one of kSmallBlockBytes (a size class of its own, under the
// default threshold of traced internal blocks) and one of kLargeBlockBytes.

#include "scriptblocks/docclass/classes/AllocTraces.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"

#include "gc/collector/GC.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::docclass {

namespace {

constexpr size_t kSmallBlockBytes = 984;
constexpr size_t kLargeBlockBytes = 4096;

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kEnterFrame {"enterFrame"};
constinit script::Literal kOnFrame {"onFrame"};
constinit script::Literal kViaLeft {"viaLeft"};
constinit script::Literal kViaRight {"viaRight"};
constinit script::Literal kMake {"make"};
constinit script::Literal kInternalBlocks {"internalBlocks"};

} // namespace

void AllocTracesBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom listener = script::getProperty(env, self->atom(), kOnFrame);
    script::callProperty(env, self->atom(), kAddEventListener, {script::literal(env, kEnterFrame)->toAtom(), listener});
}

void AllocTracesBodies::onFrame(script::Env env, OxmObject* self, OxmObject*)
{
    for (const script::Literal* via : {&kViaLeft, &kViaLeft, &kViaRight, &kViaRight})
        script::callProperty(env, self->atom(), *via);
    script::callProperty(env, self->atom(), kInternalBlocks);
}

void AllocTracesBodies::viaLeft(script::Env env, OxmObject* self) { script::callProperty(env, self->atom(), kMake); }

void AllocTracesBodies::viaRight(script::Env env, OxmObject* self) { script::callProperty(env, self->atom(), kMake); }

Atom AllocTracesBodies::make(script::Env env, OxmObject*)
{
    return script::construct(env, env.toplevel()->objectClass()->atom());
}

void AllocTracesBodies::internalBlocks(script::Env env, OxmObject*)
{
    KKgc::GC* gc = env.core()->gc();
    gc->alloc(kSmallBlockBytes, 0);
    gc->alloc(kLargeBlockBytes, 0);
}

} // namespace qorex::scriptblocks::docclass
