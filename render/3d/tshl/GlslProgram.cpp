/*
 * Turns two source strings into a linked GL program and uploads uniform values to it by name.
 * Control runs from setSources to compileAndLink, which leaves the handles, logs and outcome flags
 * in members, and then to resolveConstantLocations, which needs the linked program. The named
 * setters reach GL through withLocation and uniformLocation, sharing the sorted cache that
 * cacheLocation fills. GL applies a uniform value to the program currently in use, so use() has to
 * come before the setters.
 */
#include "render/3d/tshl/GlslProgram.h"

#include "platform/eagl/GlFunctions.h"

#include <algorithm>

namespace render {

namespace {

using eagl::gl;

std::string infoLog(uint32_t object, bool program)
{
    GLint size = 0;
    if (program)
        gl().glGetProgramiv(object, GL_INFO_LOG_LENGTH, &size);
    else
        gl().glGetShaderiv(object, GL_INFO_LOG_LENGTH, &size);
    // GL counts the terminating zero in this length, so 1 means an empty log.
    if (size <= 1)
        return {};
    std::string log(size_t(size), '\0');
    GLsizei written = 0;
    if (program)
        gl().glGetProgramInfoLog(object, size, &written, log.data());
    else
        gl().glGetShaderInfoLog(object, size, &written, log.data());
    // 'written' leaves out the terminating zero, so a log reported as 12 bytes is cut to 11
    // characters. The clamp keeps an odd driver answer from growing the string or giving a
    // negative size.
    log.resize(size_t(std::clamp<GLsizei>(written, 0, size)));
    return log;
}

} // namespace

std::string glslConstantName(bool fragment, bool asArray, int number)
{
    std::string name = fragment ? "fc" : "vc";
    if (asArray)
        return name + "arrr[" + std::to_string(number) + "]";
    return name + std::to_string(number);
}

GlslProgram::~GlslProgram()
{
    for (uint32_t shader : {m_vertexShader, m_fragmentShader}) {
        if (!shader)
            continue;
        // Detached first because GL only marks an attached shader for deletion and keeps it alive
        // until it is detached.
        if (m_program)
            gl().glDetachShader(m_program, shader);
        gl().glDeleteShader(shader);
    }
    if (m_program)
        gl().glDeleteProgram(m_program);
}

void GlslProgram::setSources(std::string vertex, std::string fragment)
{
    m_vertexSource = std::move(vertex);
    m_fragmentSource = std::move(fragment);
}

// Returns the shader, or 0 when creation or compilation fails. 'log' is written only once a shader
// object exists.
uint32_t GlslProgram::compileShader(uint32_t kind, const std::string& source, bool& compiled, std::string& log)
{
    compiled = false;
    const GLuint shader = gl().glCreateShader(kind);
    if (!shader)
        return 0;
    // The length leaves out trailing zero bytes.
    size_t length = source.size();
    while (length > 0 && source[length - 1] == '\0')
        --length;
    const GLchar* text = source.data();
    const GLint size = GLint(length);
    // With an explicit length GL does not look for a terminating zero.
    gl().glShaderSource(shader, 1, &text, &size);
    gl().glCompileShader(shader);
    GLint status = GL_FALSE;
    gl().glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // Read before the status test, since deleting a failed shader would lose its log. Warnings of
    // a successful compile are kept as well.
    log = infoLog(shader, false);
    if (status != GL_TRUE) {
        gl().glDeleteShader(shader);
        return 0;
    }
    compiled = true;
    return shader;
}

bool GlslProgram::compileAndLink(std::span<const GlslBinding> attributes)
{
    if (!m_fragmentSource.empty())
        m_fragmentShader = compileShader(GL_FRAGMENT_SHADER, m_fragmentSource, m_fragmentCompiled, m_fragmentLog);
    if (!m_vertexSource.empty())
        m_vertexShader = compileShader(GL_VERTEX_SHADER, m_vertexSource, m_vertexCompiled, m_vertexLog);
    // This true does not mean a link took place: m_program and m_linked are left as they were, 0
    // and false on a first call.
    if (!m_vertexShader && !m_fragmentShader)
        return true;
    m_program = gl().glCreateProgram();
    if (!m_program)
        return false;
    if (m_vertexShader)
        gl().glAttachShader(m_program, m_vertexShader);
    if (m_fragmentShader)
        gl().glAttachShader(m_program, m_fragmentShader);
    // GL applies attribute bindings at the next link, so this loop must stay ahead of
    // glLinkProgram.
    for (const GlslBinding& binding : attributes)
        gl().glBindAttribLocation(m_program, GLuint(binding.value), binding.name.c_str());
    gl().glLinkProgram(m_program);
    GLint status = GL_FALSE;
    gl().glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    m_linkLog = infoLog(m_program, true);
    m_linked = status == GL_TRUE;
    return m_linked;
}

int32_t GlslProgram::uncachedLocation(const char* name) const
{
    // Without a program the answer is -1, the same as for an unknown name, and GL is not called
    // with program 0.
    return m_program ? gl().glGetUniformLocation(m_program, name) : -1;
}

void GlslProgram::resolveConstantLocations()
{
    namespace S = GlslConstantSlots;
    if (!m_constantLocations)
        m_constantLocations = std::make_unique<int32_t[]>(S::kCount);
    int32_t* table = m_constantLocations.get();
    // Found only when the vertex stage declares its constants as one array. The answer decides
    // below whether register 7 is looked up as "vcarrr[7]" or "vc7".
    table[S::kConstantArray] = uncachedLocation("vcarrr");
    table[S::kHighestFragment] = -1;
    // Linkers drop unused uniforms, so gaps of -1 are normal. Numbers ascend, so the last hit is
    // the highest: with only fc0 and fc3 present the slot ends at 3. The loop fills slots 2 to
    // 201, just short of kHighestVertex at 202.
    for (int i = 0; i < kFragmentConstants; ++i) {
        table[S::kFirstFragment + i] = uncachedLocation(glslConstantName(true, false, i).c_str());
        if (table[S::kFirstFragment + i] != -1)
            table[S::kHighestFragment] = i;
    }
    const bool asArray = table[S::kConstantArray] != -1;
    table[S::kHighestVertex] = -1;
    for (int i = 0; i < kVertexConstants; ++i) {
        table[S::kFirstVertex + i] = uncachedLocation(glslConstantName(false, asArray, i).c_str());
        if (table[S::kFirstVertex + i] != -1)
            table[S::kHighestVertex] = i;
    }
    table[S::kYFlip] = uncachedLocation("yflip");
}

// Compares addresses, not text: equal names at two addresses take two entries, and a buffer
// refilled with another name would get the old location.
int32_t GlslProgram::uniformLocation(const char* name)
{
    const CacheEntry* begin = m_cache.data();
    const CacheEntry* end = begin + m_cacheCount;
    // std::less orders pointers into unrelated objects, which a plain < does not guarantee.
    // cacheLocation must sort with the same comparison.
    const CacheEntry* found = std::lower_bound(begin, end, name, [](const CacheEntry& entry, const char* key) {
        return std::less<const char*>()(entry.name, key);
    });
    if (found != end && found->name == name)
        return found->location;
    const int32_t location = uncachedLocation(name);
    // Misses are not cached, so an absent name asks GL on each call.
    if (location >= 0)
        cacheLocation(name, location);
    return location;
}

void GlslProgram::cacheLocation(const char* name, int32_t location)
{
    // A full cache evicts nothing; later names keep going to GL.
    if (m_cachingDisabled || m_cacheCount >= kCacheEntries)
        return;
    CacheEntry* end = m_cache.data() + m_cacheCount;
    CacheEntry* at = std::lower_bound(m_cache.data(), end, name, [](const CacheEntry& entry, const char* key) {
        return std::less<const char*>()(entry.name, key);
    });
    // Opens a gap at the sorted position. The ranges overlap, hence the backward move, and the
    // count test above guarantees room for one more.
    std::move_backward(at, end, end + 1);
    *at = {name, location};
    ++m_cacheCount;
}

void GlslProgram::setLocationCaching(bool enabled)
{
    m_cachingDisabled = !enabled;
    // With a count of 0 uniformLocation searches an empty range and falls through to GL. Caching
    // starts afresh when enabled again.
    if (!enabled)
        m_cacheCount = 0;
}

bool GlslProgram::setFloatArray(const char* name, const float* values, int32_t count)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform1fv(at, count, values); });
}

// 'count' is in vectors, not floats: a count of 3 reads 6 values here and 12 in setFloat4Array.
bool GlslProgram::setFloat2Array(const char* name, const float* values, int32_t count)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform2fv(at, count, values); });
}

bool GlslProgram::setFloat3Array(const char* name, const float* values, int32_t count)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform3fv(at, count, values); });
}

bool GlslProgram::setFloat4Array(const char* name, const float* values, int32_t count)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform4fv(at, count, values); });
}

// Bypasses the cache, so 'name' need not outlive the call.
bool GlslProgram::hasUniform(const char* name) { return m_program && gl().glGetUniformLocation(m_program, name) >= 0; }

bool GlslProgram::setColour(const char* name, uint32_t colour)
{
    // The lowest byte becomes the first component: 0x80FF0000 gives 0, 0, 1 and about 0.502.
    const float values[4] = {float(colour & 0xff) / 255.0f, float((colour >> 8) & 0xff) / 255.0f,
                             float((colour >> 16) & 0xff) / 255.0f, float(colour >> 24) / 255.0f};
    return setFloat4Array(name, values, 1);
}

bool GlslProgram::setMatrix3Array(const char* name, const float* values, int32_t count)
{
    // GL_FALSE means the values are taken column by column, nine to a matrix.
    return withLocation(name, [&](int32_t at) { gl().glUniformMatrix3fv(at, count, GL_FALSE, values); });
}

bool GlslProgram::setMatrix4Array(const char* name, const float* values, int32_t count)
{
    return withLocation(name, [&](int32_t at) { gl().glUniformMatrix4fv(at, count, GL_FALSE, values); });
}

bool GlslProgram::setFloat(const char* name, float a)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform1f(at, a); });
}

bool GlslProgram::setFloat2(const char* name, float a, float b)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform2f(at, a, b); });
}

bool GlslProgram::setFloat3(const char* name, float a, float b, float c)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform3f(at, a, b, c); });
}

bool GlslProgram::setInt(const char* name, int32_t value)
{
    return withLocation(name, [&](int32_t at) { gl().glUniform1i(at, value); });
}

// GL ignores location -1, so a failed lookup may be passed on unchecked.
void GlslProgram::setIntAt(int32_t location, int32_t value) { gl().glUniform1i(location, value); }

void GlslProgram::use() { gl().glUseProgram(m_program); }

void GlslProgram::unuse() { gl().glUseProgram(0); }

} // namespace render
