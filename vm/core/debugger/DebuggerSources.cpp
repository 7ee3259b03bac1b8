// The source tables of a loaded block, from the debug instructions of its methods.

#include "vm/core/debugger/Debugger.h"

#include "vm/core/debugger/SourceFile.h"
#include "vm/core/debugger/TvxFile.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/opcodes/Opcodes.h"

namespace qorex {

namespace {

// The code of a method body: after max_stack, local_count and the two
// scope depths comes the code length. Null when it does not fit the block.
const uint8_t* bodyCode(const uint8_t* body, const uint8_t* blockEnd, const uint8_t** codeEnd)
{
    const uint8_t* p = body;
    for (int i = 0; i < 4; ++i)
        readU30(p, blockEnd);
    uint32_t length = readU30(p, blockEnd);
    if (p >= blockEnd || length > uint32_t(blockEnd - p))
        return nullptr;
    *codeEnd = p + length;
    return p;
}

// Walks one method's instructions; the first one that is invalid or cut
// short by the end of the code ends the walk.
void scanMethod(TvxFile* file, PoolObject* pool, MethodInfo* method, const uint8_t* pc, const uint8_t* end)
{
    SourceFile* current = nullptr;
    while (pc < end) {
        uint8_t opcode = *pc;
        if (!isInstruction(opcode))
            return;
        InstructionOperands ops;
        if (!decodeOperands(pc, end, ops))
            return;
        switch (opcode) {
        case OP_lookupswitch:
            if (uint64_t(ops.operand2) + 1 > uint64_t(end - pc) / 3)
                return;
            pc += 3 * (size_t(ops.operand2) + 1);
            break;
        case OP_debugfile:
            if (ops.operand1 < pool->stringCount())
                current = file->addSource(pool->getString(ops.operand1));
            break;
        case OP_debugline:
            if (current)
                current->addLine(ops.operand1, method);
            break;
        default:
            break;
        }
    }
}

} // namespace

void Debugger::processPool(PoolObject* pool, int32_t blockLength)
{
    // Once per pool.
    if (tvxFileOf(pool))
        return;
    // Every method with a body.
    TvxFile* file = TvxFile::create(m_core, blockLength);
    for (uint32_t id = 0, n = pool->methodCount(); id < n; ++id) {
        MethodInfo* method = pool->getMethodInfo(id);
        const uint8_t* codeEnd;
        const uint8_t* code = method && method->bodyPosition()
            ? bodyCode(method->bodyPosition(), pool->blockEnd(), &codeEnd) : nullptr;
        if (code)
            scanMethod(file, pool, method, code, codeEnd);
    }
    // The file is listed under its pool.
    addTvxFile(pool, file);
}

} // namespace qorex
