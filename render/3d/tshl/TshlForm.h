#pragma once
// The two forms a TSHL program is checked in. External programs come from
// movie code; the internal form is the optimiser's own output, which may
// use its extra register types and sampler flag. The validator runs one
// path for both and asks these predicates where they differ.

#include "render/3d/tshl/TshlProgramBytes.h"

#include <cstdint>

namespace render {

struct TshlForm {
    bool internal = false;

    // Register-type bits that must be clear: types of 16 and up are
    // reserved externally, the internal form uses them up to 31.
    uint8_t reservedTypeBits() const { return internal ? 0xE0 : 0xF0; }
    // Sampler special-flag bits refused: only 4 externally; 8 too internally.
    uint8_t refusedSpecialFlags() const { return internal ? 0x03 : 0x0B; }
    // The literal, internal temporary, inline temporary and address types.
    bool acceptsInternalRegisters() const { return internal; }
    // A single-source opcode other than "mov" may not read a constant.
    bool refusesSingleConstantSource() const { return !internal; }
    bool limitsTokens() const { return !internal; }
    // A temporary read must have every swizzled component written, except
    // in internal fragment programs, where any write of it suffices.
    bool needsEveryReadComponent(TshlShaderType shader) const
    {
        return !(internal && shader == TshlShaderType::Fragment);
    }
};

inline bool tshlIsInternalType(uint8_t type)
{
    return type == TshlRegisterTypes::kLiteral || type == TshlRegisterTypes::kInternalTemporary
        || type == TshlRegisterTypes::kInlineTemporary || type == TshlRegisterTypes::kAddress;
}

} // namespace render
