/*
 * Walks a program's tokens once and ORs each register access into per-register component masks,
 * one bit per component. Reads and writes go through separate helpers that share a bounds-checked
 * row marker, while block depth decides which varying mask a write lands in. Once the loop has
 * seen all tokens, the conditional varyings are merged, indirect addressing widens the constant
 * masks, and only then are constant runs and varyings counted. Those last steps read the finished
 * masks, so their order matters.
 */
#include "render/3d/tshl/TshlProgramInfo.h"

#include "render/3d/tshl/TshlOpcodeTable.h"

#include <cstring>

namespace render {

namespace {

namespace F = TshlOpcodeFlags;
namespace O = TshlOpcodes;
namespace T = TshlRegisterTypes;

template <size_t N>
void orRows(uint8_t (&masks)[N], uint32_t first, uint32_t rows, uint8_t mask)
{
    for (uint32_t row = 0; row < rows; ++row)
        if (first + row < N)
            masks[first + row] |= mask;
}

// Temporaries share one mask between reads and writes, so a set bit there means touched, not
// written. Only varyings depend on depth: a write inside an open block may not run, so it is kept
// apart until build() merges it.
void markWrite(TshlDestination destination, uint32_t depth, TshlProgramInfo& info)
{
    const uint32_t number = destination.number();
    const uint8_t mask = destination.mask() & 0x0F;
    switch (destination.type()) {
    case T::kTemporary:
        orRows(info.temporaryMasks, number, 1, mask);
        break;
    case T::kOutput:
        orRows(info.outputMasks, number, 1, mask);
        break;
    case T::kDepthOutput:
        info.depthMask |= mask;
        break;
    case T::kInternalTemporary:
        orRows(info.internalTemporaryMasks, number, 1, mask);
        break;
    case T::kAddress:
        info.addressMask |= mask;
        break;
    case T::kVarying:
        orRows(depth ? info.conditionalVaryingMasks : info.varyingMasks, number, 1, mask);
        break;
    default:
        break;
    }
}

// A matrix opcode names only the first row of its matrix, and the rest follow in consecutive
// registers. With M44 and c4 as source 2, c4 to c7 are all marked.
uint32_t source2Rows(uint32_t opcode)
{
    if (opcode == O::kM44)
        return 4;
    return opcode == O::kM33 || opcode == O::kM43 ? 3 : 1;
}

void addConstantRuns(TshlProgramInfo& info)
{
    const uint32_t registers = info.shaderType == uint8_t(TshlShaderType::Fragment) ? 200 : 250;
    uint32_t start = 0;
    bool inRun = false;
    // Runs one step past the last register, where used is forced to false, so that a run reaching
    // the end still gets closed. Masks set at 3, 4 and 5 open a run at 3 and close it at 6 as {3,
    // 3}.
    for (uint32_t r = 0; r <= registers; ++r) {
        const bool used = r < registers && info.constantMasks[r] != 0;
        if (used && !inRun) {
            start = r;
            inRun = true;
        } else if (!used && inRun) {
            TshlProgramInfo::addConstantRange(info, uint16_t(start), uint16_t(r - start));
            inRun = false;
        }
    }
}

} // namespace

void TshlProgramInfo::markRead(TshlSource source, TshlProgramInfo& info, uint32_t registers)
{
    uint8_t type = source.type();
    uint8_t mask = source.swizzleMask();
    // An indirect operand reads one component of its index register, so that is what gets marked:
    // index select 2 gives mask 0x4 on one row. The registers it may reach are unknown here, which
    // is why build() later marks all constants.
    if (source.indirect() && type != T::kSampler) {
        info.indirectUsed = 1;
        type = source.indexType();
        registers = 1;
        mask = uint8_t(1u << (source.indexSelect() & 3));
    }
    const uint32_t number = source.number();
    switch (type) {
    case T::kAttribute:
        orRows(info.attributeMasks, number, registers, mask);
        break;
    case T::kConstant:
        orRows(info.constantMasks, number, registers, mask);
        break;
    case T::kTemporary:
        orRows(info.temporaryMasks, number, registers, mask);
        break;
    case T::kVarying:
        orRows(info.varyingMasks, number, registers, mask);
        break;
    case T::kLiteral:
        orRows(info.literalMasks, number, registers, mask);
        break;
    case T::kInternalTemporary:
        orRows(info.internalTemporaryMasks, number, registers, mask);
        break;
    case T::kAddress:
        info.addressMask |= mask;
        break;
    default:
        break;
    }
}

void TshlProgramInfo::addConstantRange(TshlProgramInfo& info, uint16_t first, uint16_t count)
{
    if (info.constantRangeCount < kMaxConstantRanges) {
        info.constantRanges[info.constantRangeCount++] = {first, count};
        return;
    }
    // Runs must arrive in ascending order. An eighth run starting at 40, followed by a run {60,
    // 2}, becomes {40, 22} and so also covers the unused constants between them.
    TshlConstantRange& last = info.constantRanges[kMaxConstantRanges - 1];
    last.count = uint16_t(first + count - last.first);
}

void TshlProgramInfo::build(std::span<const uint8_t> program, TshlProgramInfo& info)
{
    std::memset(&info, 0, sizeof info);
    if (program.size() < TshlLayout::kHeaderBytes)
        return;
    const TshlHeader header {program.data()};
    info.shaderType = header.shaderType();
    info.version = header.version();
    uint32_t depth = 0;
    const size_t count = tshlTokenCount(program);
    for (size_t i = 0; i < count; ++i) {
        const TshlToken token = tshlToken(program, i);
        const uint32_t opcode = token.opcode();
        const TshlOpcode* op = findTshlOpcode(opcode);
        // Counted before the opcode lookup, so unknown and unimplemented tokens are included in
        // the total.
        ++info.tokenCount;
        if (!op || !op->implemented())
            continue;
        if (!tshlOpcodeReadsNoSource(opcode))
            markRead(token.source1(), info, 1);
        if (op->source2 != TshlOperandKinds::kUnused)
            markRead(token.source2(), info, source2Rows(opcode));
        if (op->has(F::kOpensBlock))
            ++depth;
        if (op->has(F::kClosesBlock) && depth > 0)
            --depth;
        if (!op->has(F::kNoDestination))
            markWrite(token.destination(), depth, info);
        switch (opcode) {
        case O::kSin:
        case O::kCos:
            info.trigonometryUsed = 1;
            break;
        case O::kDdx:
        case O::kDdy:
            info.derivativesUsed = 1;
            break;
        case O::kTex:
        case O::kTed: {
            ++info.textureCount;
            // Keeps the raw operand so its type and dimension can be read later. If several tokens
            // use one sampler, the last one wins.
            const TshlSource sampler = token.source2();
            if (sampler.number() < TshlRegisterBounds::kSamplers)
                std::memcpy(info.samplerOperands[sampler.number()], sampler.bytes, 8);
            break;
        }
        case O::kKil:
            ++info.killCount;
            info.discardOrComparisonUsed = 1;
            break;
        case O::kSge:
        case O::kSlt:
        case O::kSgn:
        case O::kSeq:
        case O::kSne:
            info.discardOrComparisonUsed = 1;
            break;
        default:
            break;
        }
    }
    for (int v = 0; v < TshlRegisterBounds::kVaryings; ++v) {
        uint8_t& conditional = info.conditionalVaryingMasks[v];
        if (!conditional)
            continue;
        // Drops the conditional mask when unconditional writes cover all of it. With varying mask
        // 0x3, a conditional 0x1 is cleared, but a conditional 0x4 stays and the varying mask
        // becomes 0x7.
        if ((info.varyingMasks[v] & conditional) == conditional)
            conditional = 0;
        else
            info.varyingMasks[v] |= conditional;
    }
    // Must come before addConstantRuns, which then reports the whole constant file as a single
    // run.
    if (info.indirectUsed)
        std::memset(info.constantMasks, 15, sizeof info.constantMasks);
    addConstantRuns(info);
    for (uint8_t mask : info.varyingMasks)
        info.varyingCount += mask != 0;
}

} // namespace render
