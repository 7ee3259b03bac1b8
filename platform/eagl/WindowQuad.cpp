/*
 * Draws a texture as a four-corner strip over a rectangle of the window. draw and drawPicture
 * differ only in the callback that fills the texture; drawWith does the rest. It first captures
 * the GL state in a SavedState, whose destructor restores it on each way out, including a failed
 * program build. The program, corner buffer and texture are made on first use and kept until the
 * WindowQuad is destroyed, which needs their context current.
 */
#include "platform/eagl/WindowQuad.h"

#include "platform/eagl/GlFunctions.h"
#include "platform/eagl/GlProgramBuild.h"

#include <cstring>

namespace eagl {

namespace {

// Corners run from -1 to 1 and texture coordinates from 0 to 1, so -1 becomes 0 and 1 becomes 1.
// The viewport, not the shader, places the quad in the window.
constexpr const char* kVertexShader = R"(attribute vec2 corner;
varying vec2 texel;
void main() {
    texel = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Alpha is forced to 1, so transparency in the picture never reaches the window's framebuffer.
constexpr const char* kFragmentShader = R"(#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec2 texel;
uniform sampler2D picture;
void main() {
    gl_FragColor = vec4(texture2D(picture, texel).rgb, 1.0);
}
)";

// The state the quad's draw changes, read before it and put back after.
class SavedState {
public:
    explicit SavedState(bool instancing) : m_instancing(instancing)
    {
        const GlFunctions& g = gl();
        g.glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        g.glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        // The texture binding belongs to the active unit. Unit 0 is selected before the query and
        // stays active for the draw, which samples from it.
        g.glActiveTexture(GL_TEXTURE0);
        g.glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
        g.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_arrayBuffer);
        g.glGetIntegerv(GL_VIEWPORT, m_viewport);
        g.glGetBooleanv(GL_COLOR_WRITEMASK, m_colourMask);
        for (size_t i = 0; i < kSwitches; ++i)
            m_on[i] = g.glIsEnabled(kSwitch[i]);
        g.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &m_attribute.enabled);
        g.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &m_attribute.size);
        g.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &m_attribute.type);
        g.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &m_attribute.normalized);
        g.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &m_attribute.stride);
        g.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &m_attribute.buffer);
        // An ES 2 context does not know the divisor query, so it is made only when the caller
        // found ES 3.
        if (instancing)
            g.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &m_attribute.divisor);
        g.glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &m_attribute.pointer);
    }
    ~SavedState()
    {
        const GlFunctions& g = gl();
        // glVertexAttribPointer records whichever array buffer is bound at the call. The
        // attribute's own buffer must therefore be bound first, and the general array buffer
        // binding is restored only afterwards.
        g.glBindBuffer(GL_ARRAY_BUFFER, GLuint(m_attribute.buffer));
        g.glVertexAttribPointer(0, m_attribute.size, GLenum(m_attribute.type), GLboolean(m_attribute.normalized), m_attribute.stride,
                                m_attribute.pointer);
        if (m_instancing)
            g.glVertexAttribDivisor(0, GLuint(m_attribute.divisor));
        if (m_attribute.enabled)
            g.glEnableVertexAttribArray(0);
        else
            g.glDisableVertexAttribArray(0);
        g.glBindBuffer(GL_ARRAY_BUFFER, GLuint(m_arrayBuffer));
        for (size_t i = 0; i < kSwitches; ++i)
            (m_on[i] ? g.glEnable : g.glDisable)(kSwitch[i]);
        g.glColorMask(m_colourMask[0], m_colourMask[1], m_colourMask[2], m_colourMask[3]);
        g.glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        // Unit 0 is still active here, so its texture goes back before the caller's active unit is
        // selected again.
        g.glBindTexture(GL_TEXTURE_2D, GLuint(m_texture));
        g.glActiveTexture(GLenum(m_activeTexture));
        g.glUseProgram(GLuint(m_program));
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    // drawWith disables this same set. A switch added there must be added here too, or it would
    // stay off after the draw.
    static constexpr GLenum kSwitch[] = { GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST,
                                          GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, GL_DITHER };
    static constexpr size_t kSwitches = sizeof kSwitch / sizeof kSwitch[0];
    bool m_instancing;
    GLint m_program = 0, m_activeTexture = GL_TEXTURE0, m_texture = 0, m_arrayBuffer = 0;
    GLint m_viewport[4] = {};
    GLboolean m_colourMask[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
    GLboolean m_on[kSwitches] = {};
    struct {
        GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0, divisor = 0;
        void* pointer = nullptr;
    } m_attribute;
};

} // namespace

WindowQuad::~WindowQuad()
{
    const GlFunctions& g = gl();
    if (m_program)
        g.glDeleteProgram(m_program);
    if (m_buffer)
        g.glDeleteBuffers(1, &m_buffer);
    if (m_texture)
        g.glDeleteTextures(1, &m_texture);
}

bool WindowQuad::makeProgram()
{
    // After a failed build this returns false at once, without compiling again on each present;
    // m_error keeps the first message.
    if (m_program || m_failed)
        return m_program != 0;
    // Set before the attempt and cleared only at the end, so the early return below leaves the
    // failure recorded.
    m_failed = true;
    const GlFunctions& g = gl();
    std::string error;
    const GLuint program = buildGlProgram(kVertexShader, kFragmentShader, { { 0, "corner" } }, error);
    if (!program) {
        m_error = "the window quad: " + error;
        return false;
    }
    m_program = program;
    m_sampler = g.glGetUniformLocation(program, "picture");
    // Strip order: bottom left, bottom right, top left, top right, which makes two triangles
    // covering the viewport.
    static constexpr GLfloat kCorners[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    GLint bound = 0;
    g.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    g.glGenBuffers(1, &m_buffer);
    g.glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    g.glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    g.glBindBuffer(GL_ARRAY_BUFFER, GLuint(bound));
    m_failed = false;
    return true;
}

bool WindowQuad::draw(uint32_t framebuffer, int32_t width, int32_t height, const WindowPlacement& placed, int32_t windowHeight)
{
    return drawWith(placed, windowHeight, [&] {
        const GlFunctions& g = gl();
        // The copy reads from the bound framebuffer, so the source is bound first; binding 0
        // afterwards sends the quad to the window.
        g.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // The texture's storage is redefined on each call, so a changed drawable size needs no
        // tracking.
        g.glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    });
}

// Binds no framebuffer itself, so the window's must already be bound for drawing.
bool WindowQuad::drawPicture(const WindowPicture& picture, const WindowPlacement& placed, int32_t windowHeight)
{
    return drawWith(placed, windowHeight, [&] {
        const GlFunctions& g = gl();
        GLint alignment = 4;
        g.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        // RGBA rows are multiples of 4 bytes, so 4 adds no padding. Under a caller's 8, a row 3
        // pixels wide would be read as 16 bytes instead of 12. SavedState does not cover this
        // setting, so it is put back here.
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba);
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    });
}

bool WindowQuad::drawWith(const WindowPlacement& placed, int32_t windowHeight, const std::function<void()>& fill)
{
    const GlFunctions& g = gl();
    // Attribute divisors are ES 3's.
    if (!m_versionRead) {
        const auto* version = reinterpret_cast<const char*>(g.glGetString(GL_VERSION));
        // The prefix is 10 characters long, so version[10] is the major version digit. The answer
        // is read once and kept, which ties this object to one context.
        m_instancing = version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
        m_versionRead = true;
    }
    const SavedState saved(m_instancing);
    if (!makeProgram())
        return false;
    // The picture into the texture (its rows stay bottom up, as the quad
    // samples them).
    if (!m_texture)
        g.glGenTextures(1, &m_texture);
    g.glBindTexture(GL_TEXTURE_2D, m_texture);
    fill();
    const GLint filter = placed.wholeMultiples ? GL_NEAREST : GL_LINEAR;
    // The default minifying filter expects mipmaps, which this texture lacks, and ES 2 samples
    // sizes that are not powers of two only with clamped edges. Without these settings the quad
    // could come out black.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    for (GLenum off : { GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL,
                        GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, GL_DITHER })
        g.glDisable(off);
    g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // GL counts rows from the bottom, the placement from the top. With a window 701 high, y 110
    // and height 480, the viewport starts at row 111.
    g.glViewport(placed.x, windowHeight - placed.y - placed.height, placed.width, placed.height);
    g.glUseProgram(m_program);
    g.glUniform1i(m_sampler, 0);
    g.glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // The null pointer means offset 0 in m_buffer, which must be bound at this point.
    g.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // A divisor left by the caller would give all four vertices the same corner.
    if (m_instancing)
        g.glVertexAttribDivisor(0, 0);
    g.glEnableVertexAttribArray(0);
    g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return true;
}

} // namespace eagl
