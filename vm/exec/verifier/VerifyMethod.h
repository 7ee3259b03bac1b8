#pragma once
// The execution manager's way into the verifier: builds the writer chain
// (a no-op writer, with a VerifyAllWriter in front in verify-all mode),
// verifies the method inside an exception frame and, when a script
// exception escapes, destroys the verifier, releases the chain and rethrows
// the exception unchanged.

namespace qorex {

class BytecodeEnv;
class MethodInfo;
class MethodSignature;
class Toplevel;
struct VerifyAllQueues;

// 'queues' is used only when 'verifyAll' is set (and may be null otherwise).
void verifyMethod(MethodInfo* method, MethodSignature* signature, Toplevel* toplevel, BytecodeEnv* blockEnv,
                  bool verifyAll, VerifyAllQueues* queues);

} // namespace qorex
