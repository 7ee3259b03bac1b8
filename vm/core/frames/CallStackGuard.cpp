/*
 * Captures the core's call-stack top and registers on the abort unwind list; restore puts that top
 * back and unregisters the guard in one step.
 */
#include "vm/core/frames/CallStackGuard.h"

#include "gc/heap/HeapEnterFrame.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

CallStackGuard::CallStackGuard(OxmCore* core)
    : m_gc(core->gc())
    , m_core(core)
    , m_savedTop(core->runningCode().callStack)
{
    KKgc::HeapEnterFrame::addAbortUnwindObject(this);
}

void CallStackGuard::restore()
{
    m_core->runningCode().callStack = m_savedTop;
    KKgc::HeapEnterFrame::removeAbortUnwindObject(this);
}

} // namespace qorex
