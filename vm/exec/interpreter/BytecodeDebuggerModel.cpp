/*
 * Gives a debugger its view of a bytecode frame: method facts come from the signature and flags,
 * and values from the frame's register array, where the scope stack follows the locals. Writes to
 * parameters are coerced to the declared type, and functions can be called with a copied argument
 * list.
 */
#include "vm/exec/interpreter/BytecodeDebuggerModel.h"

#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/tvx/TvxFormat.h"
#include "vm/exec/helpers/ExecHelpers.h"

namespace qorex {

namespace {

// getSignature is not a const member, hence the cast.
MethodSignature* signatureOf(const MethodInfo* method) { return const_cast<MethodInfo*>(method)->getSignature(); }

} // namespace

PoolObject* BytecodeDebuggerModel::debugPoolOf(const MethodInfo* method) const
{
    return method->hasBytecode() ? method->pool() : nullptr;
}

bool BytecodeDebuggerModel::reportsEntry(const MethodInfo* method) const { return !method->isNative(); }

int32_t BytecodeDebuggerModel::parameterCount(const MethodInfo* method) const
{
    return signatureOf(method)->paramCount();
}

int32_t BytecodeDebuggerModel::registerCount(const MethodInfo* method) const
{
    return signatureOf(method)->localCount();
}

bool BytecodeDebuggerModel::keepsArgumentsInFirstLocal(const MethodInfo* method) const
{
    return method->flags() & (NEED_ARGUMENTS_OBJECT | NEED_REST_ARRAY);
}

Atom BytecodeDebuggerModel::readRegister(const CallStackEntry& entry, int32_t index) const
{
    return static_cast<const Atom*>(entry.registers())[index];
}

void BytecodeDebuggerModel::writeRegister(const CallStackEntry& entry, int32_t index, Atom value) const
{
    MethodSignature* signature = signatureOf(entry.method());
    // Parameters are numbered from 1. With two parameters, registers 1 and 2 are coerced, which
    // may throw before anything is stored, while 0 and 3 take the value unchanged.
    if (index >= 1 && index <= signature->paramCount())
        value = ExecHelpers::coerce(entry.env()->toplevel(), value, signature->paramType(index));
    static_cast<Atom*>(entry.registers())[index] = value;
}

int32_t BytecodeDebuggerModel::scopeCapacity(const MethodInfo* method) const
{
    return method->hasBytecode() ? signatureOf(method)->maxScope() : 0;
}

Atom BytecodeDebuggerModel::readScope(const CallStackEntry& entry, int32_t index) const
{
    const Atom* registers = static_cast<const Atom*>(entry.registers());
    // scopeCapacity is 0 for a method without bytecode, so every index then reads as null.
    if (!registers || index < 0 || index >= scopeCapacity(entry.method()))
        return kNullObjectAtom;
    // With four locals, scope entry 1 is registers[5].
    return registers[signatureOf(entry.method())->localCount() + index];
}

void BytecodeDebuggerModel::callFunction(Atom function, Atom receiver, const Atom* args, int32_t argc) const
{
    if (!isObjectAtom(function))
        return;
    OxmObject* object = atomPointer<OxmObject>(function);
    // The receiver takes argv[0], so the block must hold argc + 1 atoms.
    ArgumentBlock block(object->gc(), argc);
    Atom* argv = block.argv();
    argv[0] = receiver;
    for (int32_t i = 0; i < argc; ++i)
        argv[i + 1] = args[i];
    ExecHelpers::callFunctionAtom(object->toplevel(), function, argc, argv);
}

} // namespace qorex
