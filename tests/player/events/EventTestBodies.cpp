// The compiled bodies and native parts of the event tests' block.

#include "scriptblocks/eventtest/classes/Recorder.h"
#include "scriptblocks/eventtest/classes/TestDispatcher.h"

#include "gc/collector/GC.h"
#include "player/display/list/SObject.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/exec/script/ScriptPrototype.h"

namespace coreplayer::test {

bool TestDispatcherObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_node);
    return false;
}

void TestDispatcherObject::attach(SObject* node)
{
    KKgc::GC::writeBarrier(this->gc(), this, &m_node, node);
    node->setDisplayObject(this);
}

} // namespace coreplayer::test

namespace qorex::scriptblocks::eventtest {

void TestDispatcherBodies::instanceInit(script::Env env, TestDispatcherObject* self)
{
    Atom argv[2] = {self->atom(), kNullObjectAtom};
    env.methodEnv()->vtable()->base()->init()->invoke(1, argv);
}

void RecorderBodies::instanceInit(script::Env, RecorderObject*) { }

void RecorderBodies::handle(script::Env, RecorderObject* self, OxmObject* event)
{
    if (self->action)
        self->action(dynamic_cast<EventObject*>(event));
}

OxmObject* RecorderBodies::static_newPlainListener(script::Env env, ClassClosure*)
{
    return atomPointer<OxmObject>(script::newFunctionInOwnScope(env, classes::Recorder::prototype_plain));
}

Atom RecorderBodies::prototype_plain(script::Env, Atom, Atom event)
{
    if (auto& hook = coreplayer::test::plainListenerHook())
        hook(event);
    return kUndefinedAtom;
}

} // namespace qorex::scriptblocks::eventtest
