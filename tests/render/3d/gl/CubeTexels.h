#pragma once
// Reads back what GL samples from one face of a cube texture: the face's
// level drawn with textureLod along the direction of each texel centre
// into an RGBA8 framebuffer and read as RGBA bytes, row 0 being the face
// image's row 0. Works for every format the sampler can read (compressed
// ones included), on a current GL ES 3 context.

#include "tests/render/3d/gl/SampledTexels.h"

#include <cstdint>
#include <vector>

namespace render::test {

class CubeTexels {
public:
    // Level 'level' ('edge' texels square) of face 'face' of cube 'name',
    // nearest-filtered.
    std::vector<uint8_t> read(uint32_t name, int32_t face, int32_t level, int32_t edge) const
    {
        const eagl::GlFunctions& gl = eagl::gl();
        return m_texels.draw(
            edge, edge,
            [&](uint32_t program) {
                gl.glBindTexture(GL_TEXTURE_CUBE_MAP, name);
                gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
                gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                gl.glUniform1i(gl.glGetUniformLocation(program, "t"), 0);
                gl.glUniform1i(gl.glGetUniformLocation(program, "face"), face);
                gl.glUniform1f(gl.glGetUniformLocation(program, "lod"), float(level));
                gl.glUniform1f(gl.glGetUniformLocation(program, "size"), float(edge));
            },
            [&] { gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0); });
    }

private:
    // The directions of the cube-map face selection table, from the face
    // coordinates sc, tc in [-1, 1].
    SampledTexels m_texels { "#version 300 es\n"
                             "precision highp float;\n"
                             "uniform highp samplerCube t;\n"
                             "uniform int face;\n"
                             "uniform float lod;\n"
                             "uniform float size;\n"
                             "out vec4 colour;\n"
                             "void main() {\n"
                             "  vec2 c = gl_FragCoord.xy / size * 2.0 - 1.0;\n"
                             "  vec3 d;\n"
                             "  if (face == 0) d = vec3(1.0, -c.y, -c.x);\n"
                             "  else if (face == 1) d = vec3(-1.0, -c.y, c.x);\n"
                             "  else if (face == 2) d = vec3(c.x, 1.0, c.y);\n"
                             "  else if (face == 3) d = vec3(c.x, -1.0, -c.y);\n"
                             "  else if (face == 4) d = vec3(c.x, -c.y, 1.0);\n"
                             "  else d = vec3(-c.x, -c.y, -1.0);\n"
                             "  colour = textureLod(t, d, lod);\n"
                             "}\n" };
};

} // namespace render::test
