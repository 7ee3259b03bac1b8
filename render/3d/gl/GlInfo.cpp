/*
 * Fills a GlInfo record from either of two sources, the current GL context or a text description,
 * and answers extension queries on it. The live path goes through small wrappers that turn a
 * refused query into an empty string or 0. The text path edits a copy of the caller's record and
 * hands it over after the last line has parsed, so an error leaves the caller's record as it was.
 */
#include "render/3d/gl/GlInfo.h"

#include "platform/eagl/GlFunctions.h"

#include <charconv>

namespace render {

bool GlInfo::hasExtension(std::string_view name) const
{
    // An empty name would be found in an empty list and count as a whole word.
    if (name.empty())
        return false;
    const std::string_view list = extensions;
    // A hit inside a longer word does not end the search. With GL_OES_texture_half_float_linear
    // listed first, a search for GL_OES_texture_half_float rejects that hit, since '_' follows,
    // and goes on from the next character.
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        const size_t end = at + name.size();
        const bool startsWord = at == 0 || list[at - 1] == ' ';
        const bool endsWord = end == list.size() || list[end] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

namespace {

std::string glString(GLenum name)
{
    const GLubyte* text = eagl::gl().glGetString(name);
    // glGetString answers null on failure, and a std::string must not be built from null.
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

int32_t glInteger(GLenum name)
{
    // A query that GL refuses leaves the variable alone, so the answer is then 0.
    GLint value = 0;
    eagl::gl().glGetIntegerv(name, &value);
    return value;
}

std::string_view trim(std::string_view s)
{
    // '\r' is included so that text with Windows line ends parses the same.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseNumber(std::string_view s, int32_t& out)
{
    s = trim(s);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be one number: "4096" passes, while "12x", "+5", an empty value and one
    // too large for int32_t fail. 'out' may be written even so ("12x" leaves 12), so callers pass
    // a field of a record they can discard.
    return !s.empty() && ec == std::errc {} && end == s.data() + s.size();
}

} // namespace

int32_t currentGlMajorVersion()
{
    // Stays 2 when the context refuses the query.
    GLint major = 2;
    eagl::gl().glGetIntegerv(GL_MAJOR_VERSION, &major);
    // An ES 2 context refuses the query: its error is not left for others.
    while (eagl::gl().glGetError() != GL_NO_ERROR) {
    }
    return major;
}

GlInfo readCurrentGlInfo(int32_t majorVersion)
{
    GlInfo info;
    info.vendor = glString(GL_VENDOR);
    info.renderer = glString(GL_RENDERER);
    info.extensions = glString(GL_EXTENSIONS);
    info.majorVersion = majorVersion;
    info.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    info.maxCubeMapTextureSize = glInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    info.maxRenderbufferSize = glInteger(GL_MAX_RENDERBUFFER_SIZE);
    // GL writes two values for this query, so glInteger(), with room for one, cannot be used.
    GLint viewport[2] = {};
    eagl::gl().glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    info.maxViewportWidth = viewport[0];
    info.maxViewportHeight = viewport[1];
    info.maxVertexAttribs = glInteger(GL_MAX_VERTEX_ATTRIBS);
    info.maxVertexUniformVectors = glInteger(GL_MAX_VERTEX_UNIFORM_VECTORS);
    info.maxFragmentUniformVectors = glInteger(GL_MAX_FRAGMENT_UNIFORM_VECTORS);
    return info;
}

bool parseGlInfo(std::string_view text, GlInfo& into, std::string& error)
{
    struct NumberKey {
        std::string_view key;
        int32_t GlInfo::*field;
    };
    static constexpr NumberKey kNumbers[] = {
        {"major", &GlInfo::majorVersion},
        {"maxTextureSize", &GlInfo::maxTextureSize},
        {"maxCubeMapTextureSize", &GlInfo::maxCubeMapTextureSize},
        {"maxRenderbufferSize", &GlInfo::maxRenderbufferSize},
        {"maxVertexAttribs", &GlInfo::maxVertexAttribs},
        {"maxVertexUniformVectors", &GlInfo::maxVertexUniformVectors},
        {"maxFragmentUniformVectors", &GlInfo::maxFragmentUniformVectors},
    };
    GlInfo result = into;
    bool extensionsGiven = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        // Without a newline, substr takes the rest of the text, so the last line needs no line
        // end.
        const std::string_view line = trim(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view {} : text.substr(newline + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const size_t space = line.find_first_of(" \t");
        const std::string_view key = line.substr(0, space);
        // The value is all that follows the first gap, so "renderer PowerVR SGX 543" keeps its
        // inner spaces. A key alone has an empty value, which the number keys refuse.
        const std::string_view value = space == std::string_view::npos ? std::string_view {} : trim(line.substr(space));
        auto bad = [&](std::string_view what) {
            error = "line " + std::to_string(lineNumber) + ": " + std::string(what);
            return false;
        };
        if (key == "vendor") {
            result.vendor = value;
        } else if (key == "renderer") {
            result.renderer = value;
        } else if (key == "product") {
            result.productName = std::string(value);
        } else if (key == "extension") {
            if (value.empty() || value.find_first_of(" \t") != std::string_view::npos)
                return bad("one extension name a line");
            // The first extension line drops the list inherited from 'into', and later ones
            // append. With "A B" inherited, lines for C and D give "C D".
            if (!extensionsGiven)
                result.extensions.clear();
            extensionsGiven = true;
            if (!result.extensions.empty())
                result.extensions += ' ';
            result.extensions += value;
        } else if (key == "maxViewportDims") {
            // "4096 8192" splits at the first gap, and parseNumber trims the rest. A third number
            // fails, as the second part then holds more than one.
            const size_t gap = value.find_first_of(" \t");
            if (gap == std::string_view::npos || !parseNumber(value.substr(0, gap), result.maxViewportWidth)
                || !parseNumber(value.substr(gap), result.maxViewportHeight))
                return bad("maxViewportDims takes two numbers");
        } else {
            const NumberKey* number = nullptr;
            for (const NumberKey& candidate : kNumbers)
                if (candidate.key == key)
                    number = &candidate;
            if (!number)
                return bad("unknown key '" + std::string(key) + "'");
            // The member pointer from the table picks the field of the copy to write.
            if (!parseNumber(value, result.*(number->field)))
                return bad("'" + std::string(key) + "' takes a number");
        }
    }
    // Reached when every line has parsed; the error returns above leave 'into' untouched.
    into = std::move(result);
    return true;
}

} // namespace render
