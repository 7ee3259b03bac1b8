/*
 * Links method frames that carry a tagged code context, and forwards the other core-based
 * overloads to the ones taking its RunningCode.
 */
#include "vm/core/frames/MethodFrame.h"

#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

void MethodFrame::enter(OxmCore* core, MethodEnv* env) { enter(core->runningCode(), env); }

void MethodFrame::enter(OxmCore* core, CodeContext* context)
{
    next = core->runningCode().methodFrame;
    // The tag needs the pointer's two low bits clear: 0x1000 is stored as 0x1001, while a null
    // context gives 1, which isEmpty counts as empty.
    envWord = reinterpret_cast<uintptr_t>(context) | kCodeContextBit;
    core->runningCode().methodFrame = this;
}

void MethodFrame::exit(OxmCore* core) { exit(core->runningCode()); }

MethodFrameScope::MethodFrameScope(OxmCore* core, MethodEnv* env) : MethodFrameScope(core->runningCode(), env) { }

MethodFrameScope::MethodFrameScope(OxmCore* core, CodeContext* context) : m_running(&core->runningCode())
{
    m_frame.enter(core, context);
}

} // namespace qorex
