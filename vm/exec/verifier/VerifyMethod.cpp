/*
 * Verifies one method with a verifier and writers that live on this function's stack, and tears
 * them down in a fixed order when a script exception passes through.
 */
#include "vm/exec/verifier/VerifyMethod.h"

#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/exec/verifier/CodeWriter.h"
#include "vm/exec/verifier/Verifier.h"
#include "vm/exec/verifier/VerifyAllWriter.h"

#include <optional>

namespace qorex {

void verifyMethod(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* blockEnv,
                  bool verifyAll, VerifyAllQueues* queues)
{
    NoOpCodeWriter noop;
    std::optional<VerifyAllWriter> all;
    CodeWriter* chain = &noop;
    if (verifyAll && queues) {
        // noop is declared first and so outlives the writer that forwards to it.
        all.emplace(&noop, queues);
        chain = &*all;
    }
    ExceptionFrame frame(method->pool()->core());
    std::optional<Verifier> verifier;
    verifier.emplace(method, signature, toplevel, blockEnv, false);
    try {
        verifier->verify(chain);
    } catch (const ScriptException&) {
        frame.beginCatch();
        // The verifier goes before chain->release(), because verify() was given that chain to
        // write to.
        verifier.reset();
        chain->release();
        throw;
    }
}

} // namespace qorex
