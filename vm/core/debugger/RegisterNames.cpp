#include "vm/core/debugger/RegisterNames.h"

#include "vm/core/debugger/MethodBody.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/tvx/TvxFormat.h"

namespace qorex {

namespace {

constexpr int32_t kDebugLocalName = 1;

String* stringAt(PoolObject* pool, uint32_t index)
{
    return index > 0 && index < pool->stringCount() ? pool->getString(index) : nullptr;
}

void setName(String** names, int32_t count, int64_t reg, String* name)
{
    if (name && reg >= 0 && reg < count)
        names[reg] = name;
}

// The method_info's parameter names: after the parameter count, the return
// and parameter types, the name, the flags and the optional values.
void readParameterNames(PoolObject* pool, MethodInfo* method, String** names, int32_t count)
{
    const uint8_t* p = method->infoPosition();
    const uint8_t* end = pool->blockEnd();
    if (!p || p >= end)
        return;
    uint32_t paramCount = readU30(p, end);
    for (uint32_t i = 0; i <= paramCount && p < end; ++i)
        readU30(p, end);
    readU30(p, end);
    if (p >= end)
        return;
    uint8_t flags = *p++;
    if (!(flags & HAS_PARAMETER_NAMES))
        return;
    if (flags & HAS_DEFAULT_VALUES) {
        uint32_t options = readU30(p, end);
        for (uint32_t i = 0; i < options && p < end; ++i) {
            readU30(p, end);
            ++p;
        }
    }
    for (uint32_t i = 0; i < paramCount && p < end; ++i)
        setName(names, count, int64_t(i) + 1, stringAt(pool, readU30(p, end)));
}

void readDebugNames(PoolObject* pool, MethodInfo* method, String** names, int32_t count)
{
    auto visit = [&](uint8_t opcode, const InstructionOperands& ops) {
        if (opcode == OP_debug && ops.byteOperand == kDebugLocalName)
            setName(names, count, int64_t(ops.operand2) + 1, stringAt(pool, ops.operand1));
    };
    walkMethodInstructions(pool, method, visit);
}

} // namespace

void collectRegisterNames(MethodInfo* method, String** names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        names[i] = nullptr;
    PoolObject* pool = method ? method->pool() : nullptr;
    if (!pool)
        return;
    readParameterNames(pool, method, names, count);
    readDebugNames(pool, method, names, count);
}

} // namespace qorex
