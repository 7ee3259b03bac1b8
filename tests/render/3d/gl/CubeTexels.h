#pragma once
// Reads back what GL samples from one face of a cube texture: the face's
// level drawn with textureLod along the direction of each texel centre
// into an RGBA8 framebuffer and read as RGBA bytes, row 0 being the face
// image's row 0. Works for every format the sampler can read (compressed
// ones included), on a current GL ES 3 context.

#include "platform/eagl/GlFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace render::test {

class CubeTexels {
public:
    CubeTexels()
    {
        const eagl::GlFunctions& gl = eagl::gl();
        const GLuint vertex = compile(GL_VERTEX_SHADER, "#version 300 es\n"
                                                        "void main() {\n"
                                                        "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), "
                                                        "float((gl_VertexID & 2) * 2 - 1));\n"
                                                        "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                                        "}\n");
        // The directions of the cube-map face selection table, from the
        // face coordinates sc, tc in [-1, 1].
        const GLuint fragment = compile(GL_FRAGMENT_SHADER,
                                        "#version 300 es\n"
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
                                        "}\n");
        m_program = gl.glCreateProgram();
        gl.glAttachShader(m_program, vertex);
        gl.glAttachShader(m_program, fragment);
        gl.glLinkProgram(m_program);
        GLint linked = 0;
        gl.glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
        gl.glDeleteShader(vertex);
        gl.glDeleteShader(fragment);
    }
    ~CubeTexels() { eagl::gl().glDeleteProgram(m_program); }

    // Level 'level' ('edge' texels square) of face 'face' of cube 'name',
    // nearest-filtered.
    std::vector<uint8_t> read(uint32_t name, int32_t face, int32_t level, int32_t edge) const
    {
        const eagl::GlFunctions& gl = eagl::gl();
        GLuint target = 0, framebuffer = 0;
        gl.glGenTextures(1, &target);
        gl.glBindTexture(GL_TEXTURE_2D, target);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, edge, edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, edge, edge);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glUseProgram(m_program);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glUniform1i(gl.glGetUniformLocation(m_program, "t"), 0);
        gl.glUniform1i(gl.glGetUniformLocation(m_program, "face"), face);
        gl.glUniform1f(gl.glGetUniformLocation(m_program, "lod"), float(level));
        gl.glUniform1f(gl.glGetUniformLocation(m_program, "size"), float(edge));
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> rgba(size_t(edge) * size_t(edge) * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, edge, edge, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        gl.glUseProgram(0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteTextures(1, &target);
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return rgba;
    }

private:
    static GLuint compile(GLenum type, const char* source)
    {
        const eagl::GlFunctions& gl = eagl::gl();
        const GLuint shader = gl.glCreateShader(type);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint compiled = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            char log[1024] = {};
            gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            ADD_FAILURE() << log;
        }
        return shader;
    }

    GLuint m_program = 0;
};

} // namespace render::test
