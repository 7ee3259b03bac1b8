/*
 * Manages the shader filter's counted program, its bounds and its copies; references are taken and
 * dropped in setShader alone, which the destructor and clone both go through.
 */
#include "render/bitmaps/filters/ShaderEffect.h"

namespace render {

ShaderEffect::~ShaderEffect() { setShader(nullptr, nullptr); }

void ShaderEffect::setShader(const void* shader, ShaderProgramData* program)
{
    // Taken before the release, so setting the same program again cannot drop its last reference.
    if (program)
        program->addRef();
    if (m_program)
        m_program->release();
    m_program = program;
    m_shader = shader;
}

void ShaderEffect::computeBounds(const SRECT&, const SRECT& inRect, SRECT& outRect, int32_t unitsPerPixel,
                                 const FilterScale&)
{
    // With 20 units per pixel and a left extension of 2, an xmin of 100 becomes 60.
    outRect = { inRect.xmin - unitsPerPixel * leftExtension, inRect.xmax + unitsPerPixel * rightExtension,
                inRect.ymin - unitsPerPixel * topExtension, inRect.ymax + unitsPerPixel * bottomExtension };
}

std::unique_ptr<FilterEffect> ShaderEffect::clone() const
{
    auto copy = std::make_unique<ShaderEffect>(m_owner);
    copy->setShader(m_shader, m_program);
    copy->leftExtension = leftExtension;
    copy->rightExtension = rightExtension;
    copy->topExtension = topExtension;
    copy->bottomExtension = bottomExtension;
    return copy;
}

bool ShaderEffect::equals(const FilterEffect& other) const
{
    // The id test must come first, as it makes the cast valid.
    return other.filterId() == FilterId::Shader && static_cast<const ShaderEffect&>(other).m_shader == m_shader;
}

} // namespace render
