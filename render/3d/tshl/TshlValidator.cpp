// The whole-program check: the header, then each complete token's opcode,
// sources, constant rules, conditional blocks, destination and samplers.

#include "render/3d/tshl/TshlValidator.h"

#include "render/3d/tshl/TshlErrorIds.h"
#include "render/3d/tshl/TshlOpcodeTable.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

namespace E = TshlErrors;
namespace F = TshlOpcodeFlags;
namespace T = TshlRegisterTypes;

// One open conditional block: the map of the branch that was current at
// its "if" (which neither branch changes), and the maps of both branches.
struct BlockLevel {
    // Points into the ProgramCheck itself, at its top map or at a branch map of the level outside,
    // so the checker must not be copied or moved while blocks are open.
    TshlWrittenMap* enclosing = nullptr;
    TshlWrittenMap thenMap;
    TshlWrittenMap elseMap;
    bool elseSeen = false;
};

// Checks one program, token by token, and stops at the first failure. The written maps, block
// levels, output masks and sampler bindings build up from token to token, so one object serves a
// single run.
class ProgramCheck {
public:
    ProgramCheck(std::span<const uint8_t> program, TshlForm form, TshlErrorRecord& record)
        : m_program(program), m_form(form), m_record(record)
    {
    }

    int run(int32_t contextRecord);

private:
    int checkHeader(int32_t contextRecord);
    int checkToken(TshlToken token, uint32_t number, uint16_t previousFlags);
    int checkConstantRules(const TshlOpcode& op, TshlSource source1, TshlSource source2, uint32_t number);
    int checkBlock(const TshlOpcode& op, uint16_t previousFlags, uint32_t number);
    int checkDestination(const TshlOpcode& op, TshlDestination destination, uint32_t number);
    int checkTexture(TshlSource source1, TshlSource source2, uint32_t number);

    // The three helpers differ in what the error carries: kind 2 a number, kind 3 the opcode's
    // name, and kind 6 neither, so the operand text must have been set on the record before fail6
    // is called.
    int fail2(int32_t id, int64_t argument) { return m_record.fail(2, id, argument); }
    int fail3(int32_t id, const TshlOpcode& op) { return m_record.fail(3, id, 0, op.name); }
    int fail6(int32_t id) { return m_record.fail(6, id); }

    std::span<const uint8_t> m_program;
    TshlForm m_form;
    TshlErrorRecord& m_record;
    const TshlLimits* m_limits = nullptr;
    uint32_t m_version = 0;
    TshlShaderType m_shader = TshlShaderType::Vertex;
    // The limits record in force, derived by checkHeader from the program's version and the
    // context's record.
    int32_t m_effectiveRecord = 0;

    TshlWrittenMap m_topMap;
    // The map that reads are checked against and temporary writes go to: the top map outside
    // blocks, otherwise the map of the innermost open branch.
    TshlWrittenMap* m_current = &m_topMap;
    BlockLevel m_levels[TshlRegisterBounds::kNesting];
    uint32_t m_depth = 0;
    uint8_t m_outputMasks[TshlRegisterBounds::kColourOutputs] {};
    // The eight operand bytes of each sampler's first use, valid once m_samplerKept is set for it.
    uint8_t m_samplers[TshlRegisterBounds::kSamplers][8] {};
    bool m_samplerKept[TshlRegisterBounds::kSamplers] {};
};

int ProgramCheck::checkHeader(int32_t contextRecord)
{
    // Must come first, since the header fields below are read straight from the program's bytes.
    if (m_program.size() < TshlLayout::kMinimumProgramBytes)
        return m_record.fail(1, E::kTooShort);
    const TshlHeader header {m_program.data()};
    if (header.magic() != TshlLayout::kMagic)
        return m_record.fail(1, E::kBadMagic);
    if (header.version() >= 4)
        return fail2(E::kBadVersion, 3);
    if (header.typeTag() != TshlLayout::kShaderTypeTag)
        return m_record.fail(1, E::kBadTypeTag);
    if (header.shaderType() >= 2)
        return m_record.fail(1, E::kBadShaderType);
    m_version = header.version();
    // Version 2 needs a context record of at least 2, and version 3 needs record 4.
    if (m_version == 2 && contextRecord <= 1)
        return fail2(E::kVersionForProfile, 2);
    if (m_version == 3 && contextRecord <= 3)
        return fail2(E::kVersionForProfile, 3);
    m_shader = TshlShaderType(header.shaderType());
    // An older version is held to lower limits even in a stronger context: under context record 4,
    // version 1 gets record 1 and version 2 gets record 3. Versions 0 and 3 use the context's
    // record unchanged.
    if (m_version == 1)
        m_effectiveRecord = contextRecord == 0 ? 0 : 1;
    else if (m_version == 2)
        m_effectiveRecord = std::min(contextRecord, 3);
    else
        m_effectiveRecord = contextRecord;
    // The token checks dereference this pointer, so they may run only after the header has passed.
    m_limits = &tshlLimits(m_effectiveRecord);
    return 1;
}

int ProgramCheck::checkConstantRules(const TshlOpcode& op, TshlSource source1, TshlSource source2, uint32_t number)
{
    const bool constant1 = source1.type() == T::kConstant;
    const bool constant2 = source2.type() == T::kConstant;
    // Only some forms refuse a constant as the sole source, and mov is exempt in all of them.
    if (op.source2 == TshlOperandKinds::kUnused && op.opcode != TshlOpcodes::kMov && constant1
        && m_form.refusesSingleConstantSource())
        return fail2(E::kConstantSources, number);
    if (op.hasTwoSources() && constant1 && constant2 && !op.has(F::kBothConstantsAllowed))
        return fail2(E::kConstantSources, number);
    if (op.has(F::kSource2Identity) && source2.swizzle() != TshlLayout::kIdentitySwizzle)
        return fail3(E::kSwizzledSource2, op);
    // Tex is left out of this rule; for other two-source opcodes at most one operand may be
    // indirect.
    if (op.hasTwoSources() && op.opcode != TshlOpcodes::kTex && source1.indirect() && source2.indirect())
        return fail3(E::kBothIndirect, op);
    return 1;
}

int ProgramCheck::checkBlock(const TshlOpcode& op, uint16_t previousFlags, uint32_t number)
{
    if (op.has(F::kOpensBlock)) {
        // This test is the only guard on the index into m_levels, so a record's maxNesting must
        // not exceed kNesting.
        if (m_depth >= m_limits->maxNesting)
            return fail2(E::kNestingOverflow, number);
        BlockLevel& level = m_levels[m_depth++];
        level.enclosing = m_current;
        // The branch starts from a copy, so it can read what was written before the block while
        // its own writes stay out of the enclosing map.
        level.thenMap = *m_current;
        level.elseSeen = false;
        m_current = &level.thenMap;
    }
    if (op.has(F::kElseBranch)) {
        // Refuses an else outside any block and a second else in the same block.
        if (m_depth == 0 || m_levels[m_depth - 1].elseSeen)
            return fail2(E::kBrokenElse, number);
        BlockLevel& level = m_levels[m_depth - 1];
        level.elseSeen = true;
        // Copied from the enclosing map and not from thenMap, so a temporary written only in the
        // first branch still counts as unwritten here.
        level.elseMap = *level.enclosing;
        m_current = &level.elseMap;
    }
    if (op.has(F::kClosesBlock)) {
        if (m_depth == 0)
            return fail2(E::kNestingUnderflow, number);
        // If the first branch adds mask 3 and the second mask 6, the enclosing map gains 2, the y
        // component alone. Without an else it gains nothing, because the block may have been
        // skipped at run time.
        BlockLevel& level = m_levels[m_depth - 1];
        // Only components written on both branches count as written after.
        if (level.elseSeen)
            for (int t = 0; t < TshlRegisterBounds::kTemporaries; ++t)
                level.enclosing->masks[t] |= level.thenMap.masks[t] & level.elseMap.masks[t];
        // Looks only at the token just before the close, so an if or an else that is closed at
        // once is refused.
        if (previousFlags != F::kNotImplemented && (previousFlags & (F::kOpensBlock | F::kElseBranch)))
            return fail2(E::kEmptyBranch, number);
        m_current = level.enclosing;
        --m_depth;
    }
    return 1;
}

int ProgramCheck::checkDestination(const TshlOpcode& op, TshlDestination destination, uint32_t number)
{
    // An opcode without a destination must leave the whole field zero.
    if (op.has(F::kNoDestination))
        return destination.allZero() ? 1 : fail3(E::kDestinationNotZero, op);
    m_record.setOperand(kTshlDestinationText);
    const uint8_t type = destination.type();
    const uint8_t mask = destination.mask();
    const bool fragment = m_shader == TshlShaderType::Fragment;
    // Has to precede the writes at the end of this method, which index the output masks and the
    // written map by this number with no test of their own.
    if (!TshlValidator::checkRegisterIndex(type, destination.number(), m_shader, *m_limits, m_record))
        return 0;
    if (mask > 15 || (type & m_form.reservedTypeBits()))
        return fail6(E::kReservedBits);
    switch (type) {
    case T::kAttribute:
        return fail6(E::kAttributeWritten);
    case T::kConstant:
        return fail6(E::kConstantWritten);
    case T::kSampler:
        return fail6(E::kSamplerWritten);
    case T::kInstanceId:
        return fail6(E::kInstanceIdWritten);
    case T::kVarying:
        // Varyings can be written by the vertex stage only.
        if (fragment)
            return fail6(E::kVaryingWrittenInFragment);
        break;
    case T::kOutput:
        // A fragment program must write a colour whole, with mask 15, and below it depth with mask
        // 1, x alone.
        if (fragment && mask != 15)
            return fail6(E::kColourMask);
        break;
    case T::kDepthOutput:
        if (fragment && mask != 1)
            return fail6(E::kDepthMask);
        break;
    case T::kTemporary:
        break;
    case T::kInternalTemporary:
    case T::kInlineTemporary:
    case T::kAddress:
        // Forms that do not accept internal registers fall through and report these types as
        // unknown.
        if (m_form.acceptsInternalRegisters())
            break;
        [[fallthrough]];
    default:
        return fail6(E::kUnknownRegisterType);
    }
    if (mask == 0)
        return fail6(E::kZeroMask);
    if (op.has(F::kMaskXyz) && mask != 7)
        return fail3(E::kMaskMustBeXyz, op);
    // m_depth already reflects this token, as checkBlock has run. Varyings and temporaries may
    // still be written inside a block.
    if ((type == T::kOutput || type == T::kDepthOutput) && m_depth > 0)
        return fail2(E::kOutputInBlock, number);
    if (type == T::kOutput) {
        // checkRegisterIndex kept the number below the colour outputs.
        uint8_t& written = m_outputMasks[destination.number()];
        // A vertex program may write an output in pieces or again, such as mask 7 and then 8; in a
        // fragment program any overlap fails, and since each colour write has mask 15, a second
        // one always overlaps.
        if (fragment && (written & mask))
            return fail2(E::kColourWrittenTwice, number);
        written |= mask;
    } else if (type == T::kTemporary) {
        // Recorded in the current branch only; checkBlock decides at the close what the enclosing
        // map takes over.
        m_current->masks[destination.number()] |= mask;
    }
    return 1;
}

int ProgramCheck::checkTexture(TshlSource source1, TshlSource source2, uint32_t number)
{
    // Inside a block the coordinates must come from a varying, not from a computed register.
    if (m_depth > 0 && source1.type() != T::kVarying)
        return fail2(E::kComputedCoordinates, number);
    // checkSource kept the sampler number below the record's samplers.
    const uint16_t sampler = source2.number();
    uint8_t* kept = m_samplers[sampler];
    if (!m_samplerKept[sampler]) {
        std::memcpy(kept, source2.bytes, 8);
        m_samplerKept[sampler] = true;
        return 1;
    }
    for (int i = 0; i < 8; ++i) {
        // Uses of one sampler must agree in every bit except the low four of byte 6. With 0x21
        // kept, 0x25 passes and the kept byte becomes 0x25, while 0x31 is refused.
        const uint8_t compared = i == 6 ? 0xF0 : 0xFF;
        if ((kept[i] & compared) != (source2.bytes[i] & compared))
            return fail2(E::kSamplerMismatch, number);
    }
    kept[6] |= source2.bytes[6] & 0x0F;
    return 1;
}

// The order matters. Sources are checked before checkBlock switches maps, so an if reads its
// operands against the map outside its block, and before checkDestination records the write, so a
// token cannot count its own result as already written.
int ProgramCheck::checkToken(TshlToken token, uint32_t number, uint16_t previousFlags)
{
    const TshlOpcode* op = findTshlOpcode(token.opcode());
    if (!op)
        return fail2(E::kOpcodeOutOfRange, token.opcode());
    if (!op->implemented())
        return fail3(E::kNotImplemented, *op);
    if (op->has(F::kFragmentOnly) && m_shader == TshlShaderType::Vertex)
        return fail3(E::kFragmentOnlyOpcode, *op);
    // Tests the effective record, not the version itself: version 1 can never pass, while version
    // 0 passes in a context of record 2 or higher.
    if (op->has(F::kNeedsVersion2) && m_effectiveRecord <= 1)
        return fail3(E::kOpcodeNeedsVersion2, *op);
    const TshlSource source1 = token.source1();
    const TshlSource source2 = token.source2();
    m_record.setOperand(kTshlSource1Text);
    if (!TshlValidator::checkSource(source1, op->source1, m_shader, m_form, *m_current,
                                    *m_limits, m_record, m_version))
        return 0;
    m_record.setOperand(kTshlSource2Text);
    if (!TshlValidator::checkSource(source2, op->source2, m_shader, m_form, *m_current,
                                    *m_limits, m_record, m_version))
        return 0;
    if (!tshlOpcodeReadsNoSource(op->opcode) && !checkConstantRules(*op, source1, source2, number))
        return 0;
    // Two operands with identical bytes would make the comparison's outcome fixed; this is refused
    // from record 2 on.
    if (op->has(F::kDistinctComparison) && m_effectiveRecord >= 2 && std::memcmp(source1.bytes, source2.bytes, 8) == 0)
        return fail2(E::kConstantCondition, number);
    if (!checkBlock(*op, previousFlags, number))
        return 0;
    if (!checkDestination(*op, token.destination(), number))
        return 0;
    if ((op->opcode == TshlOpcodes::kDdx || op->opcode == TshlOpcodes::kDdy) && m_depth > 0)
        return fail2(E::kDerivativeInBlock, number);
    if (op->opcode == TshlOpcodes::kTex && !checkTexture(source1, source2, number))
        return 0;
    // Numbers start at 1, so exactly maxTokens tokens pass and the next one fails. Being the last
    // check, it lets an earlier fault in the same token be reported first.
    if (m_form.limitsTokens() && number > m_limits->maxTokens)
        return fail2(E::kTooManyTokens, number);
    return 1;
}

int ProgramCheck::run(int32_t contextRecord)
{
    if (!checkHeader(contextRecord))
        return 0;
    const size_t count = tshlTokenCount(m_program);
    uint16_t previousFlags = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t number = uint32_t(i + 1);
        m_record.setToken(number);
        const TshlToken token = tshlToken(m_program, i);
        if (!checkToken(token, number, previousFlags))
            return 0;
        // The lookup cannot give null here, because checkToken has already refused unknown
        // opcodes.
        previousFlags = findTshlOpcode(token.opcode())->flags;
    }
    // Each close lowers the depth, so a remainder means some block was left open at the program's
    // end.
    if (m_depth != 0)
        return m_record.fail(1, E::kOpenBlock);
    return 1;
}

} // namespace

int TshlValidator::validate(std::span<const uint8_t> program, bool internal, int32_t contextRecord,
                            TshlErrorRecord& record, std::string_view programKind)
{
    record.programKind = programKind;
    if (contextRecord < 0 || contextRecord > 4)
        contextRecord = 1;
    ProgramCheck check(program, TshlForm {internal}, record);
    return check.run(contextRecord);
}

} // namespace render
