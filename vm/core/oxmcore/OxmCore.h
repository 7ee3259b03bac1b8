#pragma once
// The VM core: one per script runtime, on one collector, used by one thread
// at a time. It carries the atom conversions and operators, the chains of running code (method frames, call stack, exception frames),
// the interrupt words and the effective stack limit, and holds its services,
// each with its own header:
//   strings()      vm/core/coreservices/CoreStrings.h      interning, constant strings
//   errors()       vm/core/coreservices/CoreErrors.h       error raising, handler search
//   interrupts()   vm/core/coreservices/CoreInterrupts.h   interrupts, safepoints, stack limit
//   diagnostics()  vm/core/coreservices/CoreDiagnostics.h  instruction, atom and name text
//   namespaces()   vm/core/coreservices/CoreNamespaces.h   namespace interning, versions, default XML namespace
//   xmlText()      vm/core/coreservices/CoreXmlText.h      XML names and escaped text
//   caches()       vm/core/coreservices/CoreCaches.h       bindings, metadata and signature caches
// Only the checks every backward branch and call makes stay inline here
// (pollInterrupts, isInterruptPending, isStackOverflowing, stackOverflowCheck,
// sampleIfDue).
//
// Only the interrupt words are written by other threads.
//
// Collected values the core holds live in root memory of its collector.
// The core must be destroyed before its collector.
//
// Objects convert to primitives through their default values (script
// valueOf and toString); namespaces through their URIs.

#include "vm/core/atoms/Atom.h"
#include "vm/core/errors/ErrorMessageTable.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/core/frames/RunningCode.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"
#include "vm/core/oxmcore/CoreConfiguration.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace KKgc {
class AllocationSampler;
class GC;
class GCCallback;
class GCRoot;
template<class T> class WeakRefList;
}

namespace base {
class Clock;
}

namespace qorex {

class AtomHashtable;
class CodeContext;
class CoreCaches;
class CoreDiagnostics;
class CoreErrors;
class CoreHooks;
class CoreInterrupts;
class CoreNamespaces;
class CoreXmlText;
class CoreStrings;
class Debugger;
class DispatchTable;
class DomainEnv;
class Exception;
class ExecutionHooks;
class ExceptionHandlerTable;
struct ExceptionHandler;
class MethodEnv;
class MethodInfo;
class Multiname;
class Namespace;
class OutputStream;
class PoolObject;
class StackTrace;
class String;
class Telemetry;
class Toplevel;
class Traits;
class ValuePrinter;
struct ConstantStrings;
struct MethodFrame;
enum class BuiltinType : uint8_t;

// Slots of the builtin types, filled when the builtin block is loaded.
constexpr int32_t kBuiltinTypeCount = 34;

class OxmCore {
public:
    // 'apiSeries': the version series of the API this core runs (0 here).
    explicit OxmCore(KKgc::GC* gc, int32_t apiSeries = 0);
    virtual ~OxmCore();
    OxmCore(const OxmCore&) = delete;
    OxmCore& operator=(const OxmCore&) = delete;

    KKgc::GC* gc() const { return m_gc; }
    // The core of the collector the calling thread has entered, or null.
    static OxmCore* getActiveCore();

    // ---- Services. ----
    CoreStrings& strings() const { return *m_strings; }
    CoreErrors& errors() const { return *m_errors; }
    CoreInterrupts& interrupts() const { return *m_interrupts; }
    CoreDiagnostics& diagnostics() const { return *m_diagnostics; }
    CoreNamespaces& namespaces() const { return *m_namespaces; }
    CoreXmlText& xmlText() const { return *m_xmlText; }
    CoreCaches& caches() const { return *m_caches; }

    // The version series of the API this core runs: namespaces and blocks take their versions in it.
    int32_t apiSeries() const { return m_apiSeries; }
    uint32_t apiSeriesBit() const { return uint32_t(1) << m_apiSeries; }

    // ---- Making atoms. ----
    Atom doubleToAtom(double value);
    Atom intToAtom(int32_t value);
    Atom uintToAtom(uint32_t value);
    Atom incrementAtom(Atom number, int32_t delta);
    Atom incrementInt32Atom(Atom atom, int32_t delta);

    // ---- Conversions. ----
    double atomToNumber(Atom a);
    Atom numberAtom(Atom a);
    int32_t atomToInt32(Atom a);
    static int32_t doubleToInt32(double value);
    uint32_t atomToUint32(Atom a) { return uint32_t(atomToInt32(a)); }
    bool atomToBoolean(Atom a);
    Atom atomToBooleanAtom(Atom a) { return booleanAtom(atomToBoolean(a)); }
    String* atomToString(Atom a);
    String* atomToStringOrNull(Atom a);
    String* internAtomString(Atom a);
    String* internStringAtom(Atom stringAtom);
    // An object's default value with the number hint; other atoms unchanged.
    Atom toPrimitive(Atom a);
    String* intToString(int32_t value);
    String* uintToString(uint32_t value);
    String* doubleToString(double value);

    // ---- Operators: kTrueAtom or kFalseAtom; compareLessThan also kUndefinedAtom. ----
    String* typeOf(Atom a);
    Atom equals(Atom a, Atom b);
    Atom strictEquals(Atom a, Atom b);
    Atom compareLessThan(Atom a, Atom b);

    // ---- Type tests (OxmCoreTypes.cpp). ----
    // The is/as test; a null type is the any-type and accepts everything.
    bool isType(Atom a, const Traits* type) const;
    // A non-null object whose type has the code (no type: code 0).
    static bool isObjectOfBuiltinType(Atom a, BuiltinType code);
    // A non-null object whose type's code has its bit set in 'mask'.
    static bool isObjectOfBuiltinTypes(Atom a, uint32_t mask);

    // ---- Atom barriers: every store of an atom into a collected object. ----
    static void atomWriteBarrier(KKgc::GC* gc, const void* container, Atom* slot, Atom value);
    static void atomWriteBarrierInit(KKgc::GC* gc, const void* container, Atom* slot, Atom value);
    static void clearAtomSlot(Atom* slot);
    static void releaseAtomRangeToNull(Atom* slots, int32_t count);   // stores the null object 1
    static void releaseAtomRange(Atom* slots, int32_t count);         // stores 0

    // ---- Error texts. ----
    // "Error #<id>", followed by ": " and the template while a debugger is attached.
    virtual String* getErrorMessage(int32_t id);

    // ---- Running code: method frames, call stack, exception frames. ----
    RunningCode& runningCode() { return m_running; }
    const RunningCode& runningCode() const { return m_running; }
    MethodFrame* currentMethodFrame() const { return m_running.methodFrame; }
    CallStackEntry* callStackTop() const { return m_running.callStack; }
    ExceptionFrame* exceptionFrameTop() const { return m_running.exceptionFrame; }
    // The API version of the innermost running code that is not builtin,
    // else the content version.
    int32_t currentApiVersion() const;
    // The innermost code context: a code-context frame, or that of an
    // environment of a non-builtin pool.
    CodeContext* findCodeContext() const;
    // The compatibility record of the innermost code context, else the default.
    CompatibilityRecord currentCompatibilityFlags() const;
    // True when no frame is a method environment with a method.
    bool hasNoScriptFrames() const;
    // The methods of the method-environment frames, innermost first; with
    // more than 'capacity' of them: stops and answers capacity + 1.
    int32_t collectFrameMethods(MethodInfo** out, int32_t capacity) const;
    String* frameMethodName(const MethodInfo* method) const;
    // The name of every method-environment frame's method, one per line.
    void dumpMethodFrames(ValuePrinter& out) const;
    // The current call stack, or with none, the method-environment frames
    // when the running code's compatibility has bit 0x080000; else null.
    StackTrace* newStackTrace();

    // ---- The inline checks of running code; CoreInterrupts serves what they find. ----
    // Code checks the stack pointer against the effective limit.
    uintptr_t stackLimit() const { return m_stackLimit; }
    bool isStackOverflowing() const { return uintptr_t(__builtin_frame_address(0)) < m_stackLimit; }
    // In deep native recursions with no Toplevel at hand: below the limit,
    // serves a pending interrupt, then the core's stack-overflow operation.
    void stackOverflowCheck()
    {
        if (isStackOverflowing()) [[unlikely]]
            stackOverflowSlow();
    }
    // The poll of a long native loop: a point where the native can stop,
    // so a pending interrupt is delivered (on the current Toplevel) even
    // inside builtin code.
    void pollInterrupts()
    {
        if (isInterruptPending()) [[unlikely]]
            deliverPendingInterrupt();
    }
    // Whether a check must call CoreInterrupts::handleInterrupt (a deferred reason counts).
    bool isInterruptPending() const
    {
        return m_interruptReason.load(std::memory_order_acquire) != InterruptReason::None
            || m_deferredInterruptReason.load(std::memory_order_acquire) != InterruptReason::None;
    }

    // ---- The literal strings of compiled bodies (vm/exec/script), made on first use. ----
    KKgc::GCRoot* scriptLiterals() const { return m_scriptLiterals.get(); }
    void setScriptLiterals(std::unique_ptr<KKgc::GCRoot> literals);

    // ---- The RegExp compile cache (vm/builtins/regexp), made on first use. ----
    KKgc::GCCallback* regExpCache() const { return m_regExpCache.get(); }
    void setRegExpCache(std::unique_ptr<KKgc::GCCallback> cache);

    // ---- Profiler. ----
    void attachProfiler(void* profiler);
    void* profiler() const { return m_profiler; }
    bool isProfilerAttached() const { return m_profilerAttached; }
    void startProfilerSampling() { m_samplingActive = 1; }
    void stopProfilerSampling() { m_samplingActive = 0; }
    bool isProfilerSampling() const { return m_samplingActive != 0; }

    // ---- Sampler: at most one, owned by the core and attached to its collector. ----
    // Takes ownership; the previous sampler is deleted.
    void attachSampler(KKgc::AllocationSampler* sampler);
    KKgc::AllocationSampler* sampler() const { return m_sampler; }
    // A check point of running code (method entry and exit, pseudo-entries,
    // backward branches): takes the due samples.
    void sampleIfDue()
    {
        if (m_sampler) [[unlikely]]
            samplerCheckPoint();
    }

    // ---- Loading blocks (OxmCoreLoading.cpp). ----
    // A dispatch table for 'traits' with one slot per method of its bindings
    // (made again when collected), extending 'base', in 'toplevel'.
    DispatchTable* newDispatchTable(Traits* traits, DispatchTable* base, Toplevel* toplevel);
    // Before an initializer first runs: a compiled activation scope of the
    // pool's descriptor becomes the activation type's initializer, then the
    // declaring type is resolved and its compiled activations are prepared.
    void prepareInitMethod(Toplevel* toplevel, MethodInfo* init);
    // Methods are numbered across the core's pools: the first number of a
    // pool of 'count' methods, the running total growing by 'count'.
    int32_t takeMethodIds(uint32_t count);

    // ---- Seams filled by later components. ----
    // Method environments, descriptors, code contexts and types (see CoreHooks).
    void setHooks(const CoreHooks* hooks) { m_hooks = hooks; }
    bool hasHooks() const { return m_hooks != nullptr; }
    const CoreHooks& hooks() const;
    void setTelemetry(Telemetry* telemetry) { m_telemetry = telemetry; }
    Telemetry* telemetry() const { return m_telemetry; }
    // The execution manager's notifications (null: methods keep the entries
    // their makers install).
    void setExecutionHooks(ExecutionHooks* hooks) { m_executionHooks = hooks; }
    ExecutionHooks* executionHooks() const { return m_executionHooks; }
    // The clock new Dates read, its milliseconds taken as milliseconds
    // since 1970 (null, the default: the wall clock). A host on a manual
    // clock sets it so that headless runs date their events alike.
    void setDateClock(const base::Clock* clock) { m_dateClock = clock; }
    // The current time in milliseconds since 1970, as a new Date takes it.
    double dateNow() const;

    // The domain environments made on this core, held weakly.
    KKgc::WeakRefList<DomainEnv>& domainEnvs();

    // ---- Debugger. ----
    // Attaches what createDebugger makes for 'configuration' (none: detached).
    void attachDebugger(int32_t configuration) { m_roots->debugger = createDebugger(configuration); }
    Debugger* debugger() const { return m_roots->debugger; }
    bool isDebuggerAttached() const { return m_roots->debugger != nullptr; }
    // The debugger's exception filter: whether it takes 'e' (it keeps the mark).
    // Defined with the debugger (vm/core/debugger/DebuggerCoreHooks.cpp).
    bool debuggerExceptionFilter(Exception* e, bool willBeCaught);

    // ---- Embedding hooks. ----
    // The embedding's debugger agent for a configuration value, or null.
    virtual Debugger* createDebugger(int32_t configuration) { return nullptr; }
    // At the first exception frame of an entry: the embedding sets the stack limit.
    virtual void setStackLimitFromPlatform() { }
    virtual void setStackLimitFromBase(uintptr_t base) { }
    // When an exception frame resumes at its handler, with the frame's state.
    virtual void catchHook(int32_t catchAction) { }
    // The embedding raises the error of the reason; the bare core ignores it.
    virtual int32_t interrupt(Toplevel* toplevel, InterruptReason reason) { return 0; }
    // Raises the stack-overflow error (Error 1023).
    virtual void stackOverflow(Toplevel* toplevel);
    // The API version of the content the embedding runs: the one code sees
    // when no frame decides it. The bare core loads the library and every
    // block at the newest version index, so its content runs at that one.
    virtual int32_t contentVersion() const;
    // Before every sweep: drops unmarked interned strings. An embedding's own work goes first.
    virtual void presweep();
    // The language of error messages: the cached index, 0 when unset.
    virtual int32_t determineLanguage();
    // The message tables searched in order; the embedding may put its own first.
    virtual ErrorMessageTables errorMessageTables() const;
    virtual CompatibilityRecord makeCompatibilityRecord(int32_t contentVersion)
    {
        return CompatibilityRecord::forContentVersion(contentVersion);
    }
    const CompatibilityRecord& defaultCompatibility() const { return m_defaultCompatibility; }

    // ---- Verbose output. ----
    // Sets the verbose flags of the word list (and "memstats" on the heap);
    // the last item that matched no word goes to 'unmatched' (empty when none).
    uint32_t parseVerboseFlags(std::string_view text, std::string* unmatched = nullptr);
    uint32_t verboseFlags() const { return m_verboseFlags; }
    void setVerboseFlags(uint32_t flags) { m_verboseFlags = flags; }
    // Nonzero when any of 'flags' is on (method rules come with method descriptors).
    uint32_t isVerbose(uint32_t flags) const { return m_verboseFlags & flags; }
    CoreConfiguration& configuration() { return m_configuration; }
    const CoreConfiguration& configuration() const { return m_configuration; }
    // The console for verbose and trace output.
    ValuePrinter& console() { return *m_console; }
    void setConsoleStream(OutputStream* stream);

    // ---- Builtin types. ----
    Traits* builtinType(int32_t index) const { return m_roots->builtinTypes[index]; }
    void setBuiltinType(int32_t index, Traits* type) { m_roots->builtinTypes[index] = type; }

private:
    friend class CoreInterrupts;   // writes the interrupt words and the effective stack limit
    class SweepHook;
    void stackOverflowSlow();
    void deliverPendingInterrupt();
    void samplerCheckPoint();

    KKgc::GC* m_gc;
    int32_t m_apiSeries;
    std::unique_ptr<CoreStrings> m_strings;
    std::unique_ptr<CoreErrors> m_errors;
    std::unique_ptr<CoreInterrupts> m_interrupts;
    std::unique_ptr<CoreDiagnostics> m_diagnostics;
    std::unique_ptr<CoreNamespaces> m_namespaces;   // made after the constant strings
    std::unique_ptr<CoreXmlText> m_xmlText;
    std::unique_ptr<CoreCaches> m_caches;
    const ConstantStrings* m_constants;   // the strings service's, for the conversions
    std::unique_ptr<SweepHook> m_sweepHook;
    std::unique_ptr<KKgc::GCRoot> m_scriptLiterals;
    std::unique_ptr<KKgc::GCCallback> m_regExpCache;
    struct CoreRoots {
        Debugger* debugger;
        Traits* builtinTypes[kBuiltinTypeCount];
    };
    CoreRoots* m_roots;   // root memory
    CompatibilityRecord m_defaultCompatibility = CompatibilityRecord::forContentVersion(kDefaultContentVersion);
    uint32_t m_verboseFlags = 0;
    CoreConfiguration m_configuration;
    std::unique_ptr<ValuePrinter> m_console;
    int32_t m_language = -1;
    int32_t m_parsedMethods = 0;   // running total of the pools' method ids

    RunningCode m_running;
    uintptr_t m_stackLimit = 0;
    InterruptWord m_interruptReason { InterruptReason::None };
    InterruptWord m_deferredInterruptReason { InterruptReason::None };

    KKgc::AllocationSampler* m_sampler = nullptr;
    void* m_profiler = nullptr;
    int32_t m_samplingActive = 0;
    bool m_profilerAttached = false;

    const CoreHooks* m_hooks = nullptr;
    Telemetry* m_telemetry = nullptr;
    ExecutionHooks* m_executionHooks = nullptr;
    const base::Clock* m_dateClock = nullptr;
    KKgc::WeakRefList<DomainEnv>* m_domainEnvs = nullptr;   // root memory, made on first use
};

} // namespace qorex
