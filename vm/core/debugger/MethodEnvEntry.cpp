#include "vm/core/methodenv/MethodEnv.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

namespace {

// The count word of the method's id in its block's environment, or null.
uint64_t* invocationCountOf(const MethodEnv* env)
{
    BytecodeEnv* block = env->scope() ? env->bytecodeEnv() : nullptr;
    MethodInfo* method = env->method();
    int32_t id = method ? method->methodId() : -1;
    if (!block || !block->invocationCounts() || id < 0 || uint32_t(id) >= block->methodCount()
        || block->pool() != method->pool())
        return nullptr;
    return block->invocationCounts() + id;
}

} // namespace

void MethodEnv::enterMethod(CallStackEntry& entry, void* registers, const uint8_t* registerTypes)
{
    OxmCore* c = core();
    // Pushing takes the sampler's due sample.
    entry.enterMethod(c, this, m_method, registers, registerTypes);
    if (Debugger* debugger = c->debugger())
        debugger->enterMethod(this);
    if (uint64_t* count = invocationCountOf(this))
        ++*count;
}

void MethodEnv::exitMethod(CallStackEntry& entry)
{
    CallStackEntry* caller = entry.caller();
    OxmCore* c = entry.core();
    // Popping takes the sampler's due sample.
    entry.pop();
    if (!caller || caller->line() <= 0)
        return;
    int32_t line = caller->line();
    caller->setSourcePosition(caller->sourceFile(), -1);
    if (Debugger* debugger = c ? c->debugger() : nullptr)
        debugger->debugLine(line);
}

uint64_t MethodEnv::invocationCount() const
{
    const uint64_t* count = invocationCountOf(this);
    return count ? *count : 0;
}

} // namespace qorex
