#pragma once
// The debugger's view of methods the interpreter runs: their debug pool is
// their own, their register block is the interpreter frame's locals (one
// atom each: the receiver, the parameters, then the other locals; the scope
// stack follows them, null past its depth), and a parameter written by the
// debugger is coerced to its declared type.
// Methods without a register block (natives, compiled bodies) show none.

#include "vm/core/debugger/DebuggerCodeModel.h"

namespace qorex {

class BytecodeDebuggerModel final : public DebuggerCodeModel {
public:
    PoolObject* debugPoolOf(const MethodInfo* method) const override;
    bool reportsEntry(const MethodInfo* method) const override;
    int32_t parameterCount(const MethodInfo* method) const override;
    int32_t registerCount(const MethodInfo* method) const override;
    bool keepsArgumentsInFirstLocal(const MethodInfo* method) const override;
    Atom readRegister(const CallStackEntry& entry, int32_t index) const override;
    // TypeError 1034 for a parameter value its type refuses (nothing is stored).
    void writeRegister(const CallStackEntry& entry, int32_t index, Atom value) const override;
    int32_t scopeCapacity(const MethodInfo* method) const override;
    Atom readScope(const CallStackEntry& entry, int32_t index) const override;
    void callFunction(Atom function, Atom receiver, const Atom* args, int32_t argc) const override;
};

} // namespace qorex
