/*
 * Turns a TSHL program into Direct3D 9 shader tokens and gathers the statistics that the native
 * limits are checked against. Translation optimises the program first, which refreshes the
 * summary, then fixes the register bases, writes declarations and literal definitions from that
 * summary, and finally emits the code token by token. Operands pass through one register mapping
 * that depends on the stage, the shader model and those bases, so the member state has to be set
 * before anything is emitted. Opcodes with a direct native counterpart come from a table, and the
 * others are expanded into short sequences using scratch temporaries above the program's own. A
 * token that cannot be expressed makes the whole translation fail.
 */
#include "render/3d/tshl/TshlProgramRewriter.h"

#include "render/3d/tshl/TshlOpcodeTable.h"
#include "render/3d/tshl/TshlOptimizer.h"
#include "render/3d/tshl/TshlProfileLimits.h"
#include "render/3d/tshl/TshlProgramInfo.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace render {

namespace {

namespace N = NativeTokens;
namespace O = TshlOpcodes;
namespace T = TshlRegisterTypes;

// Relaxed ordering is enough because the counter only tallies constructions and no other data is
// published through it.
std::atomic<uint64_t> g_constructed {0};

constexpr uint16_t kVertexOnly = 0x100;

// Native opcodes the special forms and declarations write.
namespace Op {
constexpr uint32_t kMov = 1;
constexpr uint32_t kAdd = 2;
constexpr uint32_t kMad = 4;
constexpr uint32_t kMul = 5;
constexpr uint32_t kFrc = 19;
constexpr uint32_t kDcl = 31;
constexpr uint32_t kSincos = 37;
constexpr uint32_t kIfc = 41;
constexpr uint32_t kMova = 46;
constexpr uint32_t kTexkill = 65;
constexpr uint32_t kDef = 81;
constexpr uint32_t kCmp = 88;
constexpr uint32_t kSetp = 94;
} // namespace Op

// Native register types.
namespace R {
constexpr uint32_t kTemporary = 0;
constexpr uint32_t kInput = 1;
constexpr uint32_t kConstant = 2;
// One native number serves two register files: the address register in vertex shaders and the
// texture coordinates in fragment shaders.
constexpr uint32_t kTextureOrAddress = 3;
constexpr uint32_t kPosition = 4;
constexpr uint32_t kOutput = 6;
constexpr uint32_t kColour = 8;
constexpr uint32_t kDepth = 9;
constexpr uint32_t kSampler = 10;
constexpr uint32_t kMiscellaneous = 17;
constexpr uint32_t kInstance = 20;
constexpr uint32_t kPredicate = 19;
} // namespace R

// The direct mapping of one TSHL opcode. The parameter count includes the destination: 0 emits a
// bare opcode, 2 a destination and one source, 3 a destination and two sources. An opcode of 0
// makes emitToken fail unless its switch has already handled the token.
struct NativeOpcode {
    uint16_t opcode;  // 0: no direct form
    uint8_t parameters;
    uint16_t flags;
};

// Indexed by TSHL opcode.
constexpr NativeOpcode kNative[O::kCount] = {
    {1, 2, 0},   {2, 3, 0},  {0, 0, 0},  {5, 3, 0},   {0, 0, 0},  {6, 2, 0},  {10, 3, 0}, {11, 3, 0},
    {19, 2, 0},  {0, 0, 0},  {7, 2, 0},  {32, 3, 0},  {15, 2, 0}, {14, 2, 0}, {36, 2, 0}, {0, 0, 0},
    {0, 0, 0},   {33, 3, 0}, {8, 3, 0},  {9, 3, 0},   {35, 2, 0}, {0, 0, 0},  {0, 0, 0},  {23, 3, 0},
    {20, 3, 0},  {21, 3, 0}, {91, 2, 0}, {92, 2, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
    {42, 0, 0},  {43, 0, 0}, {0, 0, 0},  {0, 0, 0},   {0, 0, 0},  {0, 0, 0},  {95, 3, 0}, {0, 0, 0},
    {66, 3, 0},  {13, 3, kVertexOnly}, {12, 3, kVertexOnly}, {34, 2, kVertexOnly}, {0, 0, 0}, {0, 0, 0},
};

// The identity swizzle, two bits per component starting with x: 0xE4 is 3, 2, 1, 0 read from the
// top. By the same coding 0x00 repeats x, 0x55 repeats y and 0xFF repeats w.
constexpr uint8_t kXyzw = 0xE4;

// The top byte carries the operand word count, which the walk in translate() uses to step from one
// instruction to the next.
uint32_t instruction(uint32_t opcode, uint32_t parameters) { return opcode | (parameters << 24); }
uint32_t destination(uint32_t type, uint32_t number, uint8_t mask)
{
    return N::registerToken(type, number) | (uint32_t(mask & 0xF) << 16);
}
uint32_t source(uint32_t type, uint32_t number, uint8_t swizzle, uint32_t modifier = 0)
{
    return N::registerToken(type, number) | (uint32_t(swizzle) << 16) | (modifier << 24);
}
// Replaces the source modifier instead of combining with it. That works for operands from
// sourceToken, which leave the modifier at zero; an operand that already had one would lose it.
uint32_t negated(uint32_t sourceToken) { return (sourceToken & ~0x0F000000u) | (1u << 24); }
uint32_t withMask(uint32_t destinationToken, uint8_t mask)
{
    return (destinationToken & ~0x000F0000u) | (uint32_t(mask & 0xF) << 16);
}
// Copies the bit pattern with memcpy, since reading a float through an integer pointer would break
// the aliasing rules.
uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Sampler operands are left out, matching markRead, which does not treat them as indirect either.
bool hasIndirectSource(TshlToken token)
{
    const TshlOpcode* record = findTshlOpcode(token.opcode());
    return record && ((record->source1 != TshlOperandKinds::kUnused && token.source1().indirect())
                      || (record->source2 != TshlOperandKinds::kUnused && !(record->source2 & TshlOperandKinds::kSampler)
                          && token.source2().indirect()));
}

} // namespace

TshlProgramRewriter::TshlProgramRewriter(bool constrained)
    : m_constrained(constrained)
{
    // Starts with the identity mapping, so attribute i reads input register i.
    for (size_t i = 0; i < m_attributes.size(); ++i)
        m_attributes[i] = uint16_t(i);
    g_constructed.fetch_add(1, std::memory_order_relaxed);
}

uint64_t TshlProgramRewriter::constructed() { return g_constructed.load(std::memory_order_relaxed); }

int TshlProgramRewriter::rewrite(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary)
{
    NativeTokenList tokens;
    return translate(stage, program, summary, tokens);
}

// Returns 0 only when a translated program fails its native limits. A stage that cannot be
// translated ends the check with 1, because there are no statistics to judge. The vertex stage
// goes first, and its failure returns before the fragment program is rewritten. One rewriter
// serves both stages, so each check must run before the next rewrite replaces the statistics.
int TshlProgramRewriter::checkPair(bool constrained, std::span<const uint8_t> vertex,
                                   const TshlProgramInfo& vertexSummary, std::span<const uint8_t> fragment,
                                   const TshlProgramInfo& fragmentSummary, TshlErrorRecord& errors)
{
    TshlProgramRewriter rewriter(constrained);
    // Copies: the rewrite replaces a summary with its optimised program's,
    // and the GLSL translation still needs the originals.
    TshlProgramInfo summary = vertexSummary;
    if (!rewriter.rewrite(0, vertex, summary))
        return 1;
    if (!NativeShaderStats::check(rewriter.stats(), errors, true))
        return 0;
    summary = fragmentSummary;
    if (!rewriter.rewrite(1, fragment, summary))
        return 1;
    return NativeShaderStats::check(rewriter.stats(), errors, false);
}

// Maps a TSHL register to its native file and number, or returns false if the current stage has no
// such register. Literals are placed after the program's constants and internal temporaries after
// its own temporaries, so neither can collide with registers the program names.
bool TshlProgramRewriter::registerFile(uint8_t type, uint16_t number, Register& out) const
{
    switch (type) {
    case T::kAttribute:
        if (!m_vertex || number >= m_attributes.size())
            return false;
        out = {R::kInput, m_attributes[number]};
        return true;
    case T::kConstant: out = {R::kConstant, number}; return true;
    case T::kLiteral: out = {R::kConstant, m_literalBase + number}; return true;
    case T::kTemporary: out = {R::kTemporary, number}; return true;
    case T::kInternalTemporary:
    case T::kInlineTemporary: out = {R::kTemporary, m_internalBase + number}; return true;
    case T::kOutput:
        // A vertex output goes to a temporary instead of the native position register, because
        // translate() still has to read it back for the final position adjustment.
        out = m_vertex ? Register {R::kTemporary, m_positionRegister} : Register {R::kColour, number};
        return true;
    case T::kVarying:
        out = m_vertex ? Register {R::kOutput, number}
                       : Register {m_model3 ? R::kInput : R::kTextureOrAddress, number};
        return true;
    case T::kDepthOutput:
        if (m_vertex)
            return false;
        out = {m_model3 ? R::kDepth : R::kMiscellaneous, number};
        return true;
    case T::kInstanceId: out = {m_vertex ? R::kInstance : R::kMiscellaneous, number}; return true;
    case T::kAddress:
        if (!m_vertex)
            return false;
        out = {R::kTextureOrAddress, 0};
        return true;
    case T::kSampler: out = {R::kSampler, number}; return true;
    default: return false;
    }
}

bool TshlProgramRewriter::destinationToken(TshlDestination d, uint32_t& out) const
{
    // Fragment depth has one fixed token, so the register number and write mask of the TSHL
    // operand play no part.
    if (!m_vertex && d.type() == T::kDepthOutput) {
        out = N::kFragmentDepth;
        return true;
    }
    Register reg;
    if (!registerFile(d.type(), d.number(), reg))
        return false;
    out = destination(reg.type, reg.number, d.mask());
    return true;
}

bool TshlProgramRewriter::sourceToken(TshlSource s, uint32_t& out) const
{
    if (s.type() == T::kSampler) {
        out = source(R::kSampler, s.number(), kXyzw);
        return true;
    }
    Register reg;
    // Also needed for indirect operands: it supplies the register file and rejects types the stage
    // lacks, although the number it returns is then replaced by the offset.
    if (!registerFile(s.type(), s.number(), reg))
        return false;
    if (s.indirect()) {
        // The indirect offset is the register number; the address comes
        // from the relative-address token after the instruction.
        const uint32_t base = s.type() == T::kLiteral ? m_literalBase : 0;
        out = source(reg.type, base + s.indirectOffset(), s.swizzle()) | N::kRelativeAddress;
        return true;
    }
    out = source(reg.type, reg.number, s.swizzle());
    return true;
}

// Adds the address word to the instruction at that index and raises its operand count to match, so
// a two-operand mov becomes three. Without the new count, a walk would take the extra word for an
// opcode. The instruction must be the last one in the list, since the word goes at the end.
void TshlProgramRewriter::appendRelativeToken(NativeTokenList& out, size_t at)
{
    const uint32_t count = N::parameterCount(out[at]) + 1;
    out.at(at) = (out[at] & ~0x0F000000u) | ((count & 0xF) << 24);
    out.append(N::kRelativeToken);
}

// Folds the angle into one period with a mad, frc, mad sequence, then evaluates one component at a
// time, because sincos takes a single scalar. A mask of 0x5 gives two sincos and mov pairs, for x
// and z. The folded angle sits in the first internal temporary, so writing one result component
// cannot disturb the next even when source and destination are the same register.
bool TshlProgramRewriter::emitTrigonometry(TshlToken token, bool sine, NativeTokenList& out) const
{
    uint32_t dst = 0;
    uint32_t src = 0;
    if (!destinationToken(token.destination(), dst) || !sourceToken(token.source1(), src))
        return false;
    const uint8_t mask = token.destination().mask();
    const uint32_t t = m_internalBase;
    const uint32_t l = m_literalBase;
    const uint32_t rt = destination(R::kTemporary, t, mask);
    const uint32_t rtRead = source(R::kTemporary, t, kXyzw);
    auto literal = [&](uint32_t n, uint8_t component) {
        return source(R::kConstant, l + n, TshlOptimizer::replicateSelector(component));
    };
    for (uint32_t word : {instruction(Op::kMov, 2), rt, src,
                          instruction(Op::kMad, 4), rt, rtRead, literal(3, 0), literal(3, 1),
                          instruction(Op::kFrc, 2), rt, rtRead,
                          instruction(Op::kMad, 4), rt, rtRead, literal(3, 2), literal(3, 3)})
        out.append(word);
    for (uint8_t k = 0; k < 4; ++k) {
        if (!(mask & (1u << k)))
            continue;
        out.append(instruction(Op::kSincos, m_model3 ? 2 : 4));
        // The native sincos puts cosine in x and sine in y, so the mask asks only for the wanted
        // one and the mov below reads it from the same component.
        out.append(destination(R::kTemporary, t + 1, sine ? 0x2 : 0x1));
        out.append(source(R::kTemporary, t, TshlOptimizer::replicateSelector(k)));
        // Before shader model 3, sincos needs two extra constant operands, which come from
        // literals 1 and 2. Model 3 takes only the destination and the angle.
        if (!m_model3) {
            out.append(source(R::kConstant, l + 1, kXyzw));
            out.append(source(R::kConstant, l + 2, kXyzw));
        }
        out.append(instruction(Op::kMov, 2));
        out.append(withMask(dst, uint8_t(1u << k)));
        out.append(source(R::kTemporary, t + 1, TshlOptimizer::replicateSelector(sine ? 1 : 0)));
    }
    return true;
}

// Writes one or zero per component, both taken from the first literal register, which
// emitDefinitions provides whenever the summary reports a comparison. Constrained fragment
// programs get arithmetic with cmp, and the rest use the predicate register.
bool TshlProgramRewriter::emitComparison(TshlToken token, NativeTokenList& out) const
{
    uint32_t dst = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    if (!destinationToken(token.destination(), dst) || !sourceToken(token.source1(), a)
        || !sourceToken(token.source2(), b))
        return false;
    const uint32_t op = token.opcode();
    const uint8_t mask = token.destination().mask();
    const uint32_t l = m_literalBase;
    const uint32_t zero = source(R::kConstant, l, 0x00);
    const uint32_t one = source(R::kConstant, l, 0x55);
    if (m_constrained && !m_vertex) {
        const uint32_t t = m_internalBase;
        const uint32_t rt = destination(R::kTemporary, t, mask);
        const uint32_t rtRead = source(R::kTemporary, t, kXyzw);
        // cmp picks its second operand where the first is at least zero. For a = 2 and b = 5 the
        // difference is -3, so SGE yields zero and SLT yields one.
        if (op == O::kSge || op == O::kSlt) {
            const bool sge = op == O::kSge;
            for (uint32_t word : {instruction(Op::kAdd, 3), rt, a, negated(b),
                                  instruction(Op::kCmp, 4), dst, rtRead, sge ? one : zero, sge ? zero : one})
                out.append(word);
            return true;
        }
        // Equality needs both a - b and b - a to be at least zero. SEQ turns each test into one or
        // zero and multiplies them. SNE swaps the two values and adds: for 2 and 5 the tests give
        // 1 and 0, so the sum is 1, and for equal inputs it is 0.
        const bool seq = op == O::kSeq;
        const uint32_t rt1 = destination(R::kTemporary, t + 1, mask);
        const uint32_t rt1Read = source(R::kTemporary, t + 1, kXyzw);
        const uint32_t first = seq ? one : zero;
        const uint32_t second = seq ? zero : one;
        for (uint32_t word : {instruction(Op::kAdd, 3), rt, a, negated(b),
                              instruction(Op::kCmp, 4), rt, rtRead, first, second,
                              instruction(Op::kAdd, 3), rt1, b, negated(a),
                              instruction(Op::kCmp, 4), rt1, rt1Read, first, second,
                              instruction(seq ? Op::kMul : Op::kAdd, 3), dst, rtRead, rt1Read})
            out.append(word);
        return true;
    }
    // Native comparison codes: 3 is greater or equal, 4 less, 2 equal and 5 not equal. They sit in
    // the opcode word from bit 16.
    const uint32_t comparison = op == O::kSge ? 3 : op == O::kSlt ? 4 : op == O::kSeq ? 2 : 5;
    const uint32_t p0 = destination(R::kPredicate, 0, 0xF);
    const uint32_t p0Read = source(R::kPredicate, 0, kXyzw);
    // The predicate is computed before the destination is touched, so the destination may also be
    // an input. The modifier 0xD inverts the predicate: the first mov writes zero where the
    // comparison failed, the second writes one where it held.
    for (uint32_t word : {instruction(Op::kSetp, 3) | (comparison << 16), p0, a, b,
                          instruction(Op::kMov, 3) | N::kPredicated, dst, p0Read | (0xDu << 24), zero,
                          instruction(Op::kMov, 3) | N::kPredicated, dst, p0Read, one})
        out.append(word);
    return true;
}

// Appends the native form of one token. Comparisons and special forms are handled first, and
// whatever remains goes through the table. False means the token has no form in this stage, and
// the caller then drops the whole list.
bool TshlProgramRewriter::emitToken(TshlToken token, NativeTokenList& out) const
{
    const uint32_t op = token.opcode();
    // Guards the table lookup further down, which is indexed by the opcode.
    if (op >= O::kCount)
        return false;
    // Vertex shaders have native sge and slt, so there those two go through the table. SEQ and SNE
    // have no native instruction in either stage.
    const bool setOnCompare = op == O::kSeq || op == O::kSne || (!m_vertex && (op == O::kSge || op == O::kSlt));
    if (setOnCompare)
        return emitComparison(token, out);
    uint32_t dst = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    switch (op) {
    case O::kSub:
        if (!destinationToken(token.destination(), dst) || !sourceToken(token.source1(), a)
            || !sourceToken(token.source2(), b))
            return false;
        for (uint32_t word : {instruction(Op::kAdd, 3), dst, a, negated(b)})
            out.append(word);
        return true;
    case O::kNeg:
    case O::kSat:
        if (!destinationToken(token.destination(), dst) || !sourceToken(token.source1(), a))
            return false;
        if (op == O::kNeg)
            a = negated(a);
        else
            dst |= 1u << 20;
        for (uint32_t word : {instruction(Op::kMov, 2), dst, a})
            out.append(word);
        return true;
    case 28: case 29: case 30: case 31: {
        // Uses the same comparison codes as emitComparison, so opcode 28 becomes an if on equal
        // and opcode 31 an if on less.
        static constexpr uint32_t kCodes[4] = {2, 5, 1, 4};
        if (!sourceToken(token.source1(), a) || !sourceToken(token.source2(), b))
            return false;
        for (uint32_t word : {instruction(Op::kIfc, 2) | (kCodes[op - 28] << 16), a, b})
            out.append(word);
        return true;
    }
    case O::kKil:
        out.append(instruction(Op::kTexkill, 1));
        // texkill encodes the register it tests as a destination token, with a full mask so that
        // all components are named.
        out.append(destination(R::kTemporary, m_internalBase + token.source1().number(), 0xF));
        return true;
    case O::kSin:
    case O::kCos:
        return emitTrigonometry(token, op == O::kSin, out);
    default:
        break;
    }
    const NativeOpcode& record = kNative[op];
    if (record.opcode == 0 || (!m_vertex && (record.flags & kVertexOnly)))
        return false;
    uint32_t opcode = record.opcode;
    if (record.parameters >= 1) {
        if (!destinationToken(token.destination(), dst))
            return false;
        // The native address register is written with mova, so a table opcode such as mov is
        // replaced when the destination is the address register.
        if (token.destination().type() == T::kAddress)
            opcode = Op::kMova;
    }
    if ((record.parameters >= 2 && !sourceToken(token.source1(), a))
        || (record.parameters >= 3 && !sourceToken(token.source2(), b)))
        return false;
    out.append(instruction(opcode, record.parameters));
    if (record.parameters >= 1)
        out.append(dst);
    if (record.parameters >= 2)
        out.append(a);
    if (record.parameters >= 3)
        out.append(b);
    return true;
}

// Declares the registers the optimised program uses. Varying i carries texture coordinate usage i
// on both sides, which is how a model 3 vertex output meets its fragment input. Model 2 vertex
// shaders have fixed output registers and declare only their inputs.
void TshlProgramRewriter::emitDeclarations(const TshlProgramInfo& summary, NativeTokenList& out) const
{
    auto declare = [&](uint32_t usage, uint32_t index, uint32_t textureType, uint32_t reg) {
        out.append(instruction(Op::kDcl, 2));
        out.append(N::kParameter | (usage & 0x1F) | ((index & 0xF) << 16) | ((textureType & 0xF) << 27));
        out.append(reg);
    };
    constexpr uint32_t kUsagePosition = 0;
    constexpr uint32_t kUsageTexcoord = 5;
    if (!m_vertex) {
        for (uint32_t i = 0; i < uint32_t(TshlRegisterBounds::kVaryings); ++i) {
            if (!summary.varyingMasks[i])
                continue;
            if (m_model3)
                declare(kUsageTexcoord, i, 0, destination(R::kInput, i, 0xF));
            else
                declare(0, 0, 0, destination(R::kTextureOrAddress, i, 0xF));
        }
        for (uint32_t j = 0; j < uint32_t(TshlRegisterBounds::kSamplers); ++j) {
            const TshlSource sampler {summary.samplerOperands[j]};
            // Only samplers named by a texture token have their operand recorded in the summary,
            // so the type tells used entries from untouched ones.
            if (sampler.type() != T::kSampler)
                continue;
            // Native texture type 3 is a cube map and 2 is a two-dimensional texture.
            declare(0, 0, sampler.dimension() == 1 ? 3 : 2, destination(R::kSampler, j, 0xF));
        }
        return;
    }
    for (uint32_t i = 0; i < uint32_t(TshlRegisterBounds::kAttributes); ++i)
        if (summary.attributeMasks[i])
            declare(kUsageTexcoord, i, 0, destination(R::kInput, m_attributes[i], 0xF));
    if (m_model3) {
        for (uint32_t i = 0; i < uint32_t(TshlRegisterBounds::kVaryings); ++i)
            if (summary.varyingMasks[i])
                declare(kUsageTexcoord, i, 0, destination(R::kOutput, i, 0xF));
        // Output 11 is reserved for the position here and is written by the last instruction in
        // translate().
        declare(kUsagePosition, 0, 0, destination(R::kOutput, 11, 0xF));
    }
}

// Defines just the literals that will be read. Trigonometry brings in all four, comparisons and
// kills need the first, and any the program names itself are added. Leaving one out would make the
// emitted code read a constant this shader never defines.
void TshlProgramRewriter::emitDefinitions(const TshlProgramInfo& summary, NativeTokenList& out) const
{
    for (uint32_t n = 0; n < uint32_t(TshlProgramInfo::kInternalRegisters); ++n) {
        const bool wanted = summary.trigonometryUsed || (n == 0 && summary.discardOrComparisonUsed)
            || summary.literalMasks[n];
        if (!wanted)
            continue;
        out.append(instruction(Op::kDef, 5));
        out.append(destination(R::kConstant, m_literalBase + n, 0xF));
        for (float value : kTshlLiterals[n])
            out.append(floatBits(value));
    }
}

// Returns 1 with the complete token list, or 0 with the list empty. The statistics are replaced
// only on success, so they are worth reading only after a return of 1.
int TshlProgramRewriter::translate(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary,
                                   NativeTokenList& out)
{
    out.clear();
    if ((stage != 0 && stage != 1) || program.size() < TshlLayout::kHeaderBytes)
        return 0;
    m_vertex = stage == 0;
    const uint32_t version = TshlHeader {program.data()}.version();
    // Version 2 and above selects shader model 3. Below that the token is 2.0 when constrained and
    // 2.1, the extended form of model 2, otherwise.
    m_model3 = version >= 2;
    const uint32_t versionToken = (m_vertex ? 0xFFFE0000u : 0xFFFF0000u)
        | (m_model3 ? 0x0300u : (m_constrained ? 0x0200u : 0x0201u));
    // Spreads major and minor version into separate halves, so 0x0201 becomes 0x00020001. The
    // stage marker is dropped.
    m_versionWord = (((versionToken >> 8) & 0xFF) << 16) | (versionToken & 0xFF);

    uint32_t options = m_vertex ? TshlOptimizerOptions::kNativeVertex : TshlOptimizerOptions::kNativeFragment;
    if (m_constrained)
        options |= m_vertex ? TshlOptimizerOptions::kNativeVertexConstrained
                            : TshlOptimizerOptions::kNativeFragmentConstrained;
    const uint32_t options2 = m_vertex ? 0 : TshlOptimizerOptions::kNativeFragmentSecond;
    std::vector<uint8_t> optimised;
    if (!TshlOptimizer::optimise(program, options, options2, summary, optimised))
        return 0;
    // An empty result means the input program is translated as it stands. The span may point into
    // the local vector, which therefore has to outlive the loop below.
    const std::span<const uint8_t> code = optimised.empty() ? program : std::span<const uint8_t>(optimised);

    out.append(versionToken);
    const TshlLimits& limits = tshlLimits(m_constrained ? 0 : int32_t(version));
    // These bases must be set before the first declaration or definition, since every literal and
    // scratch register number is derived from them.
    m_literalBase = m_vertex ? limits.vertexConstants : limits.fragmentConstants;
    m_internalBase = limits.temporaries;
    // Sits just above the four internal temporaries, so the expansions of other tokens cannot
    // overwrite the saved position.
    m_positionRegister = m_internalBase + 4;
    emitDeclarations(summary, out);
    emitDefinitions(summary, out);

    const size_t tokens = tshlTokenCount(code);
    for (size_t i = 0; i < tokens; ++i) {
        const TshlToken token = tshlToken(code, i);
        const size_t before = out.count();
        if (!emitToken(token, out)) {
            out.clear();
            return 0;
        }
        if (m_vertex && hasIndirectSource(token) && out.count() > before) {
            // The instruction just written: walk from the token's first.
            size_t last = before;
            for (size_t at = before; at < out.count(); at += 1 + N::parameterCount(out[at]))
                last = at;
            appendRelativeToken(out, last);
        }
    }
    // Writes the real position as temp.wwww * constant + temp. Scaling the offset by w cancels the
    // later division by w, so the shift is the same at any depth. It has to follow all program
    // code, because any token may still change the temporary.
    if (m_vertex) {
        const uint32_t position = m_model3 ? destination(R::kOutput, 11, 0xF) : destination(R::kPosition, 0, 0xF);
        for (uint32_t word : {instruction(Op::kMad, 4), position, source(R::kTemporary, m_positionRegister, 0xFF),
                              source(R::kConstant, m_positionConstant, kXyzw),
                              source(R::kTemporary, m_positionRegister, kXyzw)})
            out.append(word);
    }
    // Counted last so the declarations, definitions and position instruction are all part of the
    // list that is measured.
    NativeShaderStats::count(out, m_stats);
    m_stats.setLimits(m_constrained);
    return 1;
}

} // namespace render
