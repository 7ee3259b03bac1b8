/*
 * Compiles two shaders, links them into one program and reports failure through a return of 0 plus
 * a message. buildGlProgram runs compile for the vertex source, then for the fragment source only
 * if the first succeeded. Both go through the table from gl(), so it must be loaded and a context
 * current. 'error' is written only on failure.
 */
#include "platform/eagl/GlProgramBuild.h"

#include "platform/eagl/GlFunctions.h"

namespace eagl {

namespace {

GLuint compile(GLenum kind, const char* source, std::string& error)
{
    const GlFunctions& g = gl();
    const GLuint shader = g.glCreateShader(kind);
    g.glShaderSource(shader, 1, &source, nullptr);
    g.glCompileShader(shader);
    GLint done = GL_FALSE;
    g.glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (done == GL_TRUE)
        return shader;
    // A longer driver log is cut to 511 characters and the terminator.
    char log[512] = {};
    g.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "the vertex shader" : "the fragment shader") + " does not compile: " + log;
    g.glDeleteShader(shader);
    return 0;
}

} // namespace

uint32_t buildGlProgram(const char* vertexSource, const char* fragmentSource,
    std::initializer_list<GlAttributeLocation> attributes, std::string& error)
{
    const GlFunctions& g = gl();
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    const GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, fragmentSource, error) : 0;
    // A zero fragment means either shader failed; only a vertex shader that did compile is left to
    // delete.
    if (!fragment) {
        if (vertex)
            g.glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = g.glCreateProgram();
    g.glAttachShader(program, vertex);
    g.glAttachShader(program, fragment);
    // Attribute locations take effect at the next link, so binding them after glLinkProgram would
    // leave the driver's own choice in force.
    for (const GlAttributeLocation& a : attributes)
        g.glBindAttribLocation(program, a.location, a.name);
    g.glLinkProgram(program);
    // A shader marked for deletion lives on while attached, so detaching first lets both go now
    // rather than with the program.
    g.glDetachShader(program, vertex);
    g.glDetachShader(program, fragment);
    g.glDeleteShader(vertex);
    g.glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    g.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    char log[512] = {};
    g.glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("the program does not link: ") + log;
    g.glDeleteProgram(program);
    return 0;
}

} // namespace eagl
