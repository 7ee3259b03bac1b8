// The source tables of a loaded block, from the debug instructions of its methods.

#include "vm/core/debugger/Debugger.h"

#include "vm/core/debugger/MethodBody.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/debugger/TvxFile.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/opcodes/Opcodes.h"

namespace qorex {

namespace {

// The source files a method's debug instructions name, with its lines.
struct SourceScan {
    TvxFile* file;
    PoolObject* pool;
    MethodInfo* method;
    SourceFile* current = nullptr;

    void operator()(uint8_t opcode, const InstructionOperands& ops)
    {
        if (opcode == OP_debugfile && ops.operand1 < pool->stringCount())
            current = file->addSource(pool->getString(ops.operand1));
        else if (opcode == OP_debugline && current)
            current->addLine(ops.operand1, method);
    }
};

} // namespace

// After max_stack, local_count and the two scope depths comes the code length.
const uint8_t* methodBodyCode(PoolObject* pool, MethodInfo* method, const uint8_t** codeEnd)
{
    if (!method || !method->bodyPosition())
        return nullptr;
    const uint8_t* blockEnd = pool->blockEnd();
    const uint8_t* p = method->bodyPosition();
    for (int i = 0; i < 4; ++i)
        readU30(p, blockEnd);
    uint32_t length = readU30(p, blockEnd);
    if (p >= blockEnd || length > uint32_t(blockEnd - p))
        return nullptr;
    *codeEnd = p + length;
    return p;
}

void walkInstructions(const uint8_t* pc, const uint8_t* end,
                      void (*visit)(void* context, uint8_t opcode, const InstructionOperands& ops), void* context)
{
    while (pc < end) {
        uint8_t opcode = *pc;
        if (!isInstruction(opcode))
            return;
        InstructionOperands ops;
        if (!decodeOperands(pc, end, ops))
            return;
        if (opcode == OP_lookupswitch) {
            if (uint64_t(ops.operand2) + 1 > uint64_t(end - pc) / 3)
                return;
            pc += 3 * (size_t(ops.operand2) + 1);
        }
        visit(context, opcode, ops);
    }
}

void Debugger::processPool(PoolObject* pool, int32_t blockLength)
{
    // Once per pool.
    if (tvxFileOf(pool))
        return;
    // Every method with a body.
    TvxFile* file = TvxFile::create(m_core, blockLength);
    for (uint32_t id = 0, n = pool->methodCount(); id < n; ++id) {
        MethodInfo* method = pool->getMethodInfo(id);
        SourceScan scan {file, pool, method};
        walkMethodInstructions(pool, method, scan);
    }
    // The file is listed under its pool.
    addTvxFile(pool, file);
}

} // namespace qorex
