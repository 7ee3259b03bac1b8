#include "vm/core/debugger/DebugFrame.h"

#include "vm/core/debugger/Debugger.h"
#include "vm/core/debugger/DebuggerCodeModel.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

using KKgc::GC;

DebugFrame* DebugFrame::create(GC* gc, CallStackEntry* entry, Debugger* debugger, int32_t depth)
{
    auto* frame = new (gc, GC::kZero | GC::kContainsPointers | GC::kExactlyTraced) DebugFrame(entry, depth);
    GC::writeBarrier(gc, frame, &frame->m_debugger, debugger);
    return frame;
}

bool DebugFrame::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_debugger);
    return false;
}

bool DebugFrame::isReadable() const
{
    return m_entry->method() && m_entry->registers() && m_debugger->codeModel();
}

bool DebugFrame::sourceLocation(SourceFile** file, int32_t* line) const
{
    *file = nullptr;
    *line = 0;
    if (!isReadable())
        return false;
    *line = m_entry->line();
    *file = m_debugger->sourceOf(*m_entry);
    return *line > 0 && *file;
}

bool DebugFrame::receiver(Atom* value) const
{
    *value = kUndefinedAtom;
    if (!isReadable())
        return false;
    *value = m_debugger->codeModel()->readRegister(*m_entry, 0);
    return true;
}

bool DebugFrame::readRange(int32_t first, int32_t end, bool tagFirstAsObject, Atom** values, int32_t* count) const
{
    const DebuggerCodeModel* model = m_debugger->codeModel();
    int32_t n = end > first ? end - first : 0;
    GC* gc = m_debugger->core()->gc();
    auto* out = static_cast<Atom*>(gc->alloc(size_t(n ? n : 1) * sizeof(Atom), GC::kZero | GC::kContainsPointers));
    for (int32_t i = 0; i < n; ++i)
        out[i] = model->readRegister(*m_entry, first + i);
    if (tagFirstAsObject && n > 0)
        out[0] = (out[0] & ~AtomTag::kMask) | AtomTag::kObject;
    *values = out;
    *count = n;
    return true;
}

bool DebugFrame::arguments(Atom** values, int32_t* count) const
{
    *values = nullptr;
    *count = 0;
    if (!isReadable())
        return false;
    int32_t parameters = m_debugger->codeModel()->parameterCount(m_entry->method());
    return readRange(1, parameters + 1, false, values, count);
}

bool DebugFrame::locals(Atom** values, int32_t* count) const
{
    *values = nullptr;
    *count = 0;
    if (!isReadable())
        return false;
    const DebuggerCodeModel* model = m_debugger->codeModel();
    const MethodInfo* method = m_entry->method();
    return readRange(model->parameterCount(method) + 1, model->registerCount(method),
                     model->keepsArgumentsInFirstLocal(method), values, count);
}

bool DebugFrame::setArgument(int32_t index, Atom value) const
{
    if (!isReadable())
        return false;
    const DebuggerCodeModel* model = m_debugger->codeModel();
    if (index < 0 || index >= model->parameterCount(m_entry->method()))
        return false;
    model->writeRegister(*m_entry, index + 1, value);
    return true;
}

bool DebugFrame::setLocal(int32_t index, Atom value) const
{
    if (!isReadable())
        return false;
    const DebuggerCodeModel* model = m_debugger->codeModel();
    const MethodInfo* method = m_entry->method();
    int32_t reg = model->parameterCount(method) + 1 + index;
    if (index < 0 || reg >= model->registerCount(method))
        return false;
    if (index == 0 && model->keepsArgumentsInFirstLocal(method))
        return false;
    model->writeRegister(*m_entry, reg, value);
    return true;
}

} // namespace qorex
