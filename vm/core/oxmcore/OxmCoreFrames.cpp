// The method-frame chain and the call stack: API version, code context,
// compatibility, frame methods and stack traces.

#include "vm/core/oxmcore/OxmCore.h"

#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/printer/ValuePrinter.h"

namespace qorex {

namespace {

// Bit of the compatibility record: capture traces from the method frames when the call stack is empty.
constexpr uint32_t kTraceFromMethodFrames = 0x080000;

} // namespace

int32_t OxmCore::contentVersion() const { return apiVersionFor(m_apiSeries, kMaxApiVersion); }

// Searches from the current frame outwards. In each frame an explicit code context wins over the
// method environment, and environments of builtin pools are passed over, so builtin code takes the
// version of its caller.
int32_t OxmCore::currentApiVersion() const
{
    for (const MethodFrame* f = m_running.methodFrame; f; f = f->next) {
        if (CodeContext* context = f->codeContext())
            return hooks().apiVersionOf(context);
        if (MethodEnv* env = f->env(); env && !hooks().isBuiltinPool(env))
            return hooks().poolApiVersion(env);
    }
    // With no deciding frame the content's version applies, and an empty chain gets here without
    // needing the hooks.
    return contentVersion();
}

// Uses the same search order as currentApiVersion; keep the two in step, or version and context
// could come from different frames.
CodeContext* OxmCore::findCodeContext() const
{
    for (const MethodFrame* f = m_running.methodFrame; f; f = f->next) {
        if (CodeContext* context = f->codeContext())
            return context;
        if (MethodEnv* env = f->env(); env && !hooks().isBuiltinPool(env))
            return hooks().codeContextOf(env);
    }
    return nullptr;
}

CompatibilityRecord OxmCore::currentCompatibilityFlags() const
{
    CodeContext* context = findCodeContext();
    return context ? hooks().compatibilityOf(context) : m_defaultCompatibility;
}

// A frame that has only a code context does not count; it takes an environment with a method to
// answer false.
bool OxmCore::hasNoScriptFrames() const
{
    for (const MethodFrame* f = m_running.methodFrame; f; f = f->next) {
        if (MethodEnv* env = f->env(); env && hooks().methodOf(env))
            return false;
    }
    return true;
}

// Returns the number of methods written, or capacity + 1 when they do not all fit. With capacity
// 2, two frames give 2, while three or more give 3 with the first two stored.
int32_t OxmCore::collectFrameMethods(MethodInfo** out, int32_t capacity) const
{
    int32_t count = 0;
    for (const MethodFrame* f = m_running.methodFrame; f; f = f->next) {
        MethodEnv* env = f->env();
        if (!env)
            continue;
        if (count == capacity)
            return capacity + 1;
        out[count++] = hooks().methodOf(env);
    }
    return count;
}

String* OxmCore::frameMethodName(const MethodInfo* method) const
{
    return hooks().methodName(method);
}

void OxmCore::dumpMethodFrames(ValuePrinter& out) const
{
    for (const MethodFrame* f = m_running.methodFrame; f; f = f->next) {
        if (MethodEnv* env = f->env())
            out.writeString(frameMethodName(hooks().methodOf(env))).writeChar('\n');
    }
}

// Prefers the call stack, which has positions and source lines. Without one, it answers null
// unless the compatibility flag allows a trace from the method frames.
StackTrace* OxmCore::newStackTrace()
{
    if (const CallStackEntry* top = m_running.callStack) {
        StackTrace* trace = StackTrace::create(this, top->depth());
        int32_t i = 0;
        // The trace is sized from the top entry's depth, and the index test keeps the writes
        // inside it even if the chain is longer.
        for (const CallStackEntry* e = top; e && i < trace->depth(); e = e->caller(), ++i) {
            if (e->isPseudoEntry())
                trace->setPseudoEntry(i, e->codePositionValue(), e->nativePosition(0), e->nativePosition(1));
            else
                trace->setMethodEntry(i, e->method(), e->codePositionValue(), e->sourceFile(), e->line());
        }
        return trace;
    }
    if (!currentCompatibilityFlags().has(kTraceFromMethodFrames))
        return nullptr;
    // The first walk sizes the trace and the second fills it, so isMethodEnv() and env() must
    // agree on which frames count. These entries have no position, file or line.
    int32_t count = 0;
    for (const MethodFrame* f = m_running.methodFrame; f; f = f->next)
        count += f->isMethodEnv();
    StackTrace* trace = StackTrace::create(this, count);
    int32_t i = 0;
    for (const MethodFrame* f = m_running.methodFrame; f; f = f->next) {
        if (MethodEnv* env = f->env())
            trace->setMethodEntry(i++, hooks().methodOf(env), 0, nullptr, 0);
    }
    return trace;
}

} // namespace qorex
