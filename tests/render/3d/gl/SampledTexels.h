#pragma once
// What the texel read-backs share: a program of a full-screen triangle
// and a given fragment shader, drawn into an RGBA8 framebuffer of the size
// asked for and read back as RGBA bytes, rows from the bottom of the
// framebuffer (row 0 is gl_FragCoord.y 0.5). On a current GL ES 3 context.

#include "platform/eagl/GlFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace render::test {

class SampledTexels {
public:
    explicit SampledTexels(const char* fragmentSource)
    {
        const eagl::GlFunctions& gl = eagl::gl();
        const GLuint vertex = compile(GL_VERTEX_SHADER, "#version 300 es\n"
                                                        "void main() {\n"
                                                        "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), "
                                                        "float((gl_VertexID & 2) * 2 - 1));\n"
                                                        "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                                        "}\n");
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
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
    ~SampledTexels() { eagl::gl().glDeleteProgram(m_program); }
    SampledTexels(const SampledTexels&) = delete;
    SampledTexels& operator=(const SampledTexels&) = delete;

    // Draws with the program current, after 'bind' has bound the sampled
    // texture on unit 0 and set the uniforms; 'unbind' runs after the read.
    std::vector<uint8_t> draw(int32_t width, int32_t height, const std::function<void(uint32_t program)>& bind,
                              const std::function<void()>& unbind) const
    {
        const eagl::GlFunctions& gl = eagl::gl();
        GLuint target = 0, framebuffer = 0;
        gl.glGenTextures(1, &target);
        gl.glBindTexture(GL_TEXTURE_2D, target);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glViewport(0, 0, width, height);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glUseProgram(m_program);
        gl.glActiveTexture(GL_TEXTURE0);
        bind(m_program);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        unbind();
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
