/*
 * Runs a program pair through validation, summarising and linkage. Each step relies on the one
 * before: summaries are built only once both programs have passed, and linkage compares the
 * finished summaries. The core program's usage mixes the two, with samplers and outputs from the
 * fragment summary and attributes from the vertex summary.
 */
#include "render/3d/tshl/TshlPairChecks.h"

#include "render/3d/core/ProgramCore3D.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlValidator.h"

#include <algorithm>

namespace render {

namespace {

// A summary's sampler operand as the context's sampler token.
SamplerToken tokenOf(const uint8_t (&operand)[8])
{
    SamplerToken token;
    token.registerNumber = uint16_t(operand[0] | (operand[1] << 8));
    token.lodBias = int8_t(operand[2]);
    token.reserved = operand[3];
    token.registerType = operand[4];
    // Bytes 5 to 7 pack low byte first, so 0x12, 0x80, 0x21 give 0x218012: read format 2 in the
    // lowest four bits, filter 2 in the highest.
    token.field = uint32_t(operand[5]) | (uint32_t(operand[6]) << 8) | (uint32_t(operand[7]) << 16);
    return token;
}

void copyUsage(const TshlProgramInfo& fragment, const TshlProgramInfo& vertex, ProgramUsage3D& usage)
{
    // The loop and copies below take their length from one side and index the other, so these
    // counts must stay equal.
    static_assert(TshlRegisterBounds::kSamplers == Context3DState::kSamplers);
    static_assert(TshlRegisterBounds::kColourOutputs == ProgramUsage3D::kOutputs);
    static_assert(TshlRegisterBounds::kAttributes == ProgramUsage3D::kAttributes);
    for (int32_t s = 0; s < Context3DState::kSamplers; ++s)
        usage.samplers[s] = tokenOf(fragment.samplerOperands[s]);
    std::copy(std::begin(fragment.outputMasks), std::end(fragment.outputMasks), usage.outputMasks);
    usage.depthMask = fragment.depthMask;
    std::copy(std::begin(vertex.attributeMasks), std::end(vertex.attributeMasks), usage.attributeMasks);
}

} // namespace

bool validateAndSummarise(ProgramCore3D& program, std::span<const uint8_t> fragment, std::span<const uint8_t> vertex,
                          int32_t profileTier, TshlErrorRecord& errors, TshlProgramInfo& fragmentInfo,
                          TshlProgramInfo& vertexInfo)
{
    if (!TshlValidator::validate(fragment, false, profileTier, errors, kTshlFragmentKind))
        return false;
    if (!TshlValidator::validate(vertex, false, profileTier, errors, kTshlVertexKind))
        return false;
    TshlProgramInfo::build(fragment, fragmentInfo);
    TshlProgramInfo::build(vertex, vertexInfo);
    // Usage is written before linkage is checked, so a pair that fails to link has already
    // replaced it.
    copyUsage(fragmentInfo, vertexInfo, program.usage());
    return TshlValidator::checkLinkage(fragmentInfo, vertexInfo, errors) != 0;
}

} // namespace render
