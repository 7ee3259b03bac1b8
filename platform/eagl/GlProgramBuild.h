#pragma once
// One GLSL program from a vertex and a fragment shader's source, with its
// attributes bound to the given locations before the link. The shaders go
// once the program is linked (or fails to); the program is made with the
// caller's context current and is the caller's to delete.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace eagl {

struct GlAttributeLocation {
    uint32_t location;
    const char* name;
};

// The program, or 0 with 'error' telling which step failed and the
// driver's log.
uint32_t buildGlProgram(const char* vertexSource, const char* fragmentSource,
    std::initializer_list<GlAttributeLocation> attributes, std::string& error);

} // namespace eagl
