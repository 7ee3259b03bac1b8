#include "vm/exec/interpreter/InterpreterSupport.h"

#include "gc/containers/GCList.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/exec/interpreter/Interpreter.h"
#include "vm/exec/verifier/VerifyAllWriter.h"
#include "vm/exec/verifier/VerifyMethod.h"

namespace qorex {

void InterpreterSupport::verifyMethod(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel,
                                      BytecodeEnv* env, VerifyAllQueue* queue)
{
    if (!queue) {
        qorex::verifyMethod(method, signature, toplevel, env, false, nullptr);
        return;
    }
    // The verify-all writer collects into lists of its own; the manager's
    // queue takes them over afterwards. The writer has marked the methods
    // queued already, which the queue does itself.
    KKgc::GC* gc = method->pool()->gc();
    KKgc::GCList<MethodInfo> methods(gc, 0);
    KKgc::GCList<Traits> types(gc, 0);
    VerifyAllQueues lists { &methods, &types };
    qorex::verifyMethod(method, signature, toplevel, env, true, &lists);
    for (uint32_t i = 0; i < types.length(); ++i)
        queue->queueType(types.get(i));
    for (uint32_t i = 0; i < methods.length(); ++i) {
        MethodInfo* m = methods.get(i);
        m->clearFlags(MethodInfo::kQueuedForVerifyAll);
        queue->queueMethod(m);
    }
}

Atom InterpreterSupport::interpret(MethodEnv* env, int32_t argc, Atom* argv) { return Interpreter::run(env, argc, argv); }

} // namespace qorex
