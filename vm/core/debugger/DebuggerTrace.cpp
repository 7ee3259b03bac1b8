// Method and line traces, the trace listener and the frames a client reads.

#include "vm/core/debugger/Debugger.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/debugger/DebugFrame.h"
#include "vm/core/debugger/DebuggerCodeModel.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

// Sets the busy flag for a scope.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }

private:
    bool& m_busy;
};

bool withArguments(TraceLevel level)
{
    return level == TraceLevel::MethodsWithArgs || level == TraceLevel::MethodsWithArgsAndLines;
}

} // namespace

uint64_t Debugger::elapsedMillis() const
{
    return m_clock.nowMillis() - m_startMillis;
}

void Debugger::setListener(Atom function, TraceLevel level)
{
    if (isNullAtom(function))
        function = 0;
    OxmCore::atomWriteBarrier(m_core->gc(), this, &m_listener, function);
    m_listenerLevel = level;
}

void Debugger::traceLine(int32_t line)
{
    if (m_busy)
        return;
    BusyScope busy(m_busy);
    // The listener.
    if (m_listener && m_listenerLevel > TraceLevel::MethodsWithArgs)
        callListener(line);
    // The console.
    if (m_outputLevel > TraceLevel::MethodsWithArgs) {
        ValuePrinter& out = m_core->console();
        out.writeUint64(elapsedMillis()).writeCString(" OXMINF: LINE ").writeCString("   ").writeInt(line);
        const CallStackEntry* entry = m_core->callStackTop();
        if (entry && entry->sourceFile())
            out.writeCString("\t\t ").writeString(entry->sourceFile()).writeCString("\n");
        else
            out.writeCString("\t\t ??? \n");
    }
}

void Debugger::traceMethod(MethodInfo* method, bool isExit)
{
    if (m_busy || !method)
        return;
    BusyScope busy(m_busy);
    // The listener.
    if (m_listener && m_listenerLevel > TraceLevel::Off)
        callListener(0);
    // The console.
    if (m_outputLevel > TraceLevel::Off) {
        ValuePrinter& out = m_core->console();
        out.writeUint64(elapsedMillis()).writeCString(" OXMINF: MTHD ");
        String* name = m_core->hooks().methodName(method);
        if (name)
            out.writeString(name);
        else
            out.writeCString("<unknown>");
        out.writeCString(" (");
        if (!isExit && withArguments(m_outputLevel))
            writeArguments(out);
        out.writeCString(")\n");
    }
}

void Debugger::writeArguments(ValuePrinter& out)
{
    DebugFrame* frame = frameAt(0);
    Atom* values;
    int32_t count;
    if (!frame || !frame->arguments(&values, &count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (i)
            out.writeChar(',');
        out.writeAtom(values[i]);
    }
}

void Debugger::enterMethod(MethodEnv* env)
{
    MethodInfo* method = m_core->hooks().methodOf(env);
    traceMethod(method, false);
    if (method && m_model && m_model->reportsEntry(method))
        enterMethodHook(env);
}

void Debugger::callListener(int32_t line)
{
    if (!m_model || !m_listener)
        return;
    String* empty = m_core->strings().emptyString();
    const CallStackEntry* entry = m_core->callStackTop();
    String* file = entry && entry->sourceFile() ? entry->sourceFile() : empty;
    String* name = entry && entry->method() ? m_core->hooks().methodName(entry->method()) : nullptr;
    String* argumentText = empty;
    if (line == 0 && withArguments(m_listenerLevel)) {
        StringBuffer text(m_core);
        writeArguments(text);
        argumentText = text.toString();
    }
    Atom args[4] = { file->toAtom(), m_core->intToAtom(line), (name ? name : empty)->toAtom(), argumentText->toAtom() };
    // A listener that throws is not the program's failure: the error is dropped.
    ExceptionFrame guard(m_core);
    guard.setCatchAction(ExceptionFrame::kCatchesAll);
    try {
        m_model->callFunction(m_listener, m_listener, args, 4);
    } catch (const ScriptException&) {
        guard.beginCatch();
        m_core->errors().clearPendingException();
    }
}

DebugFrame* Debugger::frameAt(int32_t depth)
{
    if (depth < 0)
        return nullptr;
    CallStackEntry* entry = m_core->callStackTop();
    for (int32_t i = 0; entry && i < depth; ++i)
        entry = entry->caller();
    return entry ? DebugFrame::create(m_core->gc(), entry, this, depth) : nullptr;
}

int32_t Debugger::frameCount() const
{
    int32_t count = 0;
    for (const CallStackEntry* entry = m_core->callStackTop(); entry && count < kMaxFrameCount; entry = entry->caller())
        ++count;
    return count;
}

} // namespace qorex
