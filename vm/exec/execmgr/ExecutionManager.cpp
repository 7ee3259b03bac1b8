/*
 * Picks the entry words through which methods are called, builds argument blocks for generic
 * calls, and runs the pass that verifies a block before its code is used. Notifications from the
 * core drive it: binding clears a method's entries, resolving its signature installs the
 * first-call ones, and verifyAndChooseInvoker replaces those with native or interpreter entries.
 * The verify-all pass goes through that same function, while the verifier feeds newly met types
 * and methods back through queueType and queueMethod. Flags on the MethodInfo keep a method from
 * being queued twice.
 */
#include "vm/exec/execmgr/ExecutionManager.h"

#include "gc/collector/GC.h"
#include "gc/containers/GCList.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/execmgr/EntryFunctions.h"
#include "vm/exec/execmgr/InterfaceTable.h"
#include "vm/exec/execmgr/ShapedInvoke.h"
#include "vm/exec/marshal/ArgumentArea.h"

#include <alloca.h>

namespace qorex {

using KKgc::GC;

namespace {

template<class Entry>
MethodEntryWord word(Entry e) { return reinterpret_cast<MethodEntryWord>(e); }

// Natives and compiled methods run through their thunk and are never verified.
bool runsNatively(const MethodInfo* m) { return m->isNative() || m->isCompiled(); }

// Decides whether the interpreter entry has to coerce; a null type marks an untyped parameter.
// Index 0 is the receiver and is left out.
bool anyParameterTyped(const MethodSignature* s)
{
    for (int32_t i = 1; i <= s->paramCount(); ++i)
        if (s->paramType(i))
            return true;
    return false;
}

// The initializer of an instance, class or script type: its receiver (the
// new instance, the class object, the global object) gets the declared slot
// defaults before the body runs.
bool initializesItsObject(const MethodInfo* m)
{
    const Traits* declarer = m->declaringTraits();
    if (!m->isInitializerOf(declarer))
        return false;
    TraitsKind kind = declarer->kind();
    return kind == TraitsKind::Instance || kind == TraitsKind::Class || kind == TraitsKind::Script;
}

} // namespace

// Both lists are used as stacks: entries are added and taken at the end, so the type or method met
// last is handled first.
struct ExecutionManager::Queues {
    explicit Queues(GC* gc) : methods(gc, 0), types(gc, 0) { }
    KKgc::GCList<MethodInfo> methods;
    KKgc::GCList<Traits> types;
};

std::unique_ptr<ExecutionManager> ExecutionManager::install(OxmCore* core)
{
    std::unique_ptr<ExecutionManager> manager(new ExecutionManager(core));
    core->setExecutionHooks(manager.get());
    return manager;
}

ExecutionManager::ExecutionManager(OxmCore* core)
    : m_core(core)
    , m_config(core->configuration())
    , m_queues(new (core->gc()->allocRootMemory(sizeof(Queues))) Queues(core->gc()))
{
}

ExecutionManager::~ExecutionManager()
{
    // Other hooks may have been registered since, so only this manager's own registration is
    // undone.
    if (m_core->executionHooks() == this)
        m_core->setExecutionHooks(nullptr);
    // The object was built by placement new in memory from the collector, so its destructor has to
    // be run by hand before that memory is given back.
    m_queues->~Queues();
    m_core->gc()->freeRootMemory(m_queues);
}

ExecutionManager* ExecutionManager::of(const MethodEnv* env)
{
    return static_cast<ExecutionManager*>(env->core()->executionHooks());
}

bool ExecutionManager::tracesExecPolicy(MethodInfo*) const
{
    return m_core->isVerbose(VerboseFlag::kExecPolicy);
}

// ---- Notifications. ----

void ExecutionManager::notifyMethodBound(MethodInfo* method, const NativeMethodEntry* native)
{
    if (!native && m_config.verifyOnly && runsNatively(method))
        method->clearBodyExpected();
    if (!runsNatively(method)) {
        // The conditional covers the whole test: the configured threshold counts only in execution
        // mode 0 with OSR enabled, and every other setting stores 0.
        uint32_t threshold = m_config.executionMode == 0 && m_config.osrEnabled ? m_config.osrThreshold : 0;
        if (tracesExecPolicy(method)) {
            m_core->console().writeCString("execpolicy OSR=").writeUint(threshold).writeCString(" (")
                .writeInt(method->methodId()).writeCString(") ");
            method->print(m_core->console());
            m_core->console().writeChar('\n');
        }
        method->setOsrThreshold(threshold);
    }
    // Null words make lazyEnvEntry resolve the signature, which installs the first-call entries
    // through notifySignatureResolved. A method whose signature is resolved already gets them
    // right here instead.
    method->setInvokers(nullptr, nullptr);
    if (method->isResolved())
        installFirstCallEntries(method);
}

void ExecutionManager::notifyMethodEnvCreated(MethodEnv* env) { env->setEntry(&entries::lazyEnvEntry); }

// Under verify-all too: a method that the pass does not reach (a compiled
// class's, which no verified code reports) verifies on its first call.
void ExecutionManager::notifySignatureResolved(MethodInfo* method, MethodSignature*) { installFirstCallEntries(method); }

void ExecutionManager::installFirstCallEntries(MethodInfo* method)
{
    // Both words verify the method and then repeat the call through the final entries, so a boxed
    // or an unboxed caller may come first.
    method->setInvokers(word(&entries::verifyEnterBoxed), word(&entries::verifyEnter));
}

void ExecutionManager::notifyDispatchTableReady(DispatchTable* table) { InterfaceTable::prepare(table); }

void ExecutionManager::notifyPoolPrepared(Toplevel* toplevel, BytecodeEnv* env)
{
    if (m_config.verifyAll)
        runVerifyAllPass(toplevel, env);
}

// ---- Choosing the final entries. ----

void ExecutionManager::verifyAndChooseInvoker(MethodInfo* method, Toplevel* toplevel, BytecodeEnv* env)
{
    // Resolving can trigger notifySignatureResolved, which writes the first-call entries. It
    // therefore has to come before the final entries are chosen, or it would overwrite them.
    method->resolveSignature(PoolChecks::Raise);
    chooseInvoker(method, toplevel, env);
    // Verify-only: nothing that was verified runs.
    if (m_config.verifyOnly)
        method->setInvokers(word(&entries::returnUndefinedEntry), method->unboxedEntry());
}

namespace {

// The invoker the bindings wrote around a compiled method's thunk, when it
// converts the shape of the method's signature; else null.
BoxedInvoker generatedBoxedInvoker(MethodInfo* method)
{
    const CompiledBlockDescriptor* d = method->pool()->descriptor();
    // The cast turns a negative method id into a very large number, so the single bounds test
    // below covers both ends before the tables are indexed.
    auto id = uint32_t(method->methodId());
    if (!d || !d->boxedEntries || !d->methodTable || id >= d->methodCount)
        return nullptr;
    const CompiledBoxedEntry& entry = d->boxedEntries[id];
    // A generated invoker fits one thunk and one signature shape. If the method's thunk is not the
    // one in the block's table, or the shape codes differ, the caller falls back to
    // nativeBoxedInvokerFor.
    if (!entry.invoker || method->nativeThunk() != reinterpret_cast<MethodEntryWord>(d->methodTable[id]) ||
        entry.shape != entries::shapeCodeOf(method->callSignature()))
        return nullptr;
    return reinterpret_cast<BoxedInvoker>(entry.invoker);
}

} // namespace

void ExecutionManager::chooseInvoker(MethodInfo* method, Toplevel* toplevel, BytecodeEnv* env)
{
    // Bytecode is verified, then interpreted.
    if (!runsNatively(method)) {
        // A failed verification throws out of here, so the interpreter entries are installed only
        // for a body that passed.
        verifyMethod(method, toplevel, env);
        installInterpreter(method);
        return;
    }
    // A native without a thunk raises when called.
    auto thunk = reinterpret_cast<UnboxedEntry>(method->nativeThunk());
    if (!thunk) {
        method->setInvokers(word(&entries::unboundNativeBoxed), word(&entries::unboundNativeEntry));
        return;
    }
    // The generated invoker is passed over here because it is written around the thunk, while the
    // debugger needs calls to go through debugNativeEntry. The test is made when the entries are
    // chosen, not at each call.
    if (m_core->isDebuggerAttached()) {
        method->setInvokers(word(entries::nativeBoxedInvokerFor(method->callSignature())), word(&entries::debugNativeEntry));
        return;
    }
    BoxedInvoker boxed = generatedBoxedInvoker(method);
    method->setInvokers(word(boxed ? boxed : entries::nativeBoxedInvokerFor(method->callSignature())), word(thunk));
}

void ExecutionManager::verifyMethod(MethodInfo* method, Toplevel* toplevel, BytecodeEnv* env)
{
    if (!m_bytecode)
        toplevel->throwVerifyError(kNotImplemented, method->getMethodName());
    ExceptionFrame frame(m_core);
    try {
        m_bytecode->verifyMethod(method, method->getSignature(), toplevel, env, m_config.verifyAll ? this : nullptr);
    } catch (const ScriptException&) {
        // The exception is caught only to be raised again from this frame: beginCatch runs first,
        // then the core's pending exception is thrown anew, so the caller still sees the failure
        // and no entries are changed.
        frame.beginCatch();
        m_core->errors().throwException(m_core->errors().pendingException());
    }
}

void ExecutionManager::installInterpreter(MethodInfo* method)
{
    MethodSignature* signature = method->getSignature();
    static constexpr BoxedInvoker kInterpreterEntries[4] = {
        &entries::interpEnter, &entries::interpEnterCoerce, &entries::interpEnterInit, &entries::interpEnterInitCoerce};
    // The two booleans form the table index: an initializer with a typed parameter gives 1 * 2 + 1
    // = 3, interpEnterInitCoerce, and an ordinary method without typed parameters gives 0,
    // interpEnter. The order of the table has to match this sum.
    int index = initializesItsObject(method) * 2 + anyParameterTyped(signature);
    if (tracesExecPolicy(method)) {
        m_core->console().writeCString("execpolicy interp ");
        method->print(m_core->console());
        m_core->console().writeChar('\n');
    }
    // One unboxed entry serves all four cases because it runs whichever boxed invoker the method
    // holds.
    method->setInvokers(word(kInterpreterEntries[index]), word(&entries::interpretedUnboxedEntry));
    method->setFlags(kInterpreterInstalled);
}

// ---- Generic calls. ----

Atom ExecutionManager::callWithArgs(MethodEnv* env, Atom receiver, int32_t argc, const Atom* argv)
{
    // The receiver has to stand directly before the arguments, so they are copied into a new
    // block: argc 3 makes 4 atoms. The copy also keeps coercion in place away from the caller's
    // const argv.
    size_t bytes = argumentBytes(uint64_t(argc) + 1);
    ArgumentArea area(m_core->gc(), bytes);
    Atom* atoms = area.large() ? area.slots<Atom>() : static_cast<Atom*>(alloca(bytes));
    atoms[0] = receiver;
    for (int32_t i = 0; i < argc; ++i)
        atoms[i + 1] = argv[i];
    return env->invoke(argc, atoms);
}

Atom ExecutionManager::applyWithArray(MethodEnv* env, Atom receiver, ArrayObject* args)
{
    // A null array means a call without arguments; the copy loop then never touches it.
    uint32_t length = args ? static_cast<OxmObject*>(args)->getLengthProperty() : 0;
    // argc is a signed 32-bit count. A length of 0x80000000 or more would turn negative, so it is
    // refused before a block is sized from it.
    if (int32_t(length) < 0)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    int32_t argc = int32_t(length);
    size_t bytes = argumentBytes(uint64_t(argc) + 1);
    ArgumentArea area(m_core->gc(), bytes);
    Atom* atoms = area.large() ? area.slots<Atom>() : static_cast<Atom*>(alloca(bytes));
    atoms[0] = receiver;
    for (int32_t i = 0; i < argc; ++i)
        atoms[i + 1] = static_cast<OxmObject*>(args)->getUintProperty(uint32_t(i));
    return env->invoke(argc, atoms);
}

// ---- Verify-all. ----

void ExecutionManager::queueType(Traits* type)
{
    // The search covers only types still pending, so a type that was already walked can be queued
    // again. Its methods are not verified twice, because queueMethod skips those that carry a
    // flag.
    if (!type || type->isInterface() || m_queues->types.indexOf(type) >= 0)
        return;
    m_queues->types.add(type);
}

void ExecutionManager::queueMethod(MethodInfo* method)
{
    // The flags stand in for a search of the list: a method is not added while it waits, nor after
    // it has been verified.
    if (!method || (method->flags() & (kQueuedForVerifyAll | kVerifiedByVerifyAll)))
        return;
    method->setFlags(kQueuedForVerifyAll);
    m_queues->methods.add(method);
}

// Alternates between types and methods: walking a type queues its initializer and methods, and
// verifying a method can queue further types and functions. The flags bound the work, since a
// verified method is not queued again.
void ExecutionManager::runVerifyAllPass(Toplevel* toplevel, BytecodeEnv* env)
{
    PoolObject* pool = env->pool();
    // Every script's type starts the walk.
    for (uint32_t i = 0; i < pool->scriptCount(); ++i)
        queueType(pool->getScriptTraits(i));
    KKgc::GCList<MethodInfo> setAside(m_core->gc(), 0);
    for (;;) {
        // Types first: their initializers and methods join the queue.
        while (m_queues->types.length()) {
            Traits* type = m_queues->types.removeLast();
            // A signature that cannot be resolved raises here, before any method of the type is
            // queued.
            type->resolveSignatures(PoolChecks::Raise);
            queueMethod(type->initializer());
            if (TraitsBindings* bindings = type->getTraitsBindings())
                for (uint32_t d = 0; d < bindings->methodCount(); ++d)
                    queueMethod(bindings->method(d));
        }
        bool verified = false;
        // Stops as soon as verification reports a type, so that its signatures are resolved and
        // its methods queued before more bodies are verified.
        while (m_queues->methods.length() && !m_queues->types.length()) {
            MethodInfo* method = m_queues->methods.removeLast();
            if (method->flags() & kVerifiedByVerifyAll)
                continue;
            Traits* declarer = method->declaringTraits();
            // A method without a declaring type is put off, as verifying other methods may give it
            // one. It keeps kQueuedForVerifyAll meanwhile, so queueMethod does not add it a second
            // time.
            if (!declarer && !method->isInitializerOf(declarer)) {
                setAside.add(method);
                continue;
            }
            verifyAndChooseInvoker(method, toplevel, env);
            method->clearFlags(kQueuedForVerifyAll);
            method->setFlags(kVerifiedByVerifyAll);
            verified = true;
        }
        // New types are walked first; the methods set aside stay where they are until no type is
        // pending.
        if (m_queues->types.length())
            continue;
        // Back on the queue, these methods get another try only when this round verified
        // something.
        while (setAside.length())
            m_queues->methods.add(setAside.removeLast());
        if (!verified)
            break;
    }
}

} // namespace qorex
