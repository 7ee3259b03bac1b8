#pragma once
// Reads back what GL samples from a texture: one level of a 2D texture
// drawn with texelFetch into an RGBA8 framebuffer and read as RGBA bytes,
// rows from the top of the level. Works for every format the sampler can
// read (compressed and packed ones included), on a current GL ES 3 context.

#include "tests/render/3d/gl/SampledTexels.h"

#include <cstdint>
#include <vector>

namespace render::test {

class TextureTexels {
public:
    // Level 'level' (width x height texels) of 2D texture 'name'.
    std::vector<uint8_t> read(uint32_t name, int32_t level, int32_t width, int32_t height) const
    {
        const eagl::GlFunctions& gl = eagl::gl();
        return m_texels.draw(
            width, height,
            [&](uint32_t program) {
                gl.glBindTexture(GL_TEXTURE_2D, name);
                gl.glUniform1i(gl.glGetUniformLocation(program, "t"), 0);
                gl.glUniform1i(gl.glGetUniformLocation(program, "lod"), level);
            },
            [&] { gl.glBindTexture(GL_TEXTURE_2D, 0); });
    }

private:
    SampledTexels m_texels { "#version 300 es\n"
                             "precision highp float;\n"
                             "uniform highp sampler2D t;\n"
                             "uniform int lod;\n"
                             "out vec4 colour;\n"
                             "void main() { colour = texelFetch(t, ivec2(gl_FragCoord.xy), lod); }\n" };
};

} // namespace render::test
