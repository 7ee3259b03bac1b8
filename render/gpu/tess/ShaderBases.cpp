/*
 * The setters widen their values to four floats and hand them to the virtual setConstants as one
 * constant, so a subclass supplies the actual write.
 */
#include "render/gpu/tess/ShaderBases.h"

namespace render {

void ProgramConstantsBase::setColor(int32_t reg, const uint32_t* argb)
{
    constexpr float kByte = 0.003921569f;
    const uint32_t word = *argb;
    // The lowest byte lands in the first component: 0x80ff0000 becomes about (0, 0, 1, 0.5).
    const float values[4] = {float(word & 0xff) * kByte, float((word >> 8) & 0xff) * kByte,
        float((word >> 16) & 0xff) * kByte, float(word >> 24) * kByte};
    setConstants(reg, values, 1);
}

void ProgramConstantsBase::setFloat1(int32_t reg, float x)
{
    const float values[4] = {x, 0, 0, 0};
    setConstants(reg, values, 1);
}

void ProgramConstantsBase::setFloat2(int32_t reg, float x, float y)
{
    const float values[4] = {x, y, 0, 0};
    setConstants(reg, values, 1);
}

void ProgramConstantsBase::setFloat3(int32_t reg, float x, float y, float z)
{
    const float values[4] = {x, y, z, 0};
    setConstants(reg, values, 1);
}

std::string ProgramConstantsBase::registerName(bool fragment, int32_t index) const
{
    std::string name = fragment ? "fc" : "vc";
    // Six digits fit whole; index 1234567 is cut to the same name as 123456.
    name += std::to_string(index);
    // Program text names registers in at most eight characters.
    if (name.size() > 8)
        name.resize(8);
    return name;
}

} // namespace render
