#pragma once
// Decides how every method of every loaded block is entered and installs the
// entry words into its MethodInfo and each MethodEnv. One per core, made by
// the embedding (install) and registered as the core's ExecutionHooks.
//
// Policy: a native or compiled method runs through its thunk (never
// verified); every other method with a body is verified on its first call
// and then interpreted (BytecodeSupport). There is no run-time compiler.
// verifyAll verifies a block's methods when its scripts are prepared (those
// the pass does not reach still verify on their first call); verifyOnly
// makes every verified method return undefined.
//
// Method states: bound (no entries) -> signature resolved (first-call
// entries) -> final entries (native thunk, or the interpreter with
// MethodInfo::kInterpreterInstalled). A MethodEnv starts with lazyEnvEntry
// and caches its method's unboxed entry on the first call through it.
//
// Runs on the core's thread only; installing an entry is a plain store.

#include "vm/core/hooks/ExecutionHooks.h"
#include "vm/exec/execmgr/BytecodeSupport.h"

#include "vm/core/methodinfo/MethodInfo.h"

#include <memory>

namespace KKgc { class GC; }

namespace qorex {

class OxmCore;
struct CoreConfiguration;

class ExecutionManager final : public ExecutionHooks, private VerifyAllQueue {
public:
    // Flags word bits of MethodInfo this manager owns.
    static constexpr uint32_t kVerifiedByVerifyAll = MethodInfo::kVerifiedByVerifyAll;
    static constexpr uint32_t kQueuedForVerifyAll = MethodInfo::kQueuedForVerifyAll;
    static constexpr uint32_t kInterpreterInstalled = 0x2000000;

    // Registers the new manager as the core's execution hooks until it goes.
    static std::unique_ptr<ExecutionManager> install(OxmCore* core);
    ~ExecutionManager() override;
    ExecutionManager(const ExecutionManager&) = delete;
    ExecutionManager& operator=(const ExecutionManager&) = delete;

    // The manager of the core running 'env' (the core's hooks must be one).
    static ExecutionManager* of(const MethodEnv* env);

    OxmCore* core() const { return m_core; }
    // The verifier and interpreter; null until vm/exec wires them. Outlives the manager.
    void setBytecodeSupport(BytecodeSupport* support) { m_bytecode = support; }
    BytecodeSupport* bytecodeSupport() const { return m_bytecode; }

    // ---- ExecutionHooks. ----
    void notifyMethodBound(MethodInfo* method, const NativeMethodEntry* native) override;
    void notifyMethodEnvCreated(MethodEnv* env) override;
    void notifySignatureResolved(MethodInfo* method, MethodSignature* signature) override;
    void notifyDispatchTableReady(DispatchTable* table) override;
    void notifyPoolPrepared(Toplevel* toplevel, BytecodeEnv* env) override;
    Atom applyWithArray(MethodEnv* env, Atom receiver, ArrayObject* args) override;
    Atom callWithArgs(MethodEnv* env, Atom receiver, int32_t argc, const Atom* argv) override;

    // Resolves the signature and installs the final entries (verifying a
    // bytecode method first). A failed verification leaves the first-call
    // entries, so the next call verifies and fails again.
    void verifyAndChooseInvoker(MethodInfo* method, Toplevel* toplevel, BytecodeEnv* env);

private:
    explicit ExecutionManager(OxmCore* core);
    void chooseInvoker(MethodInfo* method, Toplevel* toplevel, BytecodeEnv* env);
    void verifyMethod(MethodInfo* method, Toplevel* toplevel, BytecodeEnv* env);
    void installInterpreter(MethodInfo* method);
    void installFirstCallEntries(MethodInfo* method);
    bool tracesExecPolicy(MethodInfo* method) const;
    // VerifyAllQueue.
    void queueType(Traits* type) override;
    void queueMethod(MethodInfo* method) override;
    void runVerifyAllPass(Toplevel* toplevel, BytecodeEnv* env);

    struct Queues;
    OxmCore* m_core;
    const CoreConfiguration& m_config;
    BytecodeSupport* m_bytecode = nullptr;
    Queues* m_queues;   // root memory: the verify-all pass's pending lists
};

} // namespace qorex
