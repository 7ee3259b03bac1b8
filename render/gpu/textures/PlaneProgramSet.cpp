/*
 * Draws textured quads, mostly image planes, with one GL program per plane type, built when that
 * type is first drawn. drawPlane picks the binding, turns its rectangles into four vertices and
 * passes them to draw, which fetches the program, sends uniforms that differ from the last ones
 * sent, and issues the triangles. The caches are indexed by type and describe the programs in
 * m_programs, so they must be reset whenever those names go. These calls need a current GL
 * context, apart from restore and resetCaches, which only touch the caches.
 */
#include "render/gpu/textures/PlaneProgramSet.h"

#include "platform/eagl/GlFunctions.h"

#include <cstring>
#include <string_view>

namespace render {

using eagl::gl;

namespace {

// proj holds the scale in xy and the offset in zw. For a target 200 wide, a scale of 0.01 and an
// offset of -1 take x = 0 to -1 and x = 200 to 1.
constexpr const char* kVertexShader = "attribute highp vec2 pos;\n"
                                      "attribute highp vec2 tex0;\n"
                                      "varying highp vec2 _TexCoord0;\n"
                                      "uniform highp vec4 proj;\n"
                                      "void main() {\n"
                                      "    gl_Position = vec4(pos.x * proj.x + proj.z, pos.y * proj.y + proj.w, 0.0, 1.0);\n"
                                      "    _TexCoord0 = tex0;\n"
                                      "}\n";

// These macros are joined to the neighbouring string literals. PLANE_MATRIX closes main's brace,
// so it must end a source, and it expects a vec4 named c.
#define PLANE_HEAD "precision mediump float;\nvarying highp vec2 _TexCoord0;\n"
// The colour matrix's last column holds the offsets; alpha is opaque.
#define PLANE_MATRIX "    c += mat[3];\n    gl_FragColor = c.r * mat[0] + c.b * mat[1] + c.g * mat[2];\n    gl_FragColor.a = 1.0;\n}\n"

constexpr const char* kTexel = PLANE_HEAD "uniform sampler2D s0;\n"
                                          "void main() { gl_FragColor = texture2D(s0, _TexCoord0); }\n";
constexpr const char* kSwappedTexel = PLANE_HEAD "uniform sampler2D s0;\n"
                                                 "void main() { gl_FragColor = texture2D(s0, _TexCoord0).bgra; }\n";
constexpr const char* kRectangleTexel = PLANE_HEAD "uniform sampler2DRect s0;\n"
                                                   "void main() { gl_FragColor = texture2DRect(s0, _TexCoord0); }\n";
// Luma goes to c.r; the second texture supplies c.g from its red and c.b from its alpha, as a
// two-channel luminance-alpha texture delivers them.
constexpr const char* kTwoPlaneYuv = PLANE_HEAD "uniform sampler2D s0;\nuniform sampler2D s1;\nuniform lowp mat4 mat;\n"
                                                "void main() {\n"
                                                "    lowp vec4 c = vec4(0.0);\n"
                                                "    c.r = texture2D(s0, _TexCoord0).r;\n"
                                                "    lowp vec4 chroma = texture2D(s1, _TexCoord0);\n"
                                                "    c.g = chroma.r;\n"
                                                "    c.b = chroma.a;\n" PLANE_MATRIX;
constexpr const char* kThreePlaneYuv = PLANE_HEAD
    "uniform sampler2D s0;\nuniform sampler2D s1;\nuniform sampler2D s2;\nuniform lowp mat4 mat;\n"
    "void main() {\n"
    "    lowp vec4 c = vec4(0.0);\n"
    "    c.r = texture2D(s0, _TexCoord0).r;\n"
    "    c.g = texture2D(s1, _TexCoord0).r;\n"
    "    c.b = texture2D(s2, _TexCoord0).r;\n" PLANE_MATRIX;
constexpr const char* kPackedYuv = PLANE_HEAD "uniform sampler2D s0;\nuniform lowp mat4 mat;\n"
                                              "void main() {\n"
                                              "    lowp vec4 c = texture2D(s0, _TexCoord0);\n" PLANE_MATRIX;
// GLSL wants the extension directive before any other code, so it stands ahead of PLANE_HEAD.
constexpr const char* kExternalImage = "#extension GL_OES_EGL_image_external : require\n" PLANE_HEAD
                                       "uniform samplerExternalOES s0;\n"
                                       "void main() { gl_FragColor = texture2D(s0, _TexCoord0); }\n";

#undef PLANE_HEAD
#undef PLANE_MATRIX

// draw derives the names s0, s1 and so on from the count, so a source must number its samplers
// from s0 without gaps.
struct FragmentProgram {
    const char* source;
    int32_t samplers;
};

// Types that share a source still get a program each, because the cache is by type. A number not
// listed, such as 5, yields a null source, and draw then does nothing.
FragmentProgram fragmentOf(int32_t type)
{
    switch (type) {
    case 0:
    case 3:
    case 4: return {kTexel, 1};
    case 1: return {kSwappedTexel, 1};
    case 2: return {kRectangleTexel, 1};
    case 9: return {kTwoPlaneYuv, 2};
    case 12: return {kThreePlaneYuv, 3};
    case 13: return {kPackedYuv, 1};
    case 14: return {kExternalImage, 1};
    default: return {nullptr, 0};
    }
}

// The compile status isn't read here: a shader that failed to compile makes the link fail, and
// program checks that.
GLuint compile(GLenum kind, const char* source)
{
    const eagl::GlFunctions& g = gl();
    GLuint shader = g.glCreateShader(kind);
    if (!shader)
        return 0;
    g.glShaderSource(shader, 1, &source, nullptr);
    g.glCompileShader(shader);
    return shader;
}

// The corners come in the order top left, top right, bottom left, bottom right, so the two
// triangles share the diagonal from 0 to 3.
constexpr uint16_t kQuadIndices[6] = {0, 1, 3, 0, 3, 2};

} // namespace

PlaneProgramSet::~PlaneProgramSet() = default;

// Zero is what GL gives the uniforms of a freshly linked program, so the zeroed projection and
// matrix caches match a new program. Locations become kUnknown because they hold only for the
// program they were read from.
void PlaneProgramSet::resetCaches()
{
    m_programs.fill(0);
    m_samplerCounts.fill(0);
    m_positionLocations.fill(kUnknown);
    m_texCoordLocations.fill(kUnknown);
    m_projectionLocations.fill(kUnknown);
    m_matrixLocations.fill(kUnknown);
    for (auto& samplers : m_samplerLocations)
        samplers.fill(kUnknown);
    for (auto& p : m_lastProjection)
        p.fill(0);
    for (auto& m : m_lastMatrix)
        m.fill(0);
    m_lastSamplerUnit.fill(kUnknown);
}

// Returns the cached program or builds it. A failed build stores 0, which is also the mark for not
// built, so the next call tries again.
uint32_t PlaneProgramSet::program(int32_t type)
{
    if (!valid(type))
        return 0;
    const size_t t = size_t(type);
    if (m_programs[t])
        return m_programs[t];
    const FragmentProgram fragment = fragmentOf(type);
    if (!fragment.source)
        return 0;
    m_samplerCounts[t] = fragment.samplers;
    const eagl::GlFunctions& g = gl();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint pixel = vertex ? compile(GL_FRAGMENT_SHADER, fragment.source) : 0;
    GLuint linked = 0;
    if (vertex && pixel) {
        linked = g.glCreateProgram();
        if (linked) {
            g.glAttachShader(linked, vertex);
            g.glAttachShader(linked, pixel);
            g.glLinkProgram(linked);
            GLint status = GL_FALSE;
            g.glGetProgramiv(linked, GL_LINK_STATUS, &status);
            if (status != GL_TRUE) {
                g.glDeleteProgram(linked);
                linked = 0;
            }
        }
    }
    // The shaders can be deleted after linking: GL keeps an attached shader until its program lets
    // go of it.
    if (vertex)
        g.glDeleteShader(vertex);
    if (pixel)
        g.glDeleteShader(pixel);
    m_programs[t] = linked;
    return linked;
}

// Needs a linked program in m_programs for this type. Each name is looked up only while its
// location is still kUnknown.
void PlaneProgramSet::lookUpLocations(int32_t type)
{
    const size_t t = size_t(type);
    const GLuint p = m_programs[t];
    const eagl::GlFunctions& g = gl();
    if (m_positionLocations[t] == kUnknown)
        m_positionLocations[t] = g.glGetAttribLocation(p, "pos");
    if (m_texCoordLocations[t] == kUnknown)
        m_texCoordLocations[t] = g.glGetAttribLocation(p, "tex0");
    if (m_projectionLocations[t] == kUnknown)
        m_projectionLocations[t] = g.glGetUniformLocation(p, "proj");
    if (m_matrixLocations[t] == kUnknown)
        m_matrixLocations[t] = g.glGetUniformLocation(p, "mat");
}

void PlaneProgramSet::draw(const Projection& projection, const Quad& vertices, const ColorMatrix* matrix,
    float lumaOffset, int32_t blend, int32_t type)
{
    const GLuint p = program(type);
    if (!p)
        return;
    const size_t t = size_t(type);
    const eagl::GlFunctions& g = gl();
    lookUpLocations(type);
    // glUniform calls act on the program in use, so this has to come before them.
    g.glUseProgram(p);
    // With no buffers bound, GL takes the vertex and index pointers as client memory addresses
    // instead of buffer offsets. The vertices are read at glDrawElements, so they must live until
    // then.
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const float*>(vertices.data());
    // A vertex is four floats: the position at 0 and the texture coordinate at 2, both stepped by
    // sizeof(Vertex).
    for (const auto& [location, offset] : {std::pair {m_positionLocations[t], 0}, std::pair {m_texCoordLocations[t], 2}}) {
        if (location < 0)
            continue;
        g.glVertexAttribPointer(GLuint(location), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offset);
        g.glEnableVertexAttribArray(GLuint(location));
    }
    if (projection != m_lastProjection[t]) {
        g.glUniform4f(m_projectionLocations[t], projection[0], projection[1], projection[2], projection[3]);
        m_lastProjection[t] = projection;
    }
    // The plain texel programs have no mat uniform; GL reports -1 for it and the matrix is
    // skipped.
    if (matrix && m_matrixLocations[t] >= 0 && *matrix != m_lastMatrix[t]) {
        const ColorMatrix& m = *matrix;
        // Column-major: the matrix's columns, then the offsets. Texels
        // hold code / 255, so the offsets are in the same unit: chroma's
        // zero is code 128 (a bias of 0.5 would shift blue by one level).
        const float columns[16] = {m[0], m[3], m[6], 0, m[1], m[4], m[7], 0, m[2], m[5], m[8], 0,
            -lumaOffset / 255.0f, -128.0f / 255.0f, -128.0f / 255.0f, 0};
        // GL ES 2 accepts only GL_FALSE for transpose, which is why the array is already laid out
        // by columns.
        g.glUniformMatrix4fv(m_matrixLocations[t], 1, GL_FALSE, columns);
        m_lastMatrix[t] = m;
    }
    for (int32_t i = 0; i < m_samplerCounts[t]; ++i) {
        int32_t& location = m_samplerLocations[t][size_t(i)];
        if (location == kUnknown) {
            const char name[3] = {'s', char('0' + i), 0};
            location = g.glGetUniformLocation(p, name);
        }
        // The cache holds one unit per type, so with several samplers each
        // is sent again.
        if (m_lastSamplerUnit[t] != i) {
            g.glUniform1i(location, i);
            m_lastSamplerUnit[t] = i;
        }
    }
    if (blend == 1) {
        // These factors suit colours already multiplied by their alpha.
        g.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        g.glEnable(GL_BLEND);
    } else {
        g.glDisable(GL_BLEND);
    }
    g.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuadIndices);
}

// False means the plane couldn't be drawn. True doesn't prove that it was: a frame source
// answering 0 also returns true, with plane.drawn left false.
bool PlaneProgramSet::drawPlane(Plane& plane, const Projection& projection)
{
    plane.drawn = false;
    PlaneTextureBinding* binding = plane.binding;
    if (plane.frameSource) {
        // A negative answer is a failure, 0 means nothing to draw this time, and a positive one
        // means the source's frameBinding replaces the plane's own.
        const int32_t ready = plane.frameSource->prepareFrame(plane.destination, plane.matrix.data(), plane.lumaOffset);
        if (ready < 0)
            return false;
        if (ready == 0)
            return true;
        binding = plane.frameSource->frameBinding();
    }
    if (!binding)
        return false;
    float sx = 0;
    float sy = 0;
    // The scale turns source positions into texture coordinates: with sx = 1 / 128, an x of 64
    // becomes 0.5.
    binding->texCoordScale(sx, sy);
    if (!binding->bind(0))
        return false;
    const PixelRect& d = plane.destination;
    const PixelRect& t = plane.source;
    // The order of the corners has to match kQuadIndices.
    const Quad vertices {{{float(d.x0), float(d.y0), float(t.x0) * sx, float(t.y0) * sy},
        {float(d.x1), float(d.y0), float(t.x1) * sx, float(t.y0) * sy},
        {float(d.x0), float(d.y1), float(t.x0) * sx, float(t.y1) * sy},
        {float(d.x1), float(d.y1), float(t.x1) * sx, float(t.y1) * sy}}};
    // Blend 0 turns blending off, so the plane overwrites what lies beneath it.
    draw(projection, vertices, &plane.matrix, plane.lumaOffset, 0, binding->programType());
    binding->unbind(0);
    binding->drawn(d);
    plane.drawn = true;
    return true;
}

void PlaneProgramSet::release()
{
    const eagl::GlFunctions& g = gl();
    for (uint32_t p : m_programs) {
        if (p)
            g.glDeleteProgram(p);
    }
    // The names are deleted first, since resetting the caches zeroes them.
    resetCaches();
}

// Unlike release it deletes nothing, and it builds nothing either: program makes each type again
// when it is next drawn.
bool PlaneProgramSet::restore()
{
    // The locations and the values sent belong to the programs that went,
    // so they are forgotten with the names: a rebuilt program starts with
    // its uniforms at zero.
    resetCaches();
    return true;
}

} // namespace render
