/*
 * Links frames into the core's exception-frame chain and rolls the running-code state back when
 * protected code ends or throws. The m_linked flag keeps the two exits apart: after beginCatch the
 * destructor's endTry does nothing, so the state is not restored twice.
 */
#include "vm/core/frames/ExceptionFrame.h"

#include "gc/collector/GC.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cassert>

namespace qorex {

void ExceptionFrame::beginTry(OxmCore* core)
{
    RunningCode& running = core->runningCode();
    m_core = core;
    m_previous = running.exceptionFrame;
    // No outer frame means native code is just entering the core, so the stack limit is set here
    // and nested frames leave it alone.
    if (!m_previous)
        core->setStackLimitFromPlatform();
    running.exceptionFrame = this;
    m_linked = true;
    m_savedCallStack = running.callStack;
    m_catchAction = kScriptHandlers;
    m_savedStackTop = core->gc()->stackMark();
    m_savedMethodFrame = running.methodFrame;
}

void ExceptionFrame::beginCatch()
{
    if (m_linked)
        unlink();
    m_core->runningCode().callStack = m_savedCallStack;
    restoreMethodFrameAndStack();
    m_core->catchHook(m_catchAction);
}

void ExceptionFrame::endTry()
{
    if (!m_linked)
        return;
    unlink();
    restoreMethodFrameAndStack();
}

void ExceptionFrame::unlink()
{
    RunningCode& running = m_core->runningCode();
    assert(running.exceptionFrame == this);
    running.exceptionFrame = m_previous;
    m_linked = false;
}

void ExceptionFrame::restoreMethodFrameAndStack()
{
    m_core->runningCode().methodFrame = m_savedMethodFrame;
    m_core->gc()->stackRelease(m_savedStackTop);
}

} // namespace qorex
