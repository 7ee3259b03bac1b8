// The checks of one source operand and of one register number.

#include "render/3d/tshl/TshlErrorIds.h"
#include "render/3d/tshl/TshlOpcodeTable.h"
#include "render/3d/tshl/TshlValidator.h"

namespace render {

namespace {

namespace E = TshlErrors;
namespace K = TshlOperandKinds;
namespace T = TshlRegisterTypes;

// Passed as the first argument of each failure recorded through the helper below.
constexpr int kOperandKind = 6;

int fail(TshlErrorRecord& record, int32_t id, int64_t argument = 0) { return record.fail(kOperandKind, id, argument); }

// Checks run from register number to sampling fields, and the first failure is the one recorded. A
// sampler is accepted only in a fragment program and in an operand slot whose kind has the sampler
// bit.
int checkSampler(TshlSource operand, uint8_t kind, TshlShaderType shader, TshlForm form, const TshlLimits& limits,
                 TshlErrorRecord& record)
{
    if (operand.number() >= limits.samplers)
        return fail(record, E::kSamplerIndex);
    if (shader != TshlShaderType::Fragment)
        return fail(record, E::kSamplerInVertex);
    if (!(kind & K::kSampler))
        return fail(record, E::kSamplerNotAllowed);
    if (operand.dimension() > 1)
        return fail(record, E::kSamplerDimension, operand.dimension());
    // Dimension 1 takes no wrap mode but 0, so the wider wrap range tested further down matters
    // only for dimension 0.
    if (operand.dimension() == 1 && operand.wrap() != 0)
        return fail(record, E::kCubeWrap);
    if (operand.filter() >= 6)
        return fail(record, E::kSamplerFilter, operand.filter());
    if (operand.mipmap() >= 3)
        return fail(record, E::kSamplerMipmap, operand.mipmap());
    if (operand.wrap() >= 4)
        return fail(record, E::kSamplerWrap, operand.wrap());
    if (operand.specialFlags() & form.refusedSpecialFlags())
        return fail(record, E::kSamplerSpecial, operand.specialFlags());
    return 1;
}

// Both arguments are component masks. Nothing written and a missing component are separate errors:
// written 3 with needed 4 gives the second. A needed mask of 0 accepts a register with at least
// one component written.
int checkTemporaryRead(uint8_t written, uint8_t needed, TshlErrorRecord& record)
{
    if (written == 0)
        return fail(record, E::kTemporaryNotWritten);
    if ((written & needed) != needed)
        return fail(record, E::kComponentNotWritten);
    return 1;
}

// Checks a constant read through an index register. Here the operand's number names the index
// register, not the constant, so it is checked against the index type's limits.
int checkIndirect(TshlSource operand, uint8_t kind, TshlShaderType shader, TshlForm form, const TshlWrittenMap& written,
                  const TshlLimits& limits, TshlErrorRecord& record, uint32_t version)
{
    if (shader != TshlShaderType::Vertex)
        return fail(record, E::kIndirectInFragment);
    if (operand.type() != T::kConstant)
        return fail(record, E::kIndirectNotConstant);
    if (kind & K::kNoIndirect)
        return fail(record, E::kIndirectNotAllowed);
    const uint8_t indexType = operand.indexType();
    // Must come before the switch, which uses the number to index the written masks.
    if (!TshlValidator::checkRegisterIndex(indexType, operand.number(), shader, limits, record))
        return 0;
    switch (indexType) {
    case T::kAttribute:
    case T::kConstant:
        return 1;
    case T::kTemporary:
        // Just the selected component has to be written: select 2 needs mask 1 << 2 = 4.
        // checkSource has already refused selects above 3.
        return checkTemporaryRead(written.masks[operand.number()], uint8_t(1u << operand.indexSelect()), record);
    case T::kInstanceId:
        return version >= 3 ? 1 : fail(record, E::kInstanceIdVersion);
    case T::kInternalTemporary:
    case T::kInlineTemporary:
    case T::kAddress:
        if (form.acceptsInternalRegisters())
            return 1;
        // Outside a form that accepts them, internal registers get the same error as an unsuitable
        // index type.
        [[fallthrough]];
    default:
        return fail(record, E::kBadIndexType);
    }
}

// Checks an operand that names its register directly, including the further rows of a matrix
// operand.
int checkDirect(TshlSource operand, uint8_t kind, TshlShaderType shader, TshlForm form, const TshlWrittenMap& written,
                const TshlLimits& limits, TshlErrorRecord& record)
{
    // Index fields have no meaning without indirection, so leftovers in them are refused rather
    // than ignored.
    if (operand.indirectOffset() || operand.indexType() || operand.indexSelect())
        return fail(record, E::kDirectFieldsNotZero);
    // A matrix operand covers consecutive registers, each of which must exist. Four rows from
    // constant 10 check 10 to 13, so a limit of 12 fails at the third row.
    const uint32_t rows = (kind & K::kFourRows) ? 4 : (kind & K::kThreeRows) ? 3 : 1;
    for (uint32_t row = 0; row < rows; ++row)
        if (!TshlValidator::checkRegisterIndex(operand.type(), uint32_t(operand.number()) + row, shader, limits, record))
            return 0;
    if ((kind & K::kScalar) && !tshlScalarSwizzle(operand.swizzle()))
        return fail(record, E::kScalarSwizzle);
    switch (operand.type()) {
    case T::kAttribute:
        return shader == TshlShaderType::Vertex ? 1 : fail(record, E::kAttributeReadInFragment);
    case T::kConstant:
        return 1;
    case T::kTemporary: {
        // Where the form doesn't demand every component for this shader type, the mask is 0 and a
        // partly written temporary may be read.
        const uint8_t needed = form.needsEveryReadComponent(shader) ? operand.swizzleMask() : 0;
        return checkTemporaryRead(written.masks[operand.number()], needed, record);
    }
    case T::kOutput:
        return fail(record, E::kOutputRead);
    case T::kVarying:
        return shader == TshlShaderType::Fragment ? 1 : fail(record, E::kVaryingReadInVertex);
    case T::kInstanceId:
        return shader == TshlShaderType::Vertex ? 1 : fail(record, E::kInstanceIdInFragment);
    // Depth outputs also end here: their number may be in range, but they aren't readable as a
    // source.
    default:
        if (tshlIsInternalType(operand.type()) && form.acceptsInternalRegisters())
            return 1;
        return fail(record, E::kUnknownRegisterType);
    }
}

} // namespace

// Sorts an operand into unused, sampler, indirect or direct and applies the matching checks.
// Returns 1 when it is acceptable; otherwise the failure is in the record.
int TshlValidator::checkSource(TshlSource operand, uint8_t kind, TshlShaderType shader, TshlForm form,
                               const TshlWrittenMap& written, const TshlLimits& limits, TshlErrorRecord& record,
                               uint32_t version)
{
    // An unused slot must be entirely zero, so stray data there can't pass unnoticed.
    if (kind == K::kUnused)
        return operand.allZero() ? 1 : fail(record, E::kUnusedNotZero);
    // Tested before the slot's kind, so a sampler in an ordinary slot is reported by checkSampler,
    // and what passes this point is never a sampler.
    if (operand.type() == T::kSampler)
        return checkSampler(operand, kind, shader, form, limits, record);
    if (kind & K::kSampler)
        return fail(record, E::kSamplerRequired);
    const uint8_t reserved = form.reservedTypeBits();
    // The mask 0x7F leaves the top bit of the flags byte out of the test. Which type bits are
    // reserved depends on the form.
    if ((operand.flagsByte() & 0x7F) || operand.indexSelect() > 3 || (operand.indexType() & reserved)
        || (operand.type() & reserved))
        return fail(record, E::kReservedBits);
    if (operand.indirect())
        return checkIndirect(operand, kind, shader, form, written, limits, record, version);
    return checkDirect(operand, kind, shader, form, written, limits, record);
}

// Checks only that the number is in range for the type and shader, not that the register may be
// read; callers decide that.
int TshlValidator::checkRegisterIndex(uint8_t type, uint32_t number, TshlShaderType shader, const TshlLimits& limits,
                                      TshlErrorRecord& record)
{
    const bool vertex = shader == TshlShaderType::Vertex;
    switch (type) {
    case T::kAttribute:
        return number < limits.attributes ? 1 : fail(record, E::kAttributeIndex);
    case T::kConstant:
        return number < (vertex ? limits.vertexConstants : limits.fragmentConstants) ? 1 : fail(record, E::kConstantIndex);
    case T::kTemporary:
        return number < limits.temporaries ? 1 : fail(record, E::kTemporaryIndex);
    case T::kOutput:
        // A vertex program has the single output 0, while a fragment program may have several
        // colour outputs.
        return (vertex ? number == 0 : number < limits.colourOutputs) ? 1 : fail(record, E::kOutputIndex);
    case T::kVarying:
        return number < limits.varyings ? 1 : fail(record, E::kVaryingIndex);
    case T::kSampler:
        return number < limits.samplers ? 1 : fail(record, E::kSamplerIndex);
    case T::kDepthOutput:
        if (vertex)
            return fail(record, E::kDepthInVertex);
        return number < limits.depthOutputs ? 1 : fail(record, E::kDepthIndex);
    case T::kInstanceId:
        return 1;
    default:
        // Internal types pass with any number here; checkDirect and checkIndirect then ask the
        // form whether they are allowed.
        return tshlIsInternalType(type) ? 1 : fail(record, E::kUnknownRegisterType);
    }
}

} // namespace render
