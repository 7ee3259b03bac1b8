/*
 * Applies a 4 x 5 colour matrix in a single pass of the image's own size. The shader text is the
 * same for every matrix, so one key serves all and only the uniforms change.
 */
#include "render/gpu/filters/ColorMatrixProgram.h"

#include "render/3d/tshl/GlslProgram.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"

namespace render::gpu {

ColorMatrixProgram::ColorMatrixProgram(GpuDisplayRenderer* renderer, const ColorMatrixEffect& filter)
    : GpuFilterProgram(renderer)
    , m_filter(filter)
{
}

int32_t ColorMatrixProgram::passCount(const FilterRect&, const FilterRect&) { return 1; }

void ColorMatrixProgram::setupPass(int32_t, const FilterRect& rect, FilterRect&, FilterPass& pass)
{
    pass.key = kKey;
    pass.srcRect = rect;
    pass.dstRect = {0, 0, rect.width(), rect.height()};
    setOutput(pass);
}

void ColorMatrixProgram::emitPassShader(int32_t, const FilterPass&, ShaderBackEnd& builder)
{
    builder.appendSource(1, "uniform mat4 u_colorFilterMatrix;\nuniform vec4 u_colorFilterBias;\n");
    // Alpha 0 yields black instead of a division by zero. The vector stands left of the matrix, so
    // each result channel is a dot product with one column.
    builder.appendHeader(1, "cur_color.rgb *= (cur_color.a == 0.0) ? 0.0 : (1.0 / cur_color.a);\n"
                            "cur_color = cur_color*u_colorFilterMatrix + u_colorFilterBias;\n"
                            "cur_color.rgb = cur_color.rgb * cur_color.aaa;\n");
}

void ColorMatrixProgram::uniformValues(const ColorMatrixEffect& filter, float matrix[16], float bias[4])
{
    // Each filter row has four factors and then its offset: row 1 puts elements 5 to 8 into
    // matrix[4] to matrix[7], and element 9 into bias[1]. An offset of 64 becomes 0.25.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            matrix[row * 4 + column] = filter.matrix[row * 5 + column];
        bias[row] = filter.matrix[row * 5 + 4] / 256.0f;
    }
}

void ColorMatrixProgram::setPassUniforms(int32_t, float, float, float, float, const FilterPass&, GlslProgram& program)
{
    float matrix[16];
    float bias[4];
    uniformValues(m_filter, matrix, bias);
    program.setMatrix4Array("u_colorFilterMatrix", matrix, 1);
    program.setFloat4Array("u_colorFilterBias", bias, 1);
}

} // namespace render::gpu
