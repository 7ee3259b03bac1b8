// Stage3DRoot: listens on stage.stage3Ds[0] for "context3DCreate" and
// "error" and calls requestContext3D(); logs "request made" (or the error
// the call raised), then "context3DCreate" or "error <errorID>" as the
// answer comes.

#include "scriptblocks/cliptest/classes/Stage3DRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kStage {"stage"};
constinit script::Literal kStage3Ds {"stage3Ds"};
constinit script::Literal kRequestContext3D {"requestContext3D"};
constinit script::Literal kCreated {"created"};
constinit script::Literal kFailed {"failed"};
constinit script::Literal kErrorID {"errorID"};

} // namespace

// Without a stage it logs "no stage" and returns before any listener or request, so the run logs
// nothing more from this class.
void Stage3DRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom stage = script::getProperty(env, me, kStage);
    if (!isObjectAtom(stage)) {
        log(env, "no stage");
        return;
    }
    const Atom list = script::getProperty(env, stage, kStage3Ds);
    const Atom stage3D = atomPointer<OxmObject>(list)->getUintProperty(0);
    // Listening comes before requesting so that the answer finds its handler. In a run without a
    // view no answer comes, and "request made" stays the only line.
    listen(env, stage3D, "context3DCreate", script::getProperty(env, me, kCreated));
    listen(env, stage3D, "error", script::getProperty(env, me, kFailed));
    // Only an error raised by the call itself lands here. A refused context arrives later as an
    // "error" event, so a "cpu" run logs "request made" first and "error 3702" after it.
    const std::string raised = attempt(env, [&] { script::callProperty(env, stage3D, kRequestContext3D); });
    log(env, raised.empty() ? "request made" : "request raised " + raised);
}

// Logs the event alone and leaves the context untouched, so nothing is drawn to the Stage3D.
void Stage3DRootBodies::created(script::Env env, OxmObject*, OxmObject*) { log(env, "context3DCreate"); }

// The number is read from the event object, not from a raised error.
void Stage3DRootBodies::failed(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, "error " + text(env, script::getProperty(env, event->atom(), kErrorID)));
}

} // namespace qorex::scriptblocks::cliptest
