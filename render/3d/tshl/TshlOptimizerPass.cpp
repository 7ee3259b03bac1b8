// The optimiser's rewrite rules, tried in a fixed order for each token;
// the first that applies writes the token's replacement and the others
// wait for the next pass. A replacement computes into internal temporary
// R (the pass number) and ends with the token's own destination.

#include "render/3d/tshl/TshlOptimizerPass.h"

#include "render/3d/tshl/TshlOpcodeTable.h"
#include "render/3d/tshl/TshlOptimizer.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlTokenBuilder.h"

#include <optional>

namespace render {

namespace {

namespace F = TshlOpcodeFlags;
namespace K = TshlOperandKinds;
namespace O = TshlOpcodes;
namespace T = TshlRegisterTypes;

constexpr uint8_t kIdentity = TshlLayout::kIdentitySwizzle;
constexpr uint8_t kXxxx = 0x00;
constexpr uint8_t kYyyy = 0x55;
constexpr uint8_t kXyzz = 0xA4;
constexpr uint8_t kAllComponents = 15;
constexpr uint8_t kXyz = 7;
constexpr uint8_t kSamplerUnchecked = 8;  // the sampler's special flag the optimiser sets

// Whether 'op' reads source 1, reads source 2 as a register, or has a source 2 at all.
bool readsSource1(const TshlOpcode& op) { return !tshlOpcodeReadsNoSource(op.opcode) && op.source1 != K::kUnused; }
bool hasSource2(const TshlOpcode& op) { return op.source2 != K::kUnused; }
bool readsSource2(const TshlOpcode& op) { return hasSource2(op) && !(op.source2 & K::kSampler); }
bool writesDestination(const TshlOpcode& op) { return !op.has(F::kNoDestination); }

// The swizzle 'swizzle' with its w selector replaced by its z selector.
uint8_t wFromZ(uint8_t swizzle) { return uint8_t((swizzle & 0x3F) | ((swizzle & 0x30) << 2)); }

// The index register the address register holds.
struct HeldIndex {
    uint8_t type;
    uint16_t number;
    uint8_t component;
    bool operator==(const HeldIndex&) const = default;
};

class Pass {
public:
    Pass(uint32_t options, uint32_t options2, uint32_t pass, std::vector<uint8_t>& out)
        : m_options(options), m_options2(options2), m_pass(uint16_t(pass)), m_out(out)
    {
    }

    bool rewrite(TshlToken token);

private:
    bool option(int bit) const { return (m_options >> bit) & 1; }
    bool option2(int bit) const { return (m_options2 >> bit) & 1; }

    TshlSourceBytes internal(uint8_t swizzle = kIdentity, uint16_t offset = 0) const
    {
        return TshlSourceBytes::direct(T::kInternalTemporary, uint16_t(m_pass + offset), swizzle);
    }
    static TshlSourceBytes literal0(uint8_t swizzle) { return TshlSourceBytes::direct(T::kLiteral, 0, swizzle); }
    // Internal temporary R read in place of source 1: a scalar source
    // keeps a scalar swizzle.
    TshlSourceBytes internalForSource1(const TshlOpcode& op) const
    {
        return internal((op.source1 & K::kScalar) ? kXxxx : kIdentity);
    }

    void emit(const TshlTokenBytes& token) { token.appendTo(m_out); }
    void emit(uint32_t opcode, uint8_t type, uint16_t number, uint8_t mask, TshlSourceBytes source1,
              TshlSourceBytes source2 = {})
    {
        emit(TshlTokenBytes::make(opcode, type, number, mask, source1, source2));
    }
    void emitToInternal(uint32_t opcode, uint8_t mask, TshlSourceBytes source1, TshlSourceBytes source2 = {},
                        uint16_t offset = 0)
    {
        emit(opcode, T::kInternalTemporary, uint16_t(m_pass + offset), mask, source1, source2);
    }
    // 'token' writing internal temporary R with 'mask' in place of its destination.
    void emitIntoInternal(TshlTokenBytes token, uint8_t mask)
    {
        token.setDestination(T::kInternalTemporary, m_pass, mask);
        emit(token);
    }
    // mov of 'source' into the destination of 'token'.
    void emitMovToDestination(const TshlTokenBytes& token, TshlSourceBytes source, std::optional<uint8_t> mask = {})
    {
        const TshlDestination d = token.destination();
        emit(O::kMov, d.type(), d.number(), mask.value_or(d.mask()), source);
    }
    // 'token' through internal temporary R: computed into it, then moved.
    void emitThroughInternal(const TshlTokenBytes& token, uint8_t mask, uint8_t readSwizzle = kIdentity)
    {
        emitIntoInternal(token, mask);
        emitMovToDestination(token, internal(readSwizzle));
    }
    // mov of source 'which' into internal temporary R, then 'token' reading it there.
    void emitSourceCopied(TshlTokenBytes token, int which, TshlSourceBytes replacement)
    {
        emitToInternal(O::kMov, kAllComponents, token.source(which));
        token.setSource(which, replacement);
        emit(token);
    }

    bool addressRegister(TshlTokenBytes& token, const TshlOpcode& op);
    void forgetAddress(const TshlTokenBytes& token, const TshlOpcode& op);
    bool swizzles(TshlTokenBytes& token, const TshlOpcode& op);
    using PairTest = bool (Pass::*)(TshlSource, TshlSource) const;
    bool sourcePair(TshlTokenBytes& token, const TshlOpcode& op, PairTest unreadable);
    bool indirectOrAttributes(TshlSource s1, TshlSource s2) const;
    bool varyingsOrConstants(TshlSource s1, TshlSource s2) const;
    bool comparison(const TshlTokenBytes& token, const TshlOpcode& op);
    bool destinations(const TshlTokenBytes& token, const TshlOpcode& op);
    bool perComponent(const TshlTokenBytes& token, const TshlOpcode& op);
    bool byOpcode(TshlTokenBytes& token, const TshlOpcode& op);
    bool power(const TshlTokenBytes& token);
    bool normalise(const TshlTokenBytes& token);
    bool cross(const TshlTokenBytes& token);
    bool matrix(const TshlTokenBytes& token);
    bool texture(TshlTokenBytes token);

    uint32_t m_options;
    uint32_t m_options2;
    uint16_t m_pass;
    std::vector<uint8_t>& m_out;
    std::optional<HeldIndex> m_address;
    bool m_failed = false;
};

// Rule 1: an indirect read through an index register loads the address
// register first, unless it already holds that register's component.
bool Pass::addressRegister(TshlTokenBytes& token, const TshlOpcode& op)
{
    if (!option(8))
        return false;
    int which = 0;
    if (readsSource1(op) && token.source(1).view().indirect())
        which = 1;
    else if (op.opcode != O::kTex && hasSource2(op) && token.source(2).view().indirect())
        which = 2;
    if (!which)
        return false;
    TshlSourceBytes source = token.source(which);
    const TshlSource view = source.view();
    if (view.indexType() == T::kAddress)
        return false;
    const HeldIndex index {view.indexType(), view.number(), uint8_t(view.indexSelect() & 3)};
    if (m_address != index) {
        emit(O::kMov, T::kAddress, 0, 1,
             TshlSourceBytes::direct(index.type, index.number, TshlOptimizer::replicateSelector(index.component)));
        m_address = index;
    }
    source.bytes[0] = 0;
    source.bytes[1] = 0;
    source.bytes[5] = T::kAddress;
    source.bytes[6] = 0;
    token.setSource(which, source);
    emit(token);
    return true;
}

// A write of the held component makes the address register stale; so does
// the end of a branch, whose load the other branch and the code after it
// may not have made.
void Pass::forgetAddress(const TshlTokenBytes& token, const TshlOpcode& op)
{
    if (!m_address)
        return;
    if (op.has(F::kElseBranch) || op.has(F::kClosesBlock)) {
        m_address.reset();
        return;
    }
    const TshlDestination d = token.destination();
    if (writesDestination(op) && d.type() == m_address->type && d.number() == m_address->number
        && (d.mask() >> m_address->component) & 1)
        m_address.reset();
}

// The components of source 'which' that the result depends on.
uint8_t componentsThatMatter(const TshlTokenBytes& token, const TshlOpcode& op, int which)
{
    if (!op.has(F::kCrossComponent))
        return token.destination().mask() & kAllComponents;
    switch (op.opcode) {
    case O::kCrs:
    case O::kDp3:
    case O::kM33:
        return kXyz;
    case O::kTex:
        return which == 1 && token.source(2).view().dimension() == 0 ? 3 : kAllComponents;
    default:
        return kAllComponents;
    }
}

// Rule 2: swizzles the constrained hardware cannot read are normalised
// where the components that matter allow it, else one source is rebuilt
// component by component in internal temporary R.
bool Pass::swizzles(TshlTokenBytes& token, const TshlOpcode& op)
{
    if (!option(27))
        return false;
    const bool read[3] = {false, readsSource1(op), readsSource2(op)};
    bool unsupported = false;
    for (int which = 1; which <= 2; ++which)
        unsupported |= read[which] && !TshlOptimizer::supportedSwizzle(token.source(which).swizzle());
    if (!unsupported)
        return false;
    TshlSourceBytes normalised[3];
    for (int which = 1; which <= 2; ++which) {
        const TshlSourceBytes source = token.source(which);
        normalised[which] = read[which] ? source.withSwizzle(TshlOptimizer::normaliseSwizzle(
                                              componentsThatMatter(token, op, which), source.swizzle()))
                                        : source;
    }
    const bool supported1 = !read[1] || TshlOptimizer::supportedSwizzle(normalised[1].swizzle());
    const bool supported2 = !read[2] || TshlOptimizer::supportedSwizzle(normalised[2].swizzle());
    // A comparison whose normalised sources became the same operand would
    // be a constant condition, which no program may hold: rebuild instead.
    const bool sameComparison = op.has(F::kDistinctComparison) && normalised[1].bytes == normalised[2].bytes;
    if (supported1 && supported2 && !sameComparison) {
        token.setSource(1, normalised[1]);
        token.setSource(2, normalised[2]);
        emit(token);
        return true;
    }
    const int rebuilt = supported1 ? 2 : 1;
    const TshlSourceBytes source = token.source(rebuilt);
    const uint8_t matter = componentsThatMatter(token, op, rebuilt);
    for (int k = 0; k < 4; ++k)
        if ((matter >> k) & 1)
            emitToInternal(O::kMov, uint8_t(1u << k),
                           source.withSwizzle(TshlOptimizer::replicateSelector(source.selector(k))));
    token.setSource(rebuilt, internal());
    emit(token);
    return true;
}

// Rules 3, 4 and 6: source pairs the hardware cannot read in one
// instruction; source 1 is copied into internal temporary R first.
bool Pass::sourcePair(TshlTokenBytes& token, const TshlOpcode& op, PairTest unreadable)
{
    if (!readsSource1(op) || !hasSource2(op) || !(this->*unreadable)(token.view().source1(), token.view().source2()))
        return false;
    emitSourceCopied(token, 1, internalForSource1(op));
    return true;
}

bool Pass::indirectOrAttributes(TshlSource s1, TshlSource s2) const
{
    return (option(21) && s1.indirect()) || (option(14) && s1.type() == T::kAttribute && s2.type() == T::kAttribute);
}

bool Pass::varyingsOrConstants(TshlSource s1, TshlSource s2) const
{
    return (option(18) && s1.type() == T::kVarying && s2.type() == T::kVarying)
        || (option2(4) && s1.type() == T::kConstant && s2.type() == T::kConstant);
}

// Rule 5: "sne" and "seq" as two one-sided comparisons and their max or min.
bool Pass::comparison(const TshlTokenBytes& token, const TshlOpcode& op)
{
    if (!option(31) || (op.opcode != O::kSne && op.opcode != O::kSeq))
        return false;
    const bool notEqual = op.opcode == O::kSne;
    const uint32_t oneSided = notEqual ? O::kSlt : O::kSge;
    emitToInternal(oneSided, kAllComponents, token.source(1), token.source(2));
    emitToInternal(oneSided, kAllComponents, token.source(2), token.source(1), 1);
    TshlTokenBytes joined = token;
    joined.setOpcode(notEqual ? O::kMax : O::kMin);
    joined.setSource(1, internal());
    joined.setSource(2, internal(kIdentity, 1));
    emit(joined);
    return true;
}

// Rules 7 and 8: outputs written only by a plain move, depth only from
// component x.
bool Pass::destinations(const TshlTokenBytes& token, const TshlOpcode& op)
{
    if (!writesDestination(op))
        return false;
    const uint8_t type = token.destination().type();
    if (option(22) && type == T::kOutput
        && !(op.opcode == O::kMov && token.source(1).swizzle() == kIdentity)) {
        emitThroughInternal(token, op.has(F::kMaskXyz) ? kXyz : kAllComponents);
        return true;
    }
    if (option2(3) && type == T::kDepthOutput
        && ((readsSource1(op) && !tshlScalarSwizzle(token.source(1).swizzle()))
            || (readsSource2(op) && !tshlScalarSwizzle(token.source(2).swizzle())))) {
        emitThroughInternal(token, 1, kXxxx);
        return true;
    }
    return false;
}

// Rule 9: the scalar opcodes one component at a time. When a component
// would read one that an earlier component of the same split has already
// written, the split goes through internal temporary R.
bool Pass::perComponent(const TshlTokenBytes& token, const TshlOpcode& op)
{
    if (!option(16))
        return false;
    switch (op.opcode) {
    case O::kRcp:
    case O::kSqt:
    case O::kRsq:
    case O::kPow:
    case O::kLog:
    case O::kExp:
        break;
    default:
        return false;
    }
    const TshlSourceBytes s1 = token.source(1);
    const TshlSourceBytes s2 = token.source(2);
    const bool second = readsSource2(op);
    if (tshlScalarSwizzle(s1.swizzle()) && (!second || tshlScalarSwizzle(s2.swizzle())))
        return false;
    const TshlDestination d = token.destination();
    const uint8_t mask = d.mask() & kAllComponents;
    bool clobbers = false;
    uint8_t written = 0;
    for (int k = 0; k < 4; ++k) {
        if (!((mask >> k) & 1))
            continue;
        clobbers |= s1.sameRegister(d.type(), d.number()) && ((written >> s1.selector(k)) & 1);
        clobbers |= second && s2.sameRegister(d.type(), d.number()) && ((written >> s2.selector(k)) & 1);
        written |= uint8_t(1u << k);
    }
    for (int k = 0; k < 4; ++k) {
        if (!((mask >> k) & 1))
            continue;
        TshlTokenBytes part = token;
        part.setSource(1, s1.withSwizzle(TshlOptimizer::replicateSelector(s1.selector(k))));
        if (second)
            part.setSource(2, s2.withSwizzle(TshlOptimizer::replicateSelector(s2.selector(k))));
        if (clobbers)
            part.setDestination(T::kInternalTemporary, m_pass, uint8_t(1u << k));
        else
            part.setMask(uint8_t(1u << k));
        emit(part);
    }
    if (clobbers)
        emitMovToDestination(token, internal());
    return true;
}

bool writesTemporary(TshlDestination d) { return d.type() == T::kTemporary || d.type() == T::kInternalTemporary; }

bool Pass::power(const TshlTokenBytes& token)
{
    const TshlDestination d = token.destination();
    if ((option(15) && !writesTemporary(d)) || (option(23) && token.source(1).sameRegister(d.type(), d.number()))) {
        emitThroughInternal(token, d.mask());
        return true;
    }
    return false;
}

bool Pass::normalise(const TshlTokenBytes& token)
{
    const TshlDestination d = token.destination();
    const TshlSourceBytes s1 = token.source(1);
    if (option(1)) {
        const TshlSourceBytes xyz = s1.withSwizzle(wFromZ(s1.swizzle()));
        emitToInternal(O::kDp3, 1, xyz, xyz);
        emitToInternal(O::kRsq, 1, internal(kXxxx));
        emit(O::kMul, d.type(), d.number(), d.mask(), internal(kXxxx), s1);
        return true;
    }
    if (option(6)) {
        if (s1.sameRegister(d.type(), d.number()) || !writesTemporary(d)) {
            emitToInternal(O::kNrm, kXyz, s1);
            emitMovToDestination(token, internal(kXyzz));
            return true;
        }
        return false;
    }
    if (option(17) && d.mask() <= 6) {
        emitToInternal(O::kNrm, kXyz, s1.withSwizzle(kXyzz));
        emitMovToDestination(token, internal(s1.swizzle()));
        return true;
    }
    return false;
}

bool Pass::cross(const TshlTokenBytes& token)
{
    const TshlDestination d = token.destination();
    if (option(15) && !writesTemporary(d)) {
        emitThroughInternal(token, d.mask());
        return true;
    }
    if (option(20) && token.source(1).swizzle() != kIdentity) {
        emitSourceCopied(token, 1, internal());
        return true;
    }
    if (option(20) && token.source(2).swizzle() != kIdentity) {
        emitSourceCopied(token, 2, internal());
        return true;
    }
    if (option(24)
        && (token.source(1).sameRegister(d.type(), d.number()) || token.source(2).sameRegister(d.type(), d.number()))) {
        emitThroughInternal(token, d.mask());
        return true;
    }
    return false;
}

// "m33", "m44" and "m43": one dot product a row into internal temporary R,
// or the whole operation through it when it overlaps its destination.
bool Pass::matrix(const TshlTokenBytes& token)
{
    const uint32_t opcode = token.opcode();
    const uint32_t rows = opcode == O::kM44 ? 4 : 3;
    const uint8_t fullMask = opcode == O::kM44 ? kAllComponents : kXyz;
    const TshlDestination d = token.destination();
    if (option(0) || (option(26) && d.mask() != fullMask)) {
        TshlSourceBytes s1 = token.source(1);
        TshlSourceBytes s2 = token.source(2);
        if (opcode == O::kM33) {
            s1 = s1.withSwizzle(wFromZ(s1.swizzle()));
            s2 = s2.withSwizzle(wFromZ(s2.swizzle()));
        }
        const bool indirect = s2.view().indirect();
        if (indirect && uint32_t(s2.view().indirectOffset()) + rows - 1 > 255) {
            // The last rows' offsets would not fit the operand's byte.
            m_failed = true;
            return true;
        }
        for (uint32_t j = 0; j < rows; ++j) {
            TshlSourceBytes row = s2;
            if (indirect) {
                row.bytes[2] = uint8_t(s2.view().indirectOffset() + j);
            } else {
                const uint16_t number = uint16_t(s2.view().number() + j);
                row.bytes[0] = uint8_t(number);
                row.bytes[1] = uint8_t(number >> 8);
            }
            emitToInternal(opcode == O::kM33 ? O::kDp3 : O::kDp4, uint8_t(1u << j), s1, row);
        }
        emitMovToDestination(token, internal(opcode == O::kM44 ? kIdentity : kXyzz));
        return true;
    }
    if (option(25)) {
        const TshlSource s2 = token.view().source2();
        const bool overlapsSource2 = !s2.indirect() && d.type() == s2.type() && d.number() >= s2.number()
            && d.number() <= uint32_t(s2.number()) + rows - 1;
        if (token.source(1).sameRegister(d.type(), d.number()) || overlapsSource2) {
            emitThroughInternal(token, d.mask());
            return true;
        }
    }
    return false;
}

bool Pass::texture(TshlTokenBytes token)
{
    const TshlDestination d = token.destination();
    TshlSourceBytes sampler = token.source(2);
    const uint8_t format = sampler.view().readFormat();
    const bool unchecked = sampler.view().specialFlags() & kSamplerUnchecked;
    // a: the formats without a colour in y or z are read with the flag set,
    // and those components zeroed after whatever the read becomes below.
    const bool zeroing = option2(0) && (format == 4 || format == 5) && !unchecked;
    uint8_t zeroed = 0;
    if (zeroing) {
        sampler.bytes[6] |= kSamplerUnchecked;
        token.setSource(2, sampler);
        zeroed = d.mask() & (format == 5 ? 0x4 : 0x6);
    }
    TshlTokenBytes flagged = token;
    TshlSourceBytes flaggedSampler = sampler;
    flaggedSampler.bytes[6] |= kSamplerUnchecked;
    flagged.setSource(2, flaggedSampler);
    if (option(30) && format == 2 && !unchecked) {
        // The alpha texture's read, its alpha kept in w, then the colour texture's.
        emitIntoInternal(flagged, kAllComponents);
        emitToInternal(O::kMov, 0x8, internal(kYyyy));
        emitIntoInternal(flagged, kXyz);
        emitMovToDestination(token, internal(), kAllComponents);
    } else if (option(28) && format == 1 && !unchecked) {
        emitIntoInternal(flagged, kAllComponents);
        emitToInternal(O::kMov, 0x8, literal0(kYyyy));
        emitMovToDestination(token, internal());
    } else if (option(12) && d.mask() != kAllComponents) {
        emitThroughInternal(token, kAllComponents);
    } else if ((option(19) && token.source(1).swizzle() != kIdentity)
               || (option(29) && token.view().source1().type() == T::kConstant)) {
        emitSourceCopied(token, 1, internal());
    } else if (zeroing) {
        emit(token);
    } else {
        return false;
    }
    if (zeroed)
        emitMovToDestination(token, literal0(kXxxx), zeroed);
    return true;
}

// Rule 10: the rewrites of single opcodes. Answers false when the token is
// to be copied unchanged.
bool Pass::byOpcode(TshlTokenBytes& token, const TshlOpcode& op)
{
    const TshlDestination d = token.destination();
    switch (op.opcode) {
    case O::kDiv:
        if (!option(4))
            return false;
        emitToInternal(O::kRcp, kAllComponents, token.source(2));
        emit(O::kMul, d.type(), d.number(), d.mask(), token.source(1), internal());
        return true;
    case O::kSqt:
        if (!option(9))
            return false;
        emitToInternal(O::kRcp, d.mask(), token.source(1));
        emit(O::kRsq, d.type(), d.number(), d.mask(), internal());
        return true;
    case O::kPow:
        return power(token);
    case O::kNrm:
        return normalise(token);
    case O::kCrs:
        return cross(token);
    case O::kNeg:
        if (!option(10))
            return false;
        emit(O::kSub, d.type(), d.number(), d.mask(), literal0(kXxxx), token.source(1));
        return true;
    case O::kSat:
        if (!option(5))
            return false;
        emitToInternal(O::kMov, kAllComponents, literal0(kYyyy));
        emitToInternal(O::kMin, kAllComponents, token.source(1), internal());
        emit(O::kMax, d.type(), d.number(), d.mask(), internal(), literal0(kXxxx));
        return true;
    case O::kM33:
    case O::kM44:
    case O::kM43:
        return matrix(token);
    case O::kTex:
        return texture(token);
    case O::kKil:
        if (!option(13) || token.view().source1().type() == T::kInternalTemporary)
            return false;
        emitSourceCopied(token, 1, internal(kXxxx));
        return true;
    default:
        return false;
    }
}

bool Pass::rewrite(TshlToken input)
{
    TshlTokenBytes token = TshlTokenBytes::of(input);
    const TshlOpcode* op = findTshlOpcode(token.opcode());
    if (!op || !op->implemented()) {
        emit(token);
        return !m_failed;
    }
    // The rules in their order of trial; the first that applies writes the token.
    const bool replaced = addressRegister(token, *op) || swizzles(token, *op)
        || sourcePair(token, *op, &Pass::indirectOrAttributes) || comparison(token, *op)
        || sourcePair(token, *op, &Pass::varyingsOrConstants) || destinations(token, *op)
        || perComponent(token, *op) || byOpcode(token, *op);
    if (!replaced)
        emit(token);
    forgetAddress(token, *op);
    return !m_failed;
}

} // namespace

bool rewriteTshlPass(std::span<const uint8_t> program, uint32_t options, uint32_t options2, uint32_t pass,
                     TshlProgramInfo& summary, std::vector<uint8_t>& out)
{
    out.clear();
    if (program.size() < TshlLayout::kHeaderBytes)
        return false;
    const size_t count = tshlTokenCount(program);
    out.reserve(TshlLayout::kHeaderBytes + 2 * count * TshlLayout::kTokenBytes);
    out.insert(out.end(), program.begin(), program.begin() + TshlLayout::kHeaderBytes);
    // Conditionally written varyings start at 0 on every path.
    for (int v = 0; v < TshlRegisterBounds::kVaryings; ++v) {
        if (!summary.conditionalVaryingMasks[v])
            continue;
        TshlTokenBytes::make(O::kMov, T::kVarying, uint16_t(v), kAllComponents,
                             TshlSourceBytes::direct(T::kLiteral, 0, kXxxx))
            .appendTo(out);
        summary.conditionalVaryingMasks[v] = 0;
    }
    Pass rewriter(options, options2, pass, out);
    for (size_t i = 0; i < count; ++i)
        if (!rewriter.rewrite(tshlToken(program, i)))
            return false;
    return true;
}

} // namespace render
