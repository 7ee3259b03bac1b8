#pragma once
// The debugger attached to a core (OxmCore::attachDebugger): stepping, the
// line hook, trace output, the source tables of loaded blocks and the
// frames through which a client reads running methods. The embedding's
// agent derives from it and supplies stop, the exception filter and the
// stop query of the line hook.
//
// Depth is that of the core's current call-stack entry, 0 without one.
// Used only by the core's thread; the busy flag keeps trace output from
// re-entering itself. Tracing never throws.

#include "base/Clock.h"
#include "gc/maps/AddressMap.h"
#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class CallStackEntry;
class DebugFrame;
class DebuggerCodeModel;
class Exception;
class MethodEnv;
class MethodInfo;
class OxmCore;
class PoolObject;
class SourceFile;
class String;
class TvxFile;
class ValuePrinter;

// Output and listener trace levels.
enum class TraceLevel : int32_t {
    Off = 0,
    Methods = 1,
    MethodsWithArgs = 2,
    MethodsAndLines = 3,
    MethodsWithArgsAndLines = 4,
};

class Debugger : public KKgc::GCTraceableObject {
public:
    static constexpr int32_t kMaxFrameCount = 500;

    // Allocate with Debugger::allocFlags(): finalized and exactly traced.
    Debugger(OxmCore* core, TraceLevel outputLevel, const base::Clock& clock = base::Clock::system());
    ~Debugger() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    static uint32_t allocFlags();

    // ---- The agent's operations. ----
    // Stops execution and talks to the user.
    virtual void stop() = 0;
    // Whether the debugger takes 'e' (it keeps the exception's mark).
    virtual bool filterException(Exception* e, bool willBeCaught) = 0;
    // Runs when a method reporting its entry is entered.
    virtual void enterMethodHook(MethodEnv* env) { }
    // Registers a loaded block's sources once (the block is 'blockLength' bytes).
    virtual void processPool(PoolObject* pool, int32_t blockLength);
    // Whether the line hook stops at a line with no breakpoint.
    virtual bool shouldStopHere() = 0;

    OxmCore* core() const { return m_core; }
    void setCodeModel(const DebuggerCodeModel* model) { m_model = model; }
    const DebuggerCodeModel* codeModel() const { return m_model; }

    // ---- Stepping, by call depth. ----
    void stepInto();
    void stepOver();
    void stepOut();
    // Takes the stepping state saved by the last stop.
    void restoreStepping();
    bool isStepping() const { return m_stepping.active; }
    int32_t stopDepth() const { return m_stepping.stopDepth; }
    int32_t lineDepth() const { return m_stepping.lineDepth; }
    // The line hook: running code calls it for every debug line.
    void debugLine(int32_t line);
    // The file hook: the current entry's source file becomes 'name'.
    void debugFile(String* name);
    int32_t currentDepth() const;

    // ---- Trace output and the listener. ----
    TraceLevel outputLevel() const { return m_outputLevel; }
    void setOutputLevel(TraceLevel level) { m_outputLevel = level; }
    TraceLevel listenerLevel() const { return m_listenerLevel; }
    // 'function' a script function, or null (kNullObjectAtom or 0) for none.
    void setListener(Atom function, TraceLevel level);
    Atom listener() const { return m_listener; }
    void traceLine(int32_t line);
    void traceMethod(MethodInfo* method, bool isExit);
    // Method entry: the trace, then the entry hook when the method reports it.
    void enterMethod(MethodEnv* env);
    void callListener(int32_t line);

    // ---- Source tables. ----
    TvxFile* tvxFileOf(const PoolObject* pool) const;
    int32_t tvxFileCount() const { return int32_t(m_tvxFiles.length()); }
    TvxFile* tvxFileAt(int32_t index) const { return m_tvxFiles.get(uint32_t(index)); }
    // Registers 'file' for 'pool' (a pool already known keeps its file).
    void addTvxFile(PoolObject* pool, TvxFile* file);
    // The source file of an entry: its file name in its method's debug pool.
    SourceFile* sourceOf(const CallStackEntry& entry) const;

    // ---- Frames. ----
    // The frame 'depth' entries below the innermost (0), or null.
    DebugFrame* frameAt(int32_t depth);
    // Call-stack entries, at most kMaxFrameCount.
    int32_t frameCount() const;

private:
    struct Stepping {
        bool active = false;
        int32_t stopDepth = -1;
        int32_t lineDepth = -1;
    };

    void stopAtLine();
    void releaseListener();
    bool breakpointAt(const CallStackEntry& entry, int32_t line) const;
    uint64_t elapsedMillis() const;
    void writeArguments(ValuePrinter& out);

    TraceLevel m_outputLevel;
    TraceLevel m_listenerLevel = TraceLevel::Off;
    Atom m_listener = 0;   // traced
    bool m_busy = false;
    const base::Clock& m_clock;
    uint64_t m_startMillis;
    OxmCore* m_core;
    const DebuggerCodeModel* m_model = nullptr;
    Stepping m_stepping;
    Stepping m_savedStepping;
    KKgc::GCList<TvxFile> m_tvxFiles;
    KKgc::GCHashtable m_poolTable;   // pool -> index in m_tvxFiles + 1
};

} // namespace qorex
