// The compiled constructors of the worker classes. None of them runs:
// Worker, WorkerDomain and MessageChannel objects are made by the library
// (their classes refuse `new`), and the state classes only hold constants.

#include "scriptblocks/builtin/classes/MessageChannel.h"
#include "scriptblocks/builtin/classes/MessageChannelState.h"
#include "scriptblocks/builtin/classes/Worker.h"
#include "scriptblocks/builtin/classes/WorkerDomain.h"
#include "scriptblocks/builtin/classes/WorkerState.h"

namespace qorex::scriptblocks::builtin {

void WorkerBodies::instanceInit(script::Env, WorkerObject*) { }
void WorkerDomainBodies::instanceInit(script::Env, WorkerDomainObject*) { }
void MessageChannelBodies::instanceInit(script::Env, MessageChannelObject*) { }
void WorkerStateBodies::instanceInit(script::Env, OxmObject*) { }
void MessageChannelStateBodies::instanceInit(script::Env, OxmObject*) { }

} // namespace qorex::scriptblocks::builtin
