#pragma once
// What the 3D context's GPU detection reads of a GL implementation, in one
// record: the two identity strings, the major version the host reports,
// the limits and the extension list. Read from the current context, or
// parsed from a text form so that devices other than the one at hand can
// be described (tshltool caps --fake).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace render {

struct GlInfo {
    std::string vendor;
    std::string renderer;
    int32_t majorVersion = 2;
    int32_t maxTextureSize = 0;
    int32_t maxCubeMapTextureSize = 0;
    int32_t maxRenderbufferSize = 0;
    int32_t maxViewportWidth = 0;
    int32_t maxViewportHeight = 0;
    int32_t maxVertexAttribs = 0;
    int32_t maxVertexUniformVectors = 0;
    int32_t maxFragmentUniformVectors = 0;
    // Space-separated, as GL_EXTENSIONS gives them.
    std::string extensions;
    // The device's product name when the host reports one (Linux does not).
    std::optional<std::string> productName;

    // Whether 'name' is one whole word of the extension list.
    bool hasExtension(std::string_view name) const;
};

// The major version of the GL ES context current on this thread (2 when
// it does not answer the ES 3 query).
int32_t currentGlMajorVersion();

// The record of the GL context current on this thread, through the GL
// dispatch table; 'majorVersion' is what the host reports for it.
GlInfo readCurrentGlInfo(int32_t majorVersion);

// The text form: one "key value" line each (blank lines and lines starting
// with '#' skipped). Keys: vendor, renderer, major, maxTextureSize,
// maxCubeMapTextureSize, maxRenderbufferSize, maxViewportDims (two
// numbers), maxVertexAttribs, maxVertexUniformVectors,
// maxFragmentUniformVectors, extension (one name a line, repeatable),
// product. A key not given keeps the value 'into' had. False with 'error'
// naming the line for an unknown key or a bad number.
bool parseGlInfo(std::string_view text, GlInfo& into, std::string& error);

} // namespace render
