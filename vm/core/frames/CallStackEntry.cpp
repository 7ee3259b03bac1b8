/*
 * Links entries into the core's call-stack chain and takes them out again, calling sampleIfDue at
 * each change. A set m_core marks a linked entry, so pop can run twice, explicitly and then from
 * the destructor.
 */
#include "vm/core/frames/CallStackEntry.h"

#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

CallStackEntry::CallStackEntry(OxmCore* core, String* label) : m_label(label)
{
    if (!label)
        return;
    core->sampleIfDue();
    push(core);
}

void CallStackEntry::enterMethod(OxmCore* core, MethodEnv* env, MethodInfo* method, void* registers,
                                 const uint8_t* registerTypes)
{
    m_env = env;
    m_method = method;
    m_registers = registers;
    m_registerTypes = registerTypes;
    m_sourceFile = nullptr;
    m_line = 0;
    push(core);
    // Sampling after the push lets a due sample see the new method; the label constructor samples
    // first, so its sample sees the stack without the label.
    core->sampleIfDue();
}

void CallStackEntry::initUnlinked(MethodInfo* method)
{
    m_method = method;
    m_env = nullptr;
    m_core = nullptr;
    m_caller = nullptr;
    m_depth = 0;
}

void CallStackEntry::push(OxmCore* core)
{
    CallStackEntry*& top = core->runningCode().callStack;
    m_core = core;
    m_caller = top;
    m_depth = top ? top->m_depth + 1 : 1;
    top = this;
}

void CallStackEntry::pop()
{
    if (!m_core)
        return;
    m_core->sampleIfDue();
    m_core->runningCode().callStack = m_caller;
    m_core = nullptr;
    m_caller = nullptr;
    m_depth = 0;
}

} // namespace qorex
